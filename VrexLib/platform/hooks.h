#pragma once
// Hook slots through which the UI and picture code plug into the platform
// shell and the engine. Set once at start; a null slot switches its feature off.
#include <cstdint>

struct CustomBackgroundView;

struct PlatformHooks {
    void (*uiInit)() = nullptr;
    void (*drawOverlayUi)() = nullptr;
    void (*onKey)(int32_t scancode) = nullptr;
    void (*onOptionsAction)() = nullptr;
    bool (*uiWantsInput)() = nullptr;
    void (*hookCustomPictureUpdate)() = nullptr;
    bool (*hookCustomBackgroundQuery)(CustomBackgroundView* out) = nullptr;
    // The last three take arguments of the custom-picture code; they are
    // typed by that code when it lands.
    void* hookCustomMaskQuery = nullptr;
    void* hookBackgroundUpload = nullptr;
    void* hookMaskBuilt = nullptr;
};

extern PlatformHooks platformHooks;

// Engine hook slots, called by the game code.
extern void (*hookBackgroundLoaded)(const char* archive, int32_t entry, const uint8_t* picture);
extern void (*hookScreenPictureLoaded)(const char* archive, int32_t entry, const uint8_t* picture);
extern void (*hookSequenceFrame)(int32_t sequence, int32_t frame, const uint8_t* picture);
extern void (*hookControllerHelp)();
extern bool (*hookObjectOverride)(int32_t actorIndex);
extern bool (*hookOptionsActive)();
extern void (*hookFrameUpdate)();
extern bool (*hookFreezeGame)();
