// What the audio sources need of the rest of the engine, for the
// ThreadSanitizer build of the audio tests.
#include "platform/config.h"

GameConfig gameConfig;

// The audio shutdown stops the voice; no voice plays in these tests.
void osystem_stopVoice() {}
