#pragma once
// Creative Voice File to RIFF/WAVE, in memory.
#include <cstddef>
#include <cstdint>

// On success *outWav holds a canonical 44-byte WAV header and the PCM bytes
// of every accepted block (allocated with new[], the caller delete[]s it) and
// *outSize its size. On failure both are null and 0 (when given). Logs the
// truncated-block, unsupported-codec and no-audio cases with "[VO]".
bool convertVocToWav(const uint8_t* data, size_t size, uint8_t** outWav, size_t* outSize);

// True when the bytes start with the 20-byte VOC signature.
bool hasVocSignature(const uint8_t* data, size_t size);
