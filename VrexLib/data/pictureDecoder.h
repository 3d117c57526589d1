#pragma once
// The one PNG and JPEG decoder of both programs: replacement pictures and
// masks, save previews, embedded pictures. Every file's bytes are checked
// for what the decoder would trust to its harm before it sees them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// What in a PNG or JPEG file's bytes the decoder would trust to its harm
// (a chunk longer than the file, a file cut before its end chunk, an
// unknown critical chunk, transparency for more colours than the palette
// holds, a Huffman table too large or never defined, a quantisation table
// never defined), or spend its time on (scans that code again what earlier
// ones coded, or decode the picture many times over), or a JPEG coding it
// does not read; or empty. whole: the bytes are the whole file, not its
// first part, of which only what it holds is judged. Other formats pass;
// the decoder refuses what it does not know.
std::string pictureBytesFault(const uint8_t* bytes, size_t size, bool whole);

// The size a picture's header announces, when it tells one; the bytes are
// not checked (pictureBytesFault does that). A PNG's header chunk comes
// first or after CgBI chunks.
bool readPictureSize(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height);

// A picture decoded to channels per pixel (1 grey, 4 RGBA).
struct DecodedImage {
    uint8_t* pixels = nullptr;   // freed by freeDecodedImage
    int32_t width = 0, height = 0;
    std::string error;
    size_t peakBytes = 0;   // the most the decoder held at once
};

// The reason a picture of width x height is not decoded, or empty.
using PictureSizeCheck = std::function<std::string(int32_t width, int32_t height)>;

// Decodes a whole file held in memory. The size its header announces is
// checked before any pixel is decoded, and the decoder's memory is held to
// what a picture of that size needs (data that inflates past it is refused
// as soon as it does), so a small file cannot make us allocate gigabytes; a
// refused size gives refuse's reason as the error. A JPEG that holds no scan
// the decoder reaches is refused: it would show a flat picture. Every
// refusal names its own file's fault.
DecodedImage decodePictureBytes(const uint8_t* bytes, size_t size, int channels, const PictureSizeCheck& refuse);
void freeDecodedImage(DecodedImage& image);
// Frees pixels the decoder handed out.
void freePicturePixels(uint8_t* pixels);

// What decoding a width x height picture from a file of fileSize bytes may
// hold at once.
size_t pictureDecodeMemoryLimit(size_t fileSize, int32_t width, int32_t height);
