#pragma once
// Path layer: the program folder and file-name matching that ignores ASCII
// letter case. Paths are std::filesystem::path; narrow texts are UTF-8.
//
// A player's copy on Linux often has lower-case or mixed-case names (copied
// from a mounted CD, unpacked by another tool), while the games name their
// files in upper case. Every look-up of a game file goes through
// findPathNoCase, which finds the entry whatever its case.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

// ASCII letters upper-cased; other bytes unchanged.
std::string toUpperCopy(const std::string& text);

// Opens path for reading ("rb") when it is a regular file (links followed).
// Anything else (a FIFO, a device, a folder) is refused before any read, so
// this never blocks; null then, or when it cannot be opened.
std::FILE* openRegularFile(const std::filesystem::path& path);

// True when anything (file, folder, other entry) exists at the path.
bool pathExists(const std::filesystem::path& path);

// The entry at folder / name whatever the letter case of each component of
// name ("VOICES/000123.VOC" finds voices/000123.voc); the folder itself is
// taken as given (empty: the working folder). An entry spelt exactly as asked
// wins over ones that differ only in case; among those, the first in byte
// order. Empty path when nothing matches. The result keeps folder as given
// and the spelling found on disk. Folder listings are cached and read again
// when the folder changes. Any thread.
std::filesystem::path findPathNoCase(const std::filesystem::path& folder, std::string_view name);

// findPathNoCase, and the entry is a regular file (links followed) that this
// process may read: what a loader can open.
bool isReadableFileNoCase(const std::filesystem::path& folder, std::string_view name);

// Test seam: the number of folder listings read so far (cache misses).
long folderListingReads();

// True when findPathNoCase finds name (any kind of entry) in folder.
bool folderHasFileNoCase(const std::filesystem::path& folder, const char* name);

// findPathNoCase: folder / name when that exists, else the entry found
// ignoring case, else an empty path. name is relative and may hold "/".
std::filesystem::path resolvePathNoCase(const std::filesystem::path& folder, const std::string& name);

// findPathNoCase(folder, name), or folder / name unchanged when none matches.
std::filesystem::path childPathNoCase(const std::filesystem::path& folder, const std::string& name);

// The folder of the running program with a trailing separator; empty when the
// platform gives none.
std::filesystem::path getProgramFolder();

// Test seam: makes getProgramFolder return folder (empty path restores the
// platform's answer).
void setProgramFolderForTests(const std::filesystem::path& folder);
