/*
 * Reads a zip archive held whole in memory and unpacks it into a folder. readZipDirectory finds
 * the end record, then walks the central directory and checks each entry's sizes, name, kind, disk
 * and local header before any data is decoded. readZipEntry copies or inflates one entry and
 * checks its CRC-32. unpackZip decodes every file once as a dry run, so a bad entry fails before
 * anything is written, then creates folders and files in name order.
 */
#include "zipReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

namespace fs = std::filesystem;

namespace {

// Record signatures as read little-endian by get32; a ZIP64 locator always fails the read.
constexpr uint32_t kLocalHeader = 0x04034B50;
constexpr uint32_t kCentralHeader = 0x02014B50;
constexpr uint32_t kEndOfDirectory = 0x06054B50;
constexpr uint32_t kZip64Locator = 0x07064B50;

// Little-endian reads with no bounds check of their own: each caller checks the range before
// reading.
uint16_t get16(std::span<const uint8_t> b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

uint32_t get32(std::span<const uint8_t> b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Lets each check store its reason and return false in one statement.
bool fail(std::string& error, const std::string& why)
{
    error = why;
    return false;
}

// A relative name of plain components: no "", ".", "..", backslash, NUL or
// control character; a folder's name ends with one "/".
bool isSafeName(const std::string& name, bool& folder)
{
    // Traced: "a/b/" gives folder true and parts "a", "b", so it passes; "a//b" has an empty part
    // and "./x" a "." part, so both fail.
    if (name.empty() || name.size() > kZipMaxNameLength || name.front() == '/') return false;
    folder = name.back() == '/';
    const std::string body = folder ? name.substr(0, name.size() - 1) : name;
    size_t start = 0;
    for (;;) {
        const size_t end = body.find('/', start);
        const std::string part = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (unsigned char c : part)
            if (c < 0x20 || c == 0x7F || c == '\\') return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// The extra fields at [at, at + length) hold a ZIP64 one.
bool hasZip64Field(std::span<const uint8_t> b, size_t at, size_t length)
{
    // Walks id/length pairs, where id 0x0001 is ZIP64 extended information. The break keeps used
    // at or below length, so the unsigned subtraction never wraps. Example: length 9 holding one
    // field with 5 data bytes gives used 9, and the loop ends.
    for (size_t used = 0; 4 <= length - used;) {
        if (get16(b, at + used) == 0x0001) return true;
        used += 4 + get16(b, at + used + 2);
        if (used > length) break;
    }
    return false;
}

} // namespace

bool readZipDirectory(std::span<const uint8_t> zip, std::vector<ZipEntry>& entries, std::string& error)
{
    entries.clear();
    // 22 bytes is an end record with an empty comment.
    if (zip.size() < 22) return fail(error, "too short for a zip");
    // The end record: the last one whose comment runs exactly to the end.
    size_t end = std::string::npos;
    // A comment is at most 0xFFFF bytes, so the record starts within the last 22 + 0xFFFF bytes.
    const size_t lowest = zip.size() > 22 + 0xFFFF ? zip.size() - 22 - 0xFFFF : 0;
    for (size_t at = zip.size() - 22 + 1; at-- > lowest;) {
        // Scanning down from the latest possible start, a signature counts only if its comment
        // length reaches the end. In a 100-byte zip, a record at 78 with comment length 0 matches,
        // since 78 + 22 + 0 = 100.
        if (get32(zip, at) == kEndOfDirectory && at + 22 + get16(zip, at + 20) == zip.size()) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) return fail(error, "no end of central directory");
    // A ZIP64 locator is 20 bytes long and sits just before the end record.
    if (end >= 20 && get32(zip, end - 20) == kZip64Locator) return fail(error, "ZIP64 is not accepted");
    const uint16_t disk = get16(zip, end + 4), cdDisk = get16(zip, end + 6);
    const uint16_t onDisk = get16(zip, end + 8), count = get16(zip, end + 10);
    const uint32_t cdSize = get32(zip, end + 12), cdOffset = get32(zip, end + 16);
    if (count == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) return fail(error, "ZIP64 is not accepted");
    if (disk != 0 || cdDisk != 0 || onDisk != count) return fail(error, "spans several disks");
    if (count > kZipMaxEntries) return fail(error, "too many entries");
    // Written as subtractions so that cdOffset + cdSize cannot overflow.
    if (cdOffset > end || cdSize > end - cdOffset) return fail(error, "central directory out of bounds");

    std::set<std::string> names, folders;
    uint64_t total = 0;
    size_t at = cdOffset;
    const size_t cdEnd = size_t(cdOffset) + cdSize;
    for (uint32_t i = 0; i < count; ++i) {
        // 46 bytes is a central header without name, extra field or comment; at never passes
        // cdEnd, so cdEnd - at cannot wrap.
        if (46 > cdEnd - at || get32(zip, at) != kCentralHeader) return fail(error, "bad central directory entry");
        const uint16_t madeBy = get16(zip, at + 4);
        const uint16_t flags = get16(zip, at + 8);
        ZipEntry e;
        e.method = get16(zip, at + 10);
        e.crc = get32(zip, at + 16);
        e.compressedSize = get32(zip, at + 20);
        e.size = get32(zip, at + 24);
        const uint16_t nameLength = get16(zip, at + 28), extraLength = get16(zip, at + 30);
        const uint16_t commentLength = get16(zip, at + 32), diskStart = get16(zip, at + 34);
        const uint32_t external = get32(zip, at + 38), localOffset = get32(zip, at + 42);
        const size_t recordSize = size_t(46) + nameLength + extraLength + commentLength;
        if (recordSize > cdEnd - at) return fail(error, "bad central directory entry");
        const size_t next = at + recordSize;
        e.name.assign(reinterpret_cast<const char*>(zip.data() + at + 46), nameLength);
        if (hasZip64Field(zip, at + 46 + nameLength, extraLength)) return fail(error, "ZIP64 is not accepted");
        // Bit 0 marks encryption and bit 6 strong encryption.
        if (flags & 0x41) return fail(error, e.name + ": encrypted");
        if (e.compressedSize == 0xFFFFFFFF || e.size == 0xFFFFFFFF || localOffset == 0xFFFFFFFF || diskStart == 0xFFFF)
            return fail(error, "ZIP64 is not accepted");
        if (diskStart != 0) return fail(error, "spans several disks");
        if (e.method != 0 && e.method != 8) return fail(error, e.name + ": unknown compression");
        // Stored data is kept as it is, so both sizes must agree.
        if (e.method == 0 && e.compressedSize != e.size) return fail(error, e.name + ": bad sizes");
        if (!isSafeName(e.name, e.folder)) return fail(error, "unsafe name");
        // Unix-made entries may carry their kind: only files and folders pass
        // (no kind at all means the one the name says).
        const uint32_t kind = (madeBy >> 8) == 3 ? (external >> 16) & S_IFMT : 0;
        if (kind != 0 && kind != (e.folder ? S_IFDIR : S_IFREG))
            return fail(error, e.name + ": not a plain file or folder");
        // 0x10 is the MS-DOS folder attribute.
        if ((external & 0x10) && !e.folder) return fail(error, e.name + ": not a plain file or folder");
        if (e.folder && e.size != 0) return fail(error, e.name + ": a folder with data");
        if (e.size > kZipMaxEntrySize) return fail(error, e.name + ": too large");
        total += e.size;
        if (total > kZipMaxTotalSize) return fail(error, "too large");

        // Keys drop a folder's slash, so "a" and "a/" collide as named twice.
        const std::string key = e.folder ? e.name.substr(0, e.name.size() - 1) : e.name;
        if (!names.insert(key).second) return fail(error, key + ": named twice");
        // Records each proper parent: "a/b/c" adds "a" and "a/b".
        for (size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1))
            folders.insert(key.substr(0, slash));

        // The local header must agree on the name; the data must lie before
        // the central directory.
        if (localOffset > cdOffset || 30 > cdOffset - localOffset || get32(zip, localOffset) != kLocalHeader)
            return fail(error, e.name + ": bad local header");
        const uint16_t localName = get16(zip, localOffset + 26), localExtra = get16(zip, localOffset + 28);
        // The local extra field may differ in length from the central one, so the data offset
        // comes from the local header.
        e.dataOffset = uint64_t(localOffset) + 30 + localName + localExtra;
        // The data must end before the central directory begins.
        if (localName != nameLength || e.dataOffset > cdOffset || e.compressedSize > cdOffset - e.dataOffset ||
            std::memcmp(zip.data() + localOffset + 30, e.name.data(), nameLength) != 0)
            return fail(error, e.name + ": bad local header");
        if (hasZip64Field(zip, localOffset + 30 + localName, localExtra)) return fail(error, "ZIP64 is not accepted");
        entries.push_back(std::move(e));
        at = next;
    }
    // A name that is a file and the folder of another.
    for (const ZipEntry& e : entries)
        if (!e.folder && folders.count(e.name)) return fail(error, e.name + ": named twice");
    return true;
}

bool readZipEntry(std::span<const uint8_t> zip, const ZipEntry& entry, std::vector<uint8_t>& out, std::string& error)
{
    // The stated size sets the buffer, so a stream of another length cannot fit it unnoticed.
    out.assign(entry.size, 0);
    const uint8_t* data = zip.data() + entry.dataOffset;
    if (entry.method == 0) {
        if (entry.size) std::memcpy(out.data(), data, entry.size);
    } else {
        z_stream z{};
        // Negative window bits select raw deflate, with no zlib header or trailer.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return fail(error, "zlib failed");
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = entry.compressedSize;
        uint8_t spare = 0;
        z.next_out = entry.size ? out.data() : &spare;
        // For an empty entry inflate gets no room at all, and spare only keeps next_out valid.
        z.avail_out = entry.size ? entry.size : 0;
        int rc = inflate(&z, Z_FINISH);
        // One more byte of room tells a stream longer than its stated size.
        if (rc == Z_BUF_ERROR && z.avail_out == 0) {
            z.next_out = &spare;
            z.avail_out = 1;
            rc = inflate(&z, Z_FINISH);
        }
        const uLong produced = z.total_out;
        inflateEnd(&z);
        if (rc != Z_STREAM_END || produced != entry.size) return fail(error, entry.name + ": bad compressed data");
    }
    // The CRC is taken over the decoded bytes, whether stored or inflated.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data(), uInt(out.size()));
    if (uint32_t(crc) != entry.crc) return fail(error, entry.name + ": CRC-32 mismatch");
    return true;
}

bool unpackZip(std::span<const uint8_t> zip, const fs::path& folder, const std::vector<std::string>& programs,
               std::string& error, const std::function<bool()>& stop)
{
    std::vector<ZipEntry> entries;
    if (!readZipDirectory(zip, entries, error)) return false;
    std::vector<uint8_t> bytes;
    // Dry run: every file is decoded and checked, and the bytes are dropped.
    for (const ZipEntry& e : entries) {
        if (e.folder) continue;
        if (stop && stop()) return fail(error, "stopped");
        if (!readZipEntry(zip, e, bytes, error)) return false;
    }

    // Name order; parents before their contents.
    std::sort(entries.begin(), entries.end(), [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
    // Folders of ours only: an existing component must be a real folder.
    auto makeFolder = [&](const fs::path& path) {
        // lstat does not follow links, so a symlink or file already at a folder's path fails
        // instead of being entered.
        if (mkdir(path.c_str(), 0755) == 0) return true;
        struct stat st {};
        return errno == EEXIST && lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    };
    for (const ZipEntry& e : entries) {
        const std::string key = e.folder ? e.name.substr(0, e.name.size() - 1) : e.name;
        for (size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1))
            if (!makeFolder(folder / key.substr(0, slash))) return fail(error, key + ": " + strerror(errno));
        if (e.folder) {
            if (!makeFolder(folder / key)) return fail(error, key + ": " + strerror(errno));
            continue;
        }
        if (stop && stop()) return fail(error, "stopped");
        // Decoded again so that only one entry's bytes are held at a time.
        if (!readZipEntry(zip, e, bytes, error)) return false;
        const std::string base = key.substr(key.rfind('/') + 1);
        const bool program = std::find(programs.begin(), programs.end(), base) != programs.end();
        const mode_t mode = program ? 0755 : 0644;
        // O_EXCL refuses an existing file and O_NOFOLLOW a symlink as the final component, so no
        // earlier file is overwritten.
        const int fd = open((folder / key).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) return fail(error, key + ": " + strerror(errno));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // A zero-length write or an error leaves done short, which fails the check below.
            if (n <= 0) break;
            done += size_t(n);
        }
        // The umask may have taken bits away.
        const bool ok = done == bytes.size() && fchmod(fd, mode) == 0 && fsync(fd) == 0;
        // Saved because close may change errno before the message is built.
        const int savedErrno = errno;
        if (close(fd) != 0 || !ok) return fail(error, key + ": " + strerror(ok ? errno : savedErrno));
    }
    return true;
}
