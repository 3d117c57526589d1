// The least of the audio services whose own Parts come later (CD music,
// book page voices): harmless when nothing plays.
#include "audio/audio.h"
#include "platform/osystem.h"

void closeCdMusic() {}

void osystem_clearVocPageCache() {}

// --- Audio: book page voices ---
void osystem_playVocPage(int32_t, int32_t) {}
void osystem_preDecodeVocPage(int32_t, int32_t) {}
void osystem_stopVoice() {}
void osystem_playCdTrackVoice(int32_t, int32_t) {}
void osystem_stopCdMusic() {}
