#pragma once
// Hook slots through which the UI and picture code plug into the platform
// shell and the engine. Set once at start; a null slot switches its feature off.
#include <cstdint>

struct CustomBackgroundView;

// How the drawing scales a body: factors per axis and, per axis, the side
// that stays in place (0 the origin, 1 the positive side grows, -1 the negative).
struct ObjectScale {
    float factorX = 1.0f, factorY = 1.0f, factorZ = 1.0f;
    int32_t growX = 0, growY = 0, growZ = 0;
};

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
// Called for each body actor drawn, with its slot and the position and
// angles it is about to be drawn with; may change them and the scale; false
// skips the actor this frame.
extern bool (*hookObjectOverride)(int32_t slot, int32_t* x, int32_t* y, int32_t* z, int32_t* alpha, int32_t* beta,
                                  int32_t* gamma, ObjectScale* scale);
extern bool (*hookOptionsActive)();
extern void (*hookFrameUpdate)();
extern bool (*hookFreezeGame)();
