#pragma once
// Players' replacement pictures: camera backgrounds, full-screen pictures and
// sequence frames (PNG or JPEG of any size) and replacement masks (grey
// PNG), found by the name of the picture they replace. Game thread only.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gfx/bgfx.h"
#include "render/frame.h"

struct DecodedPicture;

struct CustomPicture {
    char name[16] = "";
    int32_t index = -1;   // -1: empty
    bool isSequence = false;
    std::vector<uint8_t> source = std::vector<uint8_t>(64000);
    bgfx::TextureHandle sourceTexture = BGFX_INVALID_HANDLE;
    bgfx::TextureHandle customTexture = BGFX_INVALID_HANDLE;
    int32_t width = 0, height = 0;
    bool is16by10 = false;
    // The file last tried: a file that could not be used is tried again only
    // when its time or size changes.
    std::filesystem::file_time_type fileTime = std::filesystem::file_time_type::min();
    uintmax_t fileSize = 0;
    bool failed = false;
    bool tried = false;
};

struct CustomMaskEntry {
    int32_t roomView = 0, mask = 0;
    std::vector<uint8_t> maskPicture;
    bgfx::TextureHandle texture = BGFX_INVALID_HANDLE;
    std::filesystem::file_time_type fileTime = std::filesystem::file_time_type::min();
    uintmax_t fileSize = 0;
    bool loaded = false;
    bool failed = false;   // the file at fileTime and fileSize could not be decoded
    bool is16by10 = false;
};

extern CustomPicture customBackgroundSlot;
extern CustomPicture customScreenSlot;
extern std::vector<CustomMaskEntry> customMasks;
extern bool fullScreenShown;

void installCustomPictureHooks();
void createCustomFolders();

void onBackgroundLoaded(const char* name, int32_t camera, const uint8_t* picture);
void onScreenPictureLoaded(const char* name, int32_t entry, const uint8_t* picture);
void onSequenceFrame(int32_t sequence, int32_t frame, const uint8_t* picture);
void onSequenceFrameNamed(const char* name, int32_t frame, const uint8_t* picture);
void updateCustomPictures();
bool getCustomBackgroundView(CustomBackgroundView* view);
bgfx::TextureHandle getCustomMaskTexture(int32_t roomView, int32_t mask, bool* is16by10);
void onBackgroundUpload(const uint8_t* picture);
void onMaskBuilt(int32_t roomView, int32_t mask, const uint8_t* maskPicture, int32_t x1, int32_t y1, int32_t x2,
                 int32_t y2);

// The file for a picture name ("CAMERA03_005", "sequences/INTRO/012"): the
// first of .png .jpg .jpeg .PNG .JPG .JPEG that exists, else the .png name.
std::filesystem::path findCustomPictureFile(const std::string& name);
std::string customPictureName(const CustomPicture& slot);
bool setCustomPictureSource(CustomPicture& slot, const char* name, int32_t index, const uint8_t* picture,
                            bool isSequence);
void loadCustomPicture(CustomPicture& slot);
void refreshCustomPicture(CustomPicture& slot);
void loadCustomMask(CustomMaskEntry& entry);
CustomPicture* getActiveCustomPicture();
void prefetchRoomCustomBackgrounds();

// Tests: releases every texture and empties both slots and the mask list.
void resetCustomPictures();
// Tests: the clock of the half-second check, in seconds (null: the real one).
extern double (*customPictureClock)();
// Tests: mask files decoded so far.
uint64_t customMaskDecodes();
