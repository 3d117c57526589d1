/*
 * Works out which game's data is present by probing marker file names in a fixed order, then turns
 * the resulting id into a row of kGames that gives the window title, the CVars size and the define
 * map. detectGame applies that row, and loadEngineData then loads the shared start-up resources,
 * choosing entries by gameId. The order of calls matters: detectGame sizes CVars before
 * loadDefines fills it, and loadEngineData allocates Aux before loadGamePalette reads into it.
 */
#include "data/detect.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/audio.h"
#include "audio/music.h"
#include "data/engineData.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "data/pak.h"
#include "data/texts.h"
#include "platform/input.h"
#include "platform/platformMain.h"
#include "render/draw2d.h"
#include "render/font.h"
#include "render/frame.h"

int32_t gameId = -1;
uint8_t currentPalette[768];

namespace {

// Indexed by game id, so the row order must match the gameId values 0 to 4.
constexpr GameInfo kGames[] = {
    {"Noctavel", 45, kFirstGameCVarTable},
    {"Vethra", 70, kSecondGameCVarTable},
    {"Noctavel 2", 70, kSecondGameCVarTable},
    {"Noctavel 3", 70, kThirdGameCVarTable},
    {"Quenmar", 100, kSecondGameCVarTable},
};

// A file whose presence names a game: the first game's id is 0.
struct Marker {
    const char* name;
    int32_t game;
};
// First hit wins: Vethra's data sits beside the first game's.
constexpr Marker kMarkers[] = {
    {"PERE.PAK", 1}, {"NCTV2.flag", 2}, {"LISTBOD2.PAK", 0}, {"MER.PAK", 2}, {"AN1.PAK", 3}, {"PURSUIT.PAK", 4},
};

} // namespace

const GameInfo* gameInfoOf(int32_t id)
{
    // An id of -1, as recogniseGame gives when nothing matches, yields null.
    return id >= 0 && id < int32_t(std::size(kGames)) ? &kGames[id] : nullptr;
}

int32_t recogniseGame()
{
    for (const Marker& m : kMarkers) {
        if (gameFileExists(m.name))
            return m.game;
    }
    return -1;
}

void detectGame()
{
    const int32_t found = recogniseGame();
    const GameInfo* info = gameInfoOf(found);
    // This null check also covers the -1 case from recogniseGame.
    if (!info) {
        printf("[MAIN] FATAL: Game detection failed...\n");
        fatalFileError("no game was found in the data folder");
    }
    gameId = found;
    // New slots start at 0, and loadDefines later reads exactly this many pairs; for example, the
    // first game gets 45 slots.
    CVars.resize(size_t(info->cvarSlots), 0);
    knownCVarTable = info->cvarTable;
    printf("[MAIN] %s\n", info->title);
    if (mainWindow)
        SDL_SetWindowTitle(mainWindow, info->title);
}

void loadDefines()
{
    GameFile f;
    if (!f.open("DEFINES.KVD"))
        fatalFileError("DEFINES.KVD");
    // Each slot takes two bytes, high byte first: bytes 0x01 0x2C give 300.
    for (int16_t& slot : CVars) {
        uint8_t b[2] = {0, 0};
        f.read(b, 2);
        slot = int16_t(uint16_t(b[0] << 8 | b[1]));
    }
    f.close();
}

void loadEngineData()
{
    allocateScreenBuffer();
    if (initMusic() == 0)   // always: the music switch of the system menu starts off
        musicEnabled = 0;
    openFirstGamepad();

    Aux = static_cast<uint8_t*>(calloc(kAuxBufferBytes, 1));
    if (!Aux)
        fatalFileError("Aux");
    Aux2 = static_cast<uint8_t*>(calloc(kAuxBufferBytes, 1));
    if (!Aux2)
        fatalFileError("Aux2");
    // screenBuffer was allocated at the top of this function, so it is non-null here.
    setScreenBuffers(Aux2, screenBuffer);

    // Font entry per game: 5 for game 0, 2 for game 4 and 1 for the rest.
    const int32_t fontEntry = gameId == 0 ? 5 : gameId == 4 ? 2 : 1;
    size_t entryBytes = 0;
    fontData = loadPak("KVD_RESS", fontEntry, &entryBytes);
    if (!fontData)
        fatalFileError("KVD_RESS");
    noteEntrySize(fontData, entryBytes);
    setFont(fontData, 14);
    setFontSpacing(2, gameId == 0 ? 0 : 1);

    frameSprites = loadPak("KVD_RESS", gameId == 0 ? 4 : 0, &entryBytes);
    if (!frameSprites)
        fatalFileError("KVD_RESS");
    noteEntrySize(frameSprites, entryBytes);

    samplePriorities = loadFileOrFatal("PRIORITY.KVD");
    // loadedFileSize describes the file just loaded, so this must directly follow the load.
    samplePriorityCount = loadedFileSize;

    // Relies on CVars already being sized by detectGame.
    loadDefines();
    loadLanguageTexts();

    musicHqrCache = createHqrCache("LISTMUS", 44464);
    sampleHqrCache = createHqrCache(gameId == 4 ? "SAMPLES" : "LISTSAMP", 64000);
    memoryHqrCache = createMemoryHqrCache(10000);
}

void loadGamePalette()
{
    if (!Aux)
        return;   // loadEngineData comes first
    // Entry 59 for game 2 and 3 for the others; only the first 768 bytes of Aux become the
    // palette.
    loadPakToPtr("KVD_RESS", gameId == 2 ? 59 : 3, Aux, kAuxBufferBytes);
    memcpy(currentPalette, Aux, sizeof currentPalette);
    if (gameId == 2)
        convertGamePalette(currentPalette);
}
