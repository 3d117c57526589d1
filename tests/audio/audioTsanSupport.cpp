// What the audio sources need of the rest of the engine, for the
// ThreadSanitizer build of the audio tests.
#include "platform/config.h"

GameConfig gameConfig;

// The audio shutdown stops the voice; no voice plays in these tests.
void osystem_stopVoice() {}

// What the CD music reads of the data layer: no language, no folders, no
// CD image.
#include "data/folders.h"
#include "data/gameFile.h"
#include "data/languages.h"
#include "data/paths.h"
#include "data/playerCdImage.h"

std::string dataFolderPath;
std::string languageFolderPrefix;
CdImage languageCdImage;
bool languageCdImageOpen = false;
CdImage playerCdImage;
bool playerCdImageOpened = false;
const std::string& getLanguageFolderPrefix() { return languageFolderPrefix; }
const std::string& getGogFolder() { return languageFolderPrefix; }
bool openPlayerCdImage() { return false; }
std::filesystem::path findPathNoCase(const std::filesystem::path& folder, std::string_view name)
{
    std::filesystem::path p = folder / std::string(name);
    std::error_code ec;
    return std::filesystem::exists(p, ec) ? p : std::filesystem::path();
}
