/*
 * Resolves file names whatever the ASCII letter case of each path component, and opens regular
 * files without blocking on special files. findPathNoCase walks a name one component at a time: an
 * exact spelling is taken as it stands, and otherwise findEntryNoCase looks the component up in a
 * listing of the current folder. Listings are kept in one process-wide map guarded by a mutex, and
 * a listing is read again when the folder's device, inode or modification time differs.
 * getProgramFolder answers from the test override whenever one is set.
 */
#include "data/paths.h"

#include <SDL3/SDL_filesystem.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace fs = std::filesystem;

// Set only by setProgramFolderForTests; when not empty it always ends with '/'.
static fs::path s_programFolderOverride;

std::string toUpperCopy(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return out;
}

std::FILE* openRegularFile(const fs::path& path)
{
    // O_NONBLOCK: opening a FIFO waits for a writer otherwise.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // Running fstat on the open descriptor checks the very file that was opened, not whatever the
    // path names a moment later.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Blocking mode is restored so that later reads wait for data as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "rb");
    // On success the FILE owns the descriptor; on failure it is still ours to close.
    if (!f)
        ::close(fd);
    return f;
}

bool pathExists(const fs::path& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing; any error gives
    // false.
    return fs::exists(fs::symlink_status(path, ec)) && !ec;
}

// --- Names in any letter case ---
//
// A listing maps each upper-cased name of a folder to the entry spelt first in
// byte order. It is kept while the folder's identity and modification time
// stay the same. A folder changed within kClockGrain of its listing may change
// again without a new time stamp (file systems stamp with a coarse clock, FAT
// in 2 s steps), so such a listing is read again at every use until it ages.

namespace {

constexpr int64_t kClockGrainNs = 3'000'000'000;
// Once the map reaches this many folders, it is emptied whole.
constexpr size_t kMaxListings = 512;

struct FolderListing {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t modifiedNs = 0;
    bool trusted = false;
    std::unordered_map<std::string, std::string> byUpper;
};

std::mutex s_listingMutex;
std::unordered_map<std::string, std::shared_ptr<const FolderListing>> s_listings;
std::atomic<long> s_listingReads{0};

int64_t nanoseconds(const timespec& t)
{
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::shared_ptr<const FolderListing> readListing(const fs::path& folder, const struct stat& st)
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    auto listing = std::make_shared<FolderListing>();
    listing->device = st.st_dev;
    listing->inode = st.st_ino;
    listing->modifiedNs = nanoseconds(st.st_mtim);
    // Example: a folder stamped at 10.0 s and listed at 12.0 s gives 10.0 < 9.0, false, so the
    // listing is untrusted; listed at 14.0 s it is trusted.
    listing->trusted = listing->modifiedNs < nanoseconds(now) - kClockGrainNs;
    ++s_listingReads;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        auto [slot, added] = listing->byUpper.try_emplace(toUpperCopy(name), name);
        // "readme" and "README" share the key "README"; the byte-order comparison keeps "README",
        // since 'R' sorts before 'r'.
        if (!added && name < slot->second)
            slot->second = std::move(name);
    }
    return listing;
}

// The entry of folder named name ignoring case; empty when none.
std::string findEntryNoCase(const fs::path& folder, const std::string& name)
{
    // An empty folder is listed as ".", so every lookup relative to the working folder shares the
    // key ".".
    const fs::path listed = folder.empty() ? fs::path(".") : folder;
    struct stat st {};
    if (stat(listed.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    const std::string key = listed.string();
    std::shared_ptr<const FolderListing> listing;
    {
        std::lock_guard<std::mutex> lock(s_listingMutex);
        auto it = s_listings.find(key);
        if (it != s_listings.end())
            listing = it->second;
    }
    if (!listing || !listing->trusted || listing->device != st.st_dev || listing->inode != st.st_ino
        || listing->modifiedNs != nanoseconds(st.st_mtim)) {
        // The read happens outside the lock, so two threads may both read the same folder; the
        // last store wins, and the shared_ptr keeps an older listing alive for any thread still
        // holding it.
        listing = readListing(listed, st);
        std::lock_guard<std::mutex> lock(s_listingMutex);
        if (s_listings.size() >= kMaxListings)
            s_listings.clear();
        s_listings[key] = listing;
    }
    auto found = listing->byUpper.find(toUpperCopy(name));
    return found == listing->byUpper.end() ? std::string() : found->second;
}

fs::path joined(const fs::path& folder, const std::string& name)
{
    return folder.empty() ? fs::path(name) : folder / name;
}

} // namespace

fs::path findPathNoCase(const fs::path& folder, std::string_view name)
{
    if (name.empty())
        return {};
    fs::path current = folder;
    size_t pos = 0;
    // A leading '/' makes the walk absolute, ignoring folder.
    if (name.front() == '/') {
        current = "/";
        pos = 1;
    }
    bool any = false;
    // Using <= lets the part after the last '/' be read; empty parts, as in "a//b" or a trailing
    // "/", are skipped.
    while (pos <= name.size()) {
        size_t end = name.find('/', pos);
        if (end == std::string_view::npos)
            end = name.size();
        const std::string part(name.substr(pos, end - pos));
        pos = end + 1;
        if (part.empty() || part == ".")
            continue;
        any = true;
        const fs::path exact = joined(current, part);
        // ".." is followed literally, and an existing exact spelling always wins before any
        // case-blind lookup.
        if (part == ".." || pathExists(exact)) {
            current = exact;
            continue;
        }
        const std::string entry = findEntryNoCase(current, part);
        if (entry.empty())
            return {};
        current = joined(current, entry);
    }
    // A name holding no real part, such as "/" or "./.", gives an empty path.
    return any ? current : fs::path();
}

bool isReadableFileNoCase(const fs::path& folder, std::string_view name)
{
    const fs::path path = findPathNoCase(folder, name);
    struct stat st {};
    // stat follows links, and access checks the process's real user ID.
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

long folderListingReads()
{
    return s_listingReads.load();
}

bool folderHasFileNoCase(const fs::path& folder, const char* name)
{
    return name && !findPathNoCase(folder, name).empty();
}

fs::path resolvePathNoCase(const fs::path& folder, const std::string& name)
{
    return findPathNoCase(folder, name);
}

fs::path childPathNoCase(const fs::path& folder, const std::string& name)
{
    fs::path found = findPathNoCase(folder, name);
    return found.empty() ? folder / name : found;
}

fs::path getProgramFolder()
{
    if (!s_programFolderOverride.empty())
        return s_programFolderOverride;
    // SDL reads /proc/self/exe on Linux; the answer ends with a separator.
    const char* base = SDL_GetBasePath();
    return base ? fs::path(base) : fs::path();
}

void setProgramFolderForTests(const fs::path& folder)
{
    if (folder.empty()) {
        s_programFolderOverride.clear();
        return;
    }
    std::string text = folder.string();
    // The separator is added to match the form of the platform's answer.
    if (text.back() != '/')
        text += '/';
    s_programFolderOverride = text;
}
