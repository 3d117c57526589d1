#pragma once
// Path layer: the program folder and file-name matching that ignores ASCII
// letter case. Paths are std::filesystem::path; narrow texts are UTF-8.

#include <filesystem>
#include <string>

// ASCII letters upper-cased; other bytes unchanged.
std::string toUpperCopy(const std::string& text);

// True when anything (file, folder, other entry) exists at the path.
bool pathExists(const std::filesystem::path& path);

// True when the folder lists an entry whose name equals name once ASCII letters
// are upper-cased on both sides. False when the folder cannot be listed.
bool folderHasFileNoCase(const std::filesystem::path& folder, const char* name);

// folder / name when that exists; else the entry of the parent folder whose name
// matches the last component of name ignoring ASCII case; else an empty path.
// name is relative and may hold "/" separators.
std::filesystem::path resolvePathNoCase(const std::filesystem::path& folder, const std::string& name);

// folder / name, with name replaced by the folder's own spelling when an entry
// differs only in letter case; folder / name unchanged when none matches.
std::filesystem::path childPathNoCase(const std::filesystem::path& folder, const std::string& name);

// The folder of the running program with a trailing separator; empty when the
// platform gives none.
std::filesystem::path getProgramFolder();

// Test seam: makes getProgramFolder return folder (empty path restores the
// platform's answer).
void setProgramFolderForTests(const std::filesystem::path& folder);
