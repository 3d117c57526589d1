// The least of the audio services whose own Parts come later (CD music,
// book page voices): harmless when nothing plays.
#include "audio/audio.h"
#include "platform/osystem.h"

void closeCdMusic() {}

void osystem_clearVocPageCache() {}
