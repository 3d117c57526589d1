/*
 * Defines the hook table and the engine hook slots that hooks.h declares, all starting null, so
 * each feature stays off until its code assigns a function.
 */
#include "platform/hooks.h"

PlatformHooks platformHooks;

void (*hookBackgroundLoaded)(const char*, int32_t, const uint8_t*) = nullptr;
void (*hookScreenPictureLoaded)(const char*, int32_t, const uint8_t*) = nullptr;
void (*hookSequenceFrame)(int32_t, int32_t, const uint8_t*) = nullptr;
void (*hookControllerHelp)() = nullptr;
bool (*hookObjectOverride)(int32_t, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, ObjectScale*) = nullptr;
bool (*hookOptionsActive)() = nullptr;
void (*hookFrameUpdate)() = nullptr;
bool (*hookFreezeGame)() = nullptr;
