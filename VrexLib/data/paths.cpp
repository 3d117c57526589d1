#include "data/paths.h"

#include <SDL3/SDL_filesystem.h>

namespace fs = std::filesystem;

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

bool pathExists(const fs::path& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec)) && !ec;
}

// Walks folder in listing order; returns the first entry whose name matches
// upperName (already upper-cased), or an empty path.
static fs::path findEntryNoCase(const fs::path& folder, const std::string& upperName)
{
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    if (ec)
        return {};
    for (const fs::directory_entry& entry : it) {
        const std::string entryName = entry.path().filename().string();
        if (entryName.size() == upperName.size() && toUpperCopy(entryName) == upperName)
            return entry.path();
    }
    return {};
}

bool folderHasFileNoCase(const fs::path& folder, const char* name)
{
    if (!name || !*name)
        return false;
    return !findEntryNoCase(folder, toUpperCopy(name)).empty();
}

fs::path resolvePathNoCase(const fs::path& folder, const std::string& name)
{
    if (name.empty())
        return {};
    const fs::path candidate = folder / fs::path(name);
    if (pathExists(candidate))
        return candidate;
    const std::string last = candidate.filename().string();
    if (last.empty())
        return {};
    return findEntryNoCase(candidate.parent_path(), toUpperCopy(last));
}

fs::path childPathNoCase(const fs::path& folder, const std::string& name)
{
    const fs::path candidate = folder / name;
    if (pathExists(candidate))
        return candidate;
    fs::path found = findEntryNoCase(folder, toUpperCopy(name));
    return found.empty() ? candidate : found;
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
    if (text.back() != '/')
        text += '/';
    s_programFolderOverride = text;
}
