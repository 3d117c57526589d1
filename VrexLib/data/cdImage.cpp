/*
 * Opens a CD image, finds which sector layout holds the ISO 9660 primary volume descriptor, and
 * indexes the files inside each of the root's directories into a map from upper-case "DIR/NAME" to
 * a sector range. open sets sectorSize, dataOffset and imageSize, which every later bounded read
 * through fitsInImage and readSectors depends on, so it must run first. readFile opens a fresh
 * stream on each call, so lookups share no stream state. When a cue sheet is given, it is parsed
 * after the index into tracks whose byte ranges come from INDEX 01 times and from the next track's
 * start or the file's size.
 */
#include "data/cdImage.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdlib>

#include <cstring>
#include <fstream>
#include <memory>

// Index of this file:
//   --- Sectors ---      layouts, bounded sector reads
//   --- ISO 9660 ---     primary volume descriptor, directory walk
//   --- Cue sheets ---   FILE, TRACK and INDEX lines, track ranges

namespace fs = std::filesystem;

namespace {

// Always the user bytes of one sector, whatever the layout; also the block size at which directory
// records restart after a zero length byte.
constexpr uint32_t kUserDataSize = 2048;
constexpr uint32_t kPvdSector = 16;

// sectorSize is the stride between sectors in the image file, dataOffset where the user data
// starts inside one; raw Mode 1 puts sector 16's user data at 16 * 2352 + 16 = 37648.
struct Layout {
    int32_t sectorSize;
    int32_t dataOffset;
};
// Raw Mode 1, raw Mode 2 Form 1, user data only: tried in this order.
constexpr Layout kLayouts[] = {{2352, 16}, {2352, 24}, {2048, 0}};

// Lets FilePtr close its stream on every return path.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Never blocks: a FIFO or device is refused before any read.
FilePtr openForReading(const fs::path& path)
{
    return FilePtr(openRegularFile(path));
}

// Cue sheets are a few kilobytes; anything far larger is no cue sheet.
constexpr uintmax_t kMaxCueSheetBytes = 1 << 20;

// ISO 9660 stores these fields in both byte orders, the little-endian half first; bytes 01 02 00
// 00 give 513.
uint32_t readU32le(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Runs of blanks separate words, so leading, trailing or repeated blanks yield no empty words: "
// TRACK 01  AUDIO" gives TRACK, 01, AUDIO.
std::vector<std::string> splitWords(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Decimal digits only, at most 9 of them; false otherwise.
bool parseSmallNumber(const std::string& text, int64_t& out)
{
    // The nine-digit cap keeps values below 10^9, so the later m * 4500 and frames * 2352 stay far
    // inside int64_t.
    if (text.empty() || text.size() > 9)
        return false;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

// "mm:ss:ff" -> frames (75 a second).
bool parseCueTime(const std::string& text, int64_t& frames)
{
    // A third colon leaves a colon in the frames part, which then fails as a non-digit.
    size_t first = text.find(':');
    if (first == std::string::npos)
        return false;
    size_t second = text.find(':', first + 1);
    if (second == std::string::npos)
        return false;
    int64_t m, s, f;
    if (!parseSmallNumber(text.substr(0, first), m) || !parseSmallNumber(text.substr(first + 1, second - first - 1), s)
        || !parseSmallNumber(text.substr(second + 1), f))
        return false;
    // A minute is 60 * 75 = 4500 frames, so "01:02:03" gives 4500 + 150 + 3 = 4653.
    frames = m * 4500 + s * 75 + f;
    return true;
}

} // namespace

// --- Sectors ---

int64_t CdImage::sectorUserDataPosition(uint32_t sector) const
{
    // Computed in int64_t, so no uint32_t sector times 2352 can wrap.
    return int64_t(sector) * sectorSize + dataOffset;
}

// The last sector's 2048 user bytes must lie wholly inside the image file.
bool CdImage::fitsInImage(uint32_t first, uint32_t size) const
{
    if (size == 0)
        return true;
    // Size rounds up to whole sectors: 5000 bytes take 3, and only the user bytes of the last one
    // must exist, not the trailing bytes of a raw sector.
    const int64_t sectors = (int64_t(size) + kUserDataSize - 1) / kUserDataSize;
    const int64_t lastEnd = (int64_t(first) + sectors - 1) * sectorSize + dataOffset + kUserDataSize;
    return lastEnd <= imageSize;
}

bool CdImage::readSectors(std::FILE* stream, uint32_t first, uint32_t size, std::vector<uint8_t>& out) const
{
    // Safety: a damaged extent or size would otherwise allocate up to 4 GiB
    // before the first short read (CdImageTest.SkipsDamagedDirectoryRecords).
    if (!stream || !fitsInImage(first, size))
        return false;
    out.assign(size, 0);
    uint8_t sector[kUserDataSize];
    uint32_t done = 0;
    for (uint32_t k = 0; done < size; ++k) {
        // Each sector is sought on its own because raw layouts put headers between user data;
        // clearerr drops an end-of-file flag left by an earlier read.
        std::clearerr(stream);
        if (fseeko(stream, off_t(sectorUserDataPosition(first + k)), SEEK_SET) != 0)
            return false;
        if (std::fread(sector, 1, kUserDataSize, stream) != kUserDataSize)
            return false;
        // Only the last sector contributes less: 5000 bytes are read as 2048, 2048 and 904.
        const uint32_t n = std::min(kUserDataSize, size - done);
        std::memcpy(out.data() + done, sector, n);
        done += n;
    }
    return true;
}

// --- ISO 9660 ---

bool CdImage::open(const fs::path& path, const fs::path& cuePath)
{
    // Reset before any check, so a failed open keeps no files or tracks of an earlier image.
    imagePath = path;
    files.clear();
    tracks.clear();
    imageSize = 0;

    FilePtr stream = openForReading(path);
    if (!stream) {
        struct stat st {};
        if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            printf("[FILE] CD image %s: not a regular file, refused\n", path.c_str());
        return false;
    }
    struct stat st {};
    if (fstat(fileno(stream.get()), &st) != 0)
        return false;
    // Must be set before any readSectors call, since fitsInImage bounds every read by it.
    imageSize = int64_t(st.st_size);

    bool found = false;
    uint8_t pvd[kUserDataSize];
    // The first layout whose sector 16 has "CD001" at byte 1 wins and its values stay in
    // sectorSize and dataOffset; a failed seek or short read just moves on to the next layout.
    for (const Layout& layout : kLayouts) {
        sectorSize = layout.sectorSize;
        dataOffset = layout.dataOffset;
        std::clearerr(stream.get());
        if (fseeko(stream.get(), off_t(sectorUserDataPosition(kPvdSector)), SEEK_SET) != 0)
            continue;
        if (std::fread(pvd, 1, sizeof(pvd), stream.get()) == sizeof(pvd) && std::memcmp(pvd + 1, "CD001", 5) == 0) {
            found = true;
            break;
        }
    }
    if (!found)
        return false;

    // Root directory record at byte 156: extent at +2, data length at +10.
    const uint32_t rootLba = readU32le(pvd + 158);
    // The root record starts at byte 156, so its extent lies at 158 and its data length at 166.
    const uint32_t rootSize = readU32le(pvd + 166);
    std::vector<uint8_t> root;
    if (!readSectors(stream.get(), rootLba, rootSize, root)) {
        printf("[FILE] CD image %s: root directory (sector %u, %u bytes) lies beyond the image\n", path.c_str(),
               rootLba, rootSize);
        return false;
    }
    // An empty dirName marks the root level.
    indexDirectory(root, std::string(), stream.get());

    if (!cuePath.empty())
        parseCueSheet(cuePath);
    // The cue sheet has no effect on the result; success needs at least one file indexed inside a
    // directory.
    return !files.empty();
}

// Directory record: u8 length @0, u32 extent @2, u32 size @10, u8 flags @25
// (bit 1: directory), u8 identifier length @32, identifier @33. A length of 0
// ends the records of a 2048-byte block. dirName is empty for the root, whose
// directories are walked in turn; files of the root and anything deeper than
// its directories are not indexed.
void CdImage::indexDirectory(const std::vector<uint8_t>& data, const std::string& dirName, std::FILE* stream)
{
    const size_t length = data.size();
    size_t offset = 0;
    while (offset < length) {
        const size_t recordStart = offset;
        const uint8_t len = data[offset];
        if (len == 0) {
            // Jumps to the next 2048-byte block: offset 100 goes to 2048, and a zero at offset
            // 2048 skips to 4096.
            offset = (offset / kUserDataSize + 1) * kUserDataSize;
            continue;
        }
        // Written as length - offset so the comparison cannot wrap.
        if (len > length - offset)
            break;   // record would run past the directory's data
        offset += len;

        // Safety: a record too short for its fixed fields or its identifier is
        // skipped instead of read past (CdImageTest.SkipsDamagedDirectoryRecords).
        if (len < 33 || size_t(33) + data[recordStart + 32] > len) {
            printf("[FILE] CD image %s: directory record at %zu of %s is too short (%u bytes), skipped\n",
                   imagePath.c_str(), recordStart, dirName.empty() ? "/" : dirName.c_str(), unsigned(len));
            continue;
        }
        const uint8_t* record = data.data() + recordStart;
        const uint8_t idLength = record[32];
        if (idLength == 0)
            continue;
        if (idLength == 1 && (record[33] == 0 || record[33] == 1))
            continue;   // the folder itself or its parent

        std::string id(reinterpret_cast<const char*>(record + 33), idLength);
        // Drops the ";1" version suffix, so "README.TXT;1" is stored as README.TXT.
        const size_t semicolon = id.find(';');
        if (semicolon != std::string::npos)
            id.resize(semicolon);
        // Keys are upper case, so hasFile, readFile and listFiles find names in any letter case by
        // upper-casing their arguments too.
        const std::string name = toUpperCopy(id);
        const uint32_t lba = readU32le(record + 2);
        const uint32_t size = readU32le(record + 10);
        const bool isDirectory = (record[25] & 2) != 0;

        // Recursion goes only one level deep: a call with a non-empty dirName never descends into
        // directories.
        if (dirName.empty()) {
            if (!isDirectory)
                continue;
            std::vector<uint8_t> dirData;
            if (!readSectors(stream, lba, size, dirData)) {
                printf("[FILE] CD image %s: directory %s (sector %u, %u bytes) cannot be read, skipped\n",
                       imagePath.c_str(), name.c_str(), lba, size);
                continue;
            }
            indexDirectory(dirData, name, stream);
        } else if (!isDirectory) {
            // Checked here so every indexed range lies within the image read at open.
            if (!fitsInImage(lba, size)) {
                printf("[FILE] CD image %s: %s/%s (sector %u, %u bytes) lies beyond the image, skipped\n",
                       imagePath.c_str(), dirName.c_str(), name.c_str(), lba, size);
                continue;
            }
            // A name that appears twice in one directory keeps the last record.
            files[dirName + "/" + name] = CdImageFile{lba, size};
        }
    }
}

bool CdImage::hasFile(const char* dir, const char* name) const
{
    if (!dir || !name)
        return false;
    return files.count(toUpperCopy(dir) + "/" + toUpperCopy(name)) != 0;
}

bool CdImage::readFile(const char* dir, const char* name, std::vector<uint8_t>& out) const
{
    if (!dir || !name)
        return false;
    auto it = files.find(toUpperCopy(dir) + "/" + toUpperCopy(name));
    if (it == files.end())
        return false;
    // A new stream on each call, closed by FilePtr on return, so concurrent const calls share
    // nothing but the map.
    FilePtr stream = openForReading(imagePath);
    if (!stream)
        return false;
    return readSectors(stream.get(), it->second.lba, it->second.size, out);
}

std::vector<std::string> CdImage::listFiles(const char* dir) const
{
    std::vector<std::string> names;
    if (!dir)
        return names;
    const std::string prefix = toUpperCopy(dir) + "/";
    // The map is sorted, so every key with the prefix follows lower_bound contiguously; the loop
    // stops at the first key without the prefix.
    for (auto it = files.lower_bound(prefix); it != files.end() && it->first.compare(0, prefix.size(), prefix) == 0;
         ++it)
        names.push_back(it->first.substr(prefix.size()));
    return names;
}

// --- Cue sheets ---

bool parseCueFileLine(const std::string& line, std::string& name, std::string& type)
{
    // "FILE" must be upper case and followed by a space; a tab after it is not accepted.
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    if (i == line.size())
        return false;
    if (line.compare(i, 5, "FILE ") != 0)
        return false;
    std::string rest = line.substr(i + 5);
    size_t start = rest.find_first_not_of(" \t");
    if (start == std::string::npos)
        return false;
    rest.erase(0, start);

    std::string fileName, typeText;
    // A quoted name runs to the next quote. An unquoted name runs to the last blank, so FILE my
    // disc.bin BINARY gives "my disc.bin".
    if (rest[0] == '"') {
        const size_t close = rest.find('"', 1);
        if (rest.size() < 2 || close == std::string::npos)
            return false;
        fileName = rest.substr(1, close - 1);
        typeText = rest.substr(close + 1);
    } else {
        const size_t lastBlank = rest.find_last_of(" \t");
        if (lastBlank == std::string::npos)
            return false;
        fileName = rest.substr(0, lastBlank);
        typeText = rest.substr(lastBlank);
    }
    // The type is the first word after the name; a quoted name with no type still succeeds with an
    // empty type.
    const std::vector<std::string> words = splitWords(typeText);
    const std::string typeWord = words.empty() ? std::string() : toUpperCopy(words[0]);
    for (char& c : fileName) {
        if (c == '\\')
            c = '/';
    }
    if (fileName.empty())
        return false;
    name = fileName;
    type = typeWord;
    return true;
}

bool readCueSheet(const fs::path& cuePath, std::vector<std::string>& lines)
{
    lines.clear();
    FilePtr in = openForReading(cuePath);
    if (!in) {
        struct stat st {};
        if (stat(cuePath.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            printf("[FILE] Cue sheet %s: not a regular file, refused\n", cuePath.c_str());
        return false;
    }
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0) {
        // Checked before appending, so the text never exceeds 1 MiB; a sheet of exactly 1 MiB is
        // accepted.
        if (text.size() + n > kMaxCueSheetBytes) {
            printf("[FILE] Cue sheet %s: larger than %u bytes, refused\n", cuePath.c_str(),
                   unsigned(kMaxCueSheetBytes));
            return false;
        }
        text.append(chunk, n);
    }
    // Splits on '\n' only; a '\r' left at a line end is a blank to splitWords, and a final newline
    // adds no empty line.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

fs::path resolveCueSheetFile(const fs::path& cuePath, const std::string& name)
{
    fs::path cueFolder = cuePath.parent_path();
    if (cueFolder.empty())
        cueFolder = ".";
    // Safety: a sheet names files beside itself; an absolute path, "..", a
    // FIFO or a device would read (or block on) what is no part of the image
    // (CdImageTest.CueSheetFilesStayBesideTheSheet).
    const char* refusal = nullptr;
    // name must not be empty, which parseCueFileLine ensures. Names like "C:" count as absolute.
    const bool driveLetter = name.size() >= 2 && name[1] == ':';
    if (name.front() == '/' || driveLetter)
        refusal = "an absolute path";
    else if (name == ".." || name.starts_with("../") || name.ends_with("/..") || name.find("/../") != std::string::npos)
        refusal = "it leaves the sheet's folder";
    fs::path found;
    if (!refusal) {
        found = resolvePathNoCase(cueFolder, name);
        struct stat st {};
        if (found.empty() || stat(found.c_str(), &st) != 0)
            refusal = "no such file beside the sheet";
        else if (!S_ISREG(st.st_mode))
            refusal = "not a regular file";
    }
    if (refusal) {
        printf("[FILE] Cue sheet %s: FILE \"%s\" refused: %s\n", cuePath.c_str(), name.c_str(), refusal);
        return {};
    }
    return found;
}

void CdImage::parseCueSheet(const fs::path& cuePath)
{
    std::vector<std::string> lines;
    if (!readCueSheet(cuePath, lines))
        return;

    std::vector<CdTrack> parsed;
    // Tracks before any FILE line belong to the image being opened.
    fs::path currentFile = imagePath;
    bool sawFileLine = false;
    int64_t trackSectorSize = 2352;
    for (const std::string& line : lines) {
        std::string name, type;
        if (parseCueFileLine(line, name, type)) {
            // Later BINARY files are resolved beside the sheet; any other type leaves the track
            // file empty.
            if (!sawFileLine)
                currentFile = imagePath;   // the sheet's first file is the image being opened
            else if (type == "BINARY")
                currentFile = resolveCueSheetFile(cuePath, name);
            else
                currentFile.clear();
            sawFileLine = true;
            continue;
        }
        const std::vector<std::string> words = splitWords(line);
        if (words.empty())
            continue;
        if (words[0] == "TRACK") {
            CdTrack track;
            if (words.size() > 1)
                track.number = int32_t(std::strtol(words[1].c_str(), nullptr, 10));
            const std::string trackType = words.size() > 2 ? toUpperCopy(words[2]) : std::string();
            track.isAudio = trackType == "AUDIO";
            track.file = currentFile;
            // A type such as "MODE1/2048" gives 2048; any other type gives 2352, and that size
            // applies to INDEX lines until the next TRACK.
            trackSectorSize = trackType.find("/2048") != std::string::npos ? 2048 : 2352;
            parsed.push_back(track);
        } else if (words[0] == "INDEX" && !parsed.empty() && words.size() > 2) {
            int64_t indexNumber = 0, frames = 0;
            if (parseSmallNumber(words[1], indexNumber) && indexNumber == 1 && parseCueTime(words[2], frames))
                parsed.back().startByte = frames * trackSectorSize;
        }
    }

    for (size_t i = 0; i < parsed.size(); ++i) {
        CdTrack& track = parsed[i];
        // A track ends where the next track of the same file starts; the last track of a file ends
        // at the file's size, or at 0 when the size is unreadable or the file is empty.
        if (i + 1 < parsed.size() && parsed[i + 1].file == track.file) {
            track.endByte = parsed[i + 1].startByte;
        } else if (!track.file.empty()) {
            std::error_code ec;
            const uintmax_t size = fs::file_size(track.file, ec);
            track.endByte = ec ? 0 : int64_t(size);
        }
    }
    // An unreadable sheet returns earlier and leaves tracks as open cleared them.
    tracks = std::move(parsed);
}
