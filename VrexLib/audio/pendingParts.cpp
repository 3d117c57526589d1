// The least of the audio services whose own Parts come later (CD music, the
// AdLib driver, book page voices): harmless when nothing plays.
#include "audio/audio.h"
#include "platform/osystem.h"

void closeCdMusic() {}

void shutdownAdlib() {}

int32_t initMusic() { return 0; }

void osystem_clearVocPageCache() {}
