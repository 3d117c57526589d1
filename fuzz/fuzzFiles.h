#pragma once
// The files a fuzz target hands to a reader: a private folder, in memory
// when /dev/shm exists, removed when the process ends, and writes that put
// a new file in place of the old one. Truncating a file that holds data
// makes ext4 flush it to disk when it is closed, milliseconds an input.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

// Created once a process; name + process id.
inline std::filesystem::path fuzzFolder(const char* name)
{
    static std::filesystem::path s_folder;
    if (!s_folder.empty())
        return s_folder;
    std::error_code ec;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, ec))
        base = std::filesystem::temp_directory_path(ec);
    s_folder = base / (std::string(name) + std::to_string(getpid()));
    std::filesystem::create_directories(s_folder, ec);
    std::atexit([] {
        std::error_code e;
        std::filesystem::remove_all(s_folder, e);
    });
    return s_folder;
}

inline bool writeFuzzFile(const std::filesystem::path& path, const void* head, size_t headSize, const void* data,
                          size_t size)
{
    unlink(path.c_str());
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = headSize == 0 || fwrite(head, 1, headSize, f) == headSize;
    ok = (size == 0 || fwrite(data, 1, size, f) == size) && ok;
    return fclose(f) == 0 && ok;
}

inline bool writeFuzzFile(const std::filesystem::path& path, const void* data, size_t size)
{
    return writeFuzzFile(path, nullptr, 0, data, size);
}
