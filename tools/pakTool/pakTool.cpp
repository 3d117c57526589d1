// pakTool: lists the entries of a game's PAK archive with their sizes and
// codings, and extracts entries decoded, through the engine's own readers.
//
//   pakTool list ARCHIVE.PAK
//   pakTool extract ARCHIVE.PAK INDEX OUTPUT
//   pakTool extract-all ARCHIVE.PAK FOLDER     (files NNNN.bin)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/gameFile.h"
#include "data/pak.h"

namespace fs = std::filesystem;

namespace {

// Exit code 2 marks a command line the tool does not accept.
int usage()
{
    fprintf(stderr,
            "usage: pakTool list ARCHIVE.PAK\n"
            "       pakTool extract ARCHIVE.PAK INDEX OUTPUT\n"
            "       pakTool extract-all ARCHIVE.PAK FOLDER\n");
    return 2;
}

// Points the game file layer at the archive's folder; returns the archive's
// name as the readers take it (without ".PAK"), or empty.
std::string openArchiveFolder(const char* path)
{
    // The readers find archives by name in dataFolderPath, so this sets that global folder and
    // returns the stem. For example, "data/LISTLIFE.PAK" sets "data/" and returns "LISTLIFE", and
    // a bare "X.PAK" uses "./".
    const fs::path p(path);
    // The comparison is case-sensitive, so ".pak" is refused.
    if (p.extension() != ".PAK") {
        fprintf(stderr, "pakTool: %s: the archive's name must end in \".PAK\" (upper case, as the games ship it)\n",
                path);
        return {};
    }
    if (!fs::is_regular_file(p)) {
        fprintf(stderr, "pakTool: %s: no such file\n", path);
        return {};
    }
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    dataFolderPath = folder.string() + "/";
    return p.stem().string();
}

// The entry's name is stored just before its data, so it is read from dataOffset minus nameLength.
// The archive is reopened for each entry, and bytes outside printable ASCII become '?'. Returns
// empty when there is no name or the read fails.
std::string entryName(const char* archive, const PakEntryHeader& h)
{
    std::string name(static_cast<size_t>(h.nameLength), '\0');
    GameFile f;
    if (h.nameLength <= 0 || !f.open((std::string(archive) + ".PAK").c_str()) ||
        !f.seek(h.dataOffset - h.nameLength, SEEK_SET) || f.read(name.data(), name.size()) != name.size())
        return {};
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            c = '?';
    return name;
}

int list(const char* path)
{
    const std::string archive = openArchiveFolder(path);
    if (archive.empty())
        return 1;
    const int32_t count = getPakNumFiles(archive.c_str());
    printf("%s: %d entries\n", path, count);
    printf("index  coding   info  stored    decoded   name\n");
    for (int32_t i = 0; i < count; ++i) {
        PakEntryHeader h;
        // An entry whose header cannot be read is printed as missing, and the listing still exits
        // with 0.
        if (readPakEntryHeader(archive.c_str(), i, h) != PakEntryStatus::ok) {
            printf("%5d  missing\n", i);
            continue;
        }
        printf("%5d  %-7s  0x%02X  %-8u  %-8d  %s\n", i, pakCodingName(h.compressionFlag), h.info,
               h.rawCompressedSize, pakDecodedSize(h), entryName(archive.c_str(), h).c_str());
    }
    return 0;
}

bool extractOne(const std::string& archive, int32_t index, const fs::path& out)
{
    size_t size = 0;
    // The buffer comes back from loadPak and is released with free below.
    char* data = loadPak(archive.c_str(), index, &size);
    if (!data) {
        fprintf(stderr, "pakTool: cannot open %s.PAK\n", archive.c_str());
        return false;
    }
    // The decoded size, not the buffer's: an entry without decoder has none.
    const size_t decoded = std::min(size, static_cast<size_t>(std::max(getPakSize(archive.c_str(), index), 0)));
    FILE* f = fopen(out.string().c_str(), "wb");
    bool ok = f && fwrite(data, 1, decoded, f) == decoded;
    // A failing fclose also counts as a write error, since buffered data may be lost then.
    if (f && fclose(f) != 0)
        ok = false;
    free(data);
    if (!ok)
        fprintf(stderr, "pakTool: cannot write %s\n", out.string().c_str());
    return ok;
}

int extract(const char* path, const char* indexText, const char* output)
{
    const std::string archive = openArchiveFolder(path);
    if (archive.empty())
        return 1;
    char* end = nullptr;
    const long index = strtol(indexText, &end, 10);
    // Rejects empty text, trailing characters such as "12a", negative values and values above the
    // int32_t range, with exit code 2.
    if (*indexText == 0 || *end != 0 || index < 0 || index > 0x7FFFFFFF) {
        fprintf(stderr, "pakTool: %s is not an entry index\n", indexText);
        return 2;
    }
    return extractOne(archive, static_cast<int32_t>(index), fs::absolute(output)) ? 0 : 1;
}

int extractAll(const char* path, const char* folder)
{
    const fs::path out = fs::absolute(folder);
    const std::string archive = openArchiveFolder(path);
    if (archive.empty())
        return 1;
    std::error_code ec;
    // Any error here is ignored; a folder that cannot be made shows up as a failure on the first
    // entry's write.
    fs::create_directories(out, ec);
    const int32_t count = getPakNumFiles(archive.c_str());
    for (int32_t i = 0; i < count; ++i) {
        char name[32];
        // Names are padded to four digits; index 12345 gives "12345.bin".
        snprintf(name, sizeof name, "%04d.bin", i);
        // Extraction stops at the first entry that fails, leaving the files already written.
        if (!extractOne(archive, i, out / name))
            return 1;
    }
    printf("%s: %d entries extracted into %s\n", path, count, out.string().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Each command is matched together with its exact argument count; anything else gets the usage
    // text.
    if (argc == 3 && strcmp(argv[1], "list") == 0)
        return list(argv[2]);
    if (argc == 5 && strcmp(argv[1], "extract") == 0)
        return extract(argv[2], argv[3], argv[4]);
    if (argc == 4 && strcmp(argv[1], "extract-all") == 0)
        return extractAll(argv[2], argv[3]);
    return usage();
}
