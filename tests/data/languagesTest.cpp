/*
 * Tests language choice and text loading. parseLaunchOptions reads --game and --lang into
 * launchGame and launchLanguage. applyLaunchOptions then settles languageFile, an optional
 * language folder (languageFolderPrefix) or language CD image, and logs each decision.
 * readFolderLanguage reads the third game's config, and parseTextRecords and findText read the
 * "@id:text" records of a language PAK. The fixture resets those globals and moves the working
 * directory into a temporary folder, because language folders such as Languages/French/ are looked
 * up relative to it. Logs are compared whole, so line wording and order matter, and parse must run
 * before apply.
 */
#include "data/languages.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/cdImage.h"
#include "data/gameFile.h"
#include "data/texts.h"
#include "games.h"
#include "pak.h"
#include "platform/config.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// A one-entry PAK whose only entry is the given text, used as a language PAK of records.
fx::Bytes pakOf(const std::string& text)
{
    fx::PakEntry entry;
    entry.bytes = fx::bytes(text);
    return fx::makePak({entry});
}

// Runs parseLaunchOptions on a command line; returns its log.
std::string parse(std::vector<std::string> args)
{
    // A program name is put first, as in a real argv; argv points into the strings of args, which
    // outlive the call.
    args.insert(args.begin(), "Kesto");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    fx::LogCapture log;
    parseLaunchOptions(int(argv.size()), argv.data());
    return log.text();
}

std::string apply()
{
    fx::LogCapture log;
    applyLaunchOptions();
    return log.text();
}

class Languages : public ::testing::Test {
protected:
    // Globals are reset so one test's choices do not leak into the next. The error_code form is
    // used because the previous working directory may already have been removed.
    void SetUp() override
    {
        launchGame.clear();
        launchLanguage.clear();
        languageFile.clear();
        languageFolderPrefix.clear();
        languageCdImageOpen = false;
        gameConfig.language[0] = '\0';
        std::error_code ec;
        previous = fs::current_path(ec);   // may be gone when another test removed it
        fs::current_path(work.path());
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code form keeps a vanished folder from throwing during teardown.
        fs::current_path(previous, ec);
        dataFolderPath.clear();
        languageFolderPrefix.clear();
        languageCdImageOpen = false;
    }

    // An English third-game data folder in "data", the working folder beside it.
    void thirdGameData(const std::string& dataLanguageByte = "\x01")
    {
        // Byte 3 of KORVYN3.CFG is the data language: 1 is English and 0 is French, as
        // FolderLanguageFromTheThirdGameConfig shows. The data sits in work/data, so Languages/ in
        // the working folder is beside it.
        fx::makeGameFolder(work.path() / "data", {.game = fx::kThirdGame});
        work.write("data/KORVYN3.CFG", "abc" + dataLanguageByte);
        dataFolderPath = (work.path() / "data").string() + "/";
    }

    fx::DataFolder work;
    fs::path previous;
};

TEST_F(Languages, LaunchOptions)
{
    struct Case {
        std::vector<std::string> args;
        const char* game;
        const char* language;
    };
    // An option takes the next argument as its value whatever it is: "--lang --game" sets the
    // language to "--GAME", and nctv2 is left over. Unknown options are passed over, and a later
    // --lang wins. The game is lower-cased and the language upper-cased (fr becomes FR).
    const Case cases[] = {
        {{}, "", ""},
        {{"--game", "NCTV3", "--lang", "fr"}, "nctv3", "FR"},
        {{"--game", "veth", "--lang"}, "veth", ""},             // a last argument is never an option
        {{"--lang", "english", "--lang", "Deutsch"}, "", "DEUTSCH"},
        {{"--lang", "--game", "nctv2"}, "", "--GAME"},          // options are read in pairs
        {{"--debug", "--game", "nctv1", "--final"}, "nctv1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const std::string log = parse(c.args);
        EXPECT_EQ(launchGame, c.game);
        EXPECT_EQ(launchLanguage, c.language);
        // An empty game logs as "(default)" and an empty language as "(saved)".
        EXPECT_EQ(log, std::string("[MAIN] Launch options: game=") + (*c.game ? c.game : "(default)") + " lang="
                           + (*c.language ? c.language : "(saved)") + "\n");
    }
}

TEST_F(Languages, OnlyAPlainLanguageNameIsUsed)
{
    // EVIL.PAK sits outside the data folder, so a path such as ../EVIL could only reach it by
    // escaping.
    fx::makeGameFolder(work.path() / "data", {.game = fx::kFirstGame, .languages = {"ENGLISH", "ENGLISH US", "EN-GB_2"}});
    work.write("EVIL.PAK", pakOf("@0:Outside\r\n"));   // beside the data folder
    dataFolderPath = (work.path() / "data").string() + "/";
    const char* const ignored = " ignored: a language is a plain name (letters, digits, blanks, \"-\", \"_\")\n";
    struct Case {
        const char* value;
        const char* language;   // languageFile afterwards
        std::string log;        // of the option; the saved setting logs "gamedata.language" in its place
    };
    const Case cases[] = {
        {"english us", "ENGLISH US", ""},
        {"en-GB_2", "EN-GB_2", ""},
        {"../EVIL", "", std::string("../EVIL") + ignored},
        {"sub/ENGLISH", "", std::string("sub/ENGLISH") + ignored},
        {"/tmp/x", "", std::string("/tmp/x") + ignored},
        {"Fran\xC3\xA7" "ais", "", std::string("Fran??ais") + ignored},
        {"EN\n[MAIN] x", "", std::string("EN?[MAIN] x") + ignored},   // fits gamedata.language
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        for (bool saved : {false, true}) {
            SCOPED_TRACE(saved ? "gamedata.language" : "--lang");
            languageFile.clear();
            gameConfig.language[0] = '\0';
            std::string log;
            if (saved) {
                // snprintf cuts the value to the field's size, and the last case is short enough
                // to survive intact.
                std::snprintf(gameConfig.language, sizeof gameConfig.language, "%s", c.value);
                log = parse({});
            } else {
                log = parse({"--lang", c.value});
            }
            log += apply();
            EXPECT_EQ(languageFile, c.language);
            if (c.log.empty()) {
                EXPECT_EQ(log.find("ignored"), std::string::npos) << log;
                continue;
            }
            const std::string expected = std::string(saved ? "[MAIN] gamedata.language " : "[MAIN] --lang ") + c.log;
            EXPECT_NE(log.find(expected), std::string::npos) << log;
            // A refused --lang counts as not given, so the launch line reports the saved setting.
            if (!saved)
                EXPECT_NE(log.find("[MAIN] Launch options: game=(default) lang=(saved)\n"), std::string::npos) << log;
        }
    }
}

TEST_F(Languages, UnsupportedGameOptionChangesNothing)
{
    // An unsupported game still has its language applied, from the data in the working directory.
    fx::makeGameFolder(work.path(), {.game = fx::kFirstGame, .languages = {"ENGLISH", "FRANCAIS"}});
    parse({"--game", "nctv4", "--lang", "francais"});
    EXPECT_EQ(apply(), "[MAIN] --game nctv4 is not supported yet, starting with the data in the working directory\n"
                          "[MAIN] Language: FRANCAIS\n");
    EXPECT_EQ(languageFile, "FRANCAIS");
}

TEST_F(Languages, MissingLanguageFallsBackToTheFirstAvailable)
{
    // FR.PAK is absent, so apply leaves languageFile empty. loadLanguageTexts then settles on
    // ITALIANO here, and text 0 of each generated language PAK is the language's own name.
    fx::makeGameFolder(work.path(), {.game = fx::kFirstGame, .languages = {"DEUTSCH", "ITALIANO"}});
    parse({"--lang", "fr"});
    EXPECT_EQ(apply(), "[MAIN] Language file FR.PAK not found, using the first available language\n");
    EXPECT_EQ(languageFile, "");
    loadLanguageTexts();
    EXPECT_EQ(languageFile, "ITALIANO");
    ASSERT_NE(findText(0), nullptr);
    EXPECT_STREQ(findText(0)->text, "ITALIANO");
}

TEST_F(Languages, SavedLanguageSettingIsUsedWithoutAnOption)
{
    fx::makeGameFolder(work.path(), {.game = fx::kFirstGame, .languages = {"ENGLISH", "ESPAGNOL"}});
    // The saved value is upper-cased just like the option: espagnol becomes ESPAGNOL.
    std::strcpy(gameConfig.language, "espagnol");
    parse({});
    EXPECT_EQ(apply(), "[MAIN] Language: ESPAGNOL\n");
    EXPECT_EQ(languageFile, "ESPAGNOL");
}

TEST_F(Languages, NoLanguageAnywhereStopsQuietly)
{
    // With no language PAK at all, apply logs nothing and chooses nothing.
    fx::makeGameFolder(work.path(), {.game = fx::kFirstGame});
    parse({});
    EXPECT_EQ(apply(), "");
    EXPECT_EQ(languageFile, "");
}

TEST_F(Languages, LanguageFolderNeedsItsFiles)
{
    struct Case {
        const char* name;
        std::string dataLanguage;   // byte 3 of KORVYN3.CFG
        std::vector<std::string> folderFiles;
        const char* language;
        const char* log;
    };
    // A folder is used only if it holds the language PAK plus LISTSAMP.PAK and LISTLIFE.PAK.
    // OBJETS.KVD is also needed when the folder's language differs from the data's: English for
    // English data passes without it, French for English data does not. A rejected folder lists
    // what it lacks. For USA, languageFolderOf gives nothing and no files are written, so the
    // placeholder path is never touched.
    const Case cases[] = {
        {"French for English data, complete", "\x01", {"FRANCAIS.PAK", "listsamp.pak", "ListLife.PAK", "objets.kvd"},
         "FRANCAIS", "[MAIN] Language folder: Languages/French/\n[MAIN] Language: FRANCAIS\n"},
        {"French for English data, no objects", "\x01", {"FRANCAIS.PAK", "LISTSAMP.PAK", "LISTLIFE.PAK"}, "FRANCAIS",
         "[MAIN] Language folder Languages/French/ not used: it lacks OBJETS.KVD\n"
         "[MAIN] Language file FRANCAIS.PAK not found, using the first available language\n"},
        {"English for English data", "\x01", {"ENGLISH.PAK", "LISTSAMP.PAK", "LISTLIFE.PAK"}, "ENGLISH",
         "[MAIN] Language folder: Languages/English/\n[MAIN] Language: ENGLISH\n"},
        {"English for French data", std::string("\0", 1), {"ENGLISH.PAK"}, "ENGLISH",
         "[MAIN] Language folder Languages/English/ not used: it lacks LISTSAMP.PAK, LISTLIFE.PAK, OBJETS.KVD\n"
         "[MAIN] Language: ENGLISH\n"},
        {"no language named USA", "\x01", {}, "USA",
         "[MAIN] Language file USA.PAK not found, using the first available language\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts clean: globals and the working directory are reset, and the previous
        // case's folders are removed.
        TearDown();
        SetUp();
        fs::remove_all(work.path() / "Languages");
        fs::remove_all(work.path() / "data");
        thirdGameData(c.dataLanguage);
        const std::string folder = languageFolderOf(c.language).empty() ? "Languages/X/" : languageFolderOf(c.language);
        for (const std::string& name : c.folderFiles)
            work.write(folder + name, "x");
        if (!c.folderFiles.empty())
            work.write(folder + c.folderFiles[0], pakOf("@0:Folder\r\n"));
        parse({"--game", "nctv3", "--lang", c.language});
        EXPECT_EQ(apply(), c.log);
    }
}

// The check of a language folder and the loader find the same files: names
// in any case count, an entry the loader cannot read does not.
TEST_F(Languages, LanguageFolderInAnyCaseIsWhatTheLoaderReads)
{
    struct Case {
        const char* name;
        const char* folder;
        std::vector<std::string> files;   // the first is the language PAK
        bool listSampIsAFolder;
        const char* log;
    };
    // File and folder names match in any case. A directory named ListSamp.pak is not a file, so
    // the folder is dropped and the prefix stays empty.
    const Case cases[] = {
        {"lower case", "languages/french/", {"francais.pak", "listsamp.pak", "listlife.pak", "objets.kvd"}, false,
         "[MAIN] Language folder: languages/french/\n[MAIN] Language: FRANCAIS\n"},
        {"mixed case", "Languages/french/", {"Francais.pak", "LISTSAMP.PAK", "ListLife.pak", "Objets.KVD"}, false,
         "[MAIN] Language folder: Languages/french/\n[MAIN] Language: FRANCAIS\n"},
        {"a folder in place of a file", "languages/french/", {"francais.pak", "listlife.pak", "objets.kvd"}, true,
         "[MAIN] Language folder languages/french/ not used: it lacks LISTSAMP.PAK\n"
         "[MAIN] Language file FRANCAIS.PAK not found, using the first available language\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        fs::remove_all(work.path() / "Languages");
        fs::remove_all(work.path() / "languages");
        fs::remove_all(work.path() / "data");
        thirdGameData();
        for (const std::string& name : c.files)
            work.write(c.folder + name, name);
        work.write(c.folder + c.files[0], pakOf("@0:Folder\r\n"));
        if (c.listSampIsAFolder)
            work.mkdir(std::string(c.folder) + "ListSamp.pak");
        parse({"--game", "nctv3", "--lang", "francais"});
        EXPECT_EQ(apply(), c.log);
        if (c.listSampIsAFolder) {
            EXPECT_EQ(languageFolderPrefix, "");
            continue;
        }
        // The loader reads the folder's files, not the data folder's.
        GameFile f;
        ASSERT_TRUE(f.open("LISTSAMP.PAK"));
        char text[16] = {};
        text[f.read(text, sizeof text - 1)] = 0;
        EXPECT_STREQ(text, c.files[1].c_str());
        loadLanguageTexts();
        ASSERT_NE(findText(0), nullptr);
        EXPECT_STREQ(findText(0)->text, "Folder");
        // The loaded texts are freed and nulled so that the next case loads afresh.
        free(languageTextData);   // loaded once a run in the engine
        languageTextData = nullptr;
    }
}

// Without --game nctv3, even a complete language folder is not looked at.
TEST_F(Languages, LanguageFoldersOnlyForTheThirdGameOption)
{
    thirdGameData();
    for (const char* name : {"FRANCAIS.PAK", "LISTSAMP.PAK", "LISTLIFE.PAK", "OBJETS.KVD"})
        work.write(std::string("Languages/French/") + name, "x");
    parse({"--lang", "FRANCAIS"});
    const std::string log = apply();
    EXPECT_EQ(languageFolderPrefix, "");
    EXPECT_EQ(log, "[MAIN] Language file FRANCAIS.PAK not found, using the first available language\n");
}

// A cue file named with any case of ".cue" is found, and other files in the folder are passed
// over. The image lists 2 files, and the two audio frame counts give 2 audio tracks. The texts
// come from the image's FRANCAIS.PAK, so text 0 is "Image".
TEST_F(Languages, LanguageCdImageServesTheLanguage)
{
    thirdGameData();
    const std::string texts = "@0:Image\r\n";
    const fx::Bytes iso = fx::makeIso({{"KORVYN3/FRANCAIS.PAK", pakOf(texts)},
                                       {"KORVYN3/LISTSAMP.PAK", fx::bytes("samples")}});
    fx::CdOptions cd;
    cd.binName = "FRENCH.BIN";
    cd.audioFrames = {75, 150};
    work.mkdir("Languages/French");
    work.write("Languages/French/NOTES.TXT", "skipped");
    fx::writeCdDisc(work.path() / "Languages/French", "FRENCH.Cue", fx::makeCdDisc(iso, cd));   // any case of ".cue"

    parse({"--game", "nctv3", "--lang", "francais"});
    const std::string log = apply();
    EXPECT_TRUE(languageCdImageOpen);
    EXPECT_EQ(getLanguageFolderPrefix(), "Languages/French/");
    EXPECT_EQ(log, "[MAIN] Language CD image: Languages/French/FRENCH.BIN (2 files, 2 audio tracks)\n"
                          "[MAIN] Language folder: Languages/French/\n"
                          "[MAIN] Language: FRANCAIS\n");
    loadLanguageTexts();
    ASSERT_NE(findText(0), nullptr);
    EXPECT_STREQ(findText(0)->text, "Image");
}

TEST_F(Languages, FolderLanguageFromTheThirdGameConfig)
{
    struct Case {
        const char* fileName;
        std::string bytes;
        const char* language;
    };
    // Byte 3 values 0 to 4 give FRANCAIS, ENGLISH, ESPAGNOL, DEUTSCH and ITALIANO. A value of 5, a
    // file too short to hold byte 3, another file name or a missing folder gives "". The config
    // name matches in any case.
    const Case cases[] = {
        {"KORVYN3.CFG", std::string("\0\0\0\0", 4), "FRANCAIS"}, {"korvyn3.cfg", "abc\x01", "ENGLISH"},
        {"KORVYN3.CFG", "abc\x02zz", "ESPAGNOL"}, {"KORVYN3.CFG", "abc\x03", "DEUTSCH"},
        {"KORVYN3.CFG", "abc\x04", "ITALIANO"},   {"KORVYN3.CFG", "abc\x05", ""},
        {"KORVYN3.CFG", "abc", ""},               {"OTHER.CFG", "abc\x01", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileName << " " << c.language);
        fx::DataFolder folder;
        folder.write(c.fileName, c.bytes);
        EXPECT_EQ(readFolderLanguage(folder.path()), c.language);
    }
    EXPECT_EQ(readFolderLanguage(work.path() / "absent"), "");
}

// --- Text records ---

struct Parsed {
    int32_t count;
    std::vector<std::pair<int, std::string>> records;
};

// The byte after the entry is 0x55, not zero, so records must end at the given size rather than at
// a terminator. The width callback is strlen, so each width must equal its text's length.
Parsed parseTexts(const std::string& entry)
{
    static TextEntry table[kTextEntryCount];
    std::vector<char> data(entry.begin(), entry.end());
    data.push_back('\x55');   // the spare byte, deliberately not zero
    Parsed p;
    p.count = parseTextRecords(data.data(), entry.size(), table, [](const char* t) { return int32_t(strlen(t)); });
    for (int32_t i = 0; i < p.count; ++i) {
        EXPECT_EQ(table[i].width, int16_t(strlen(table[i].text)));
        p.records.push_back({table[i].id, table[i].text});
    }
    // After the last record, the entry at count carries id -1. When the table is full, the check
    // compares the last entry with itself.
    EXPECT_EQ(table[p.count < kTextEntryCount ? p.count : kTextEntryCount - 1].id,
              p.count < kTextEntryCount ? -1 : table[kTextEntryCount - 1].id);
    return p;
}

TEST(TextRecords, Records)
{
    using R = std::vector<std::pair<int, std::string>>;
    struct Case {
        const char* name;
        std::string entry;
        R records;
    };
    // A record is "@", decimal digits and ":", and its text ends at CR, LF, 0x1A or the end of the
    // entry. 0x1A ends the whole parse when it falls between records or in place of the colon. Ids
    // are cut to 16 bits, so 65537 becomes 1, and a non-digit after "@" skips that candidate.
    const Case cases[] = {
        {"two records", "@12:Hello\r\n@13:World\x1A", {{12, "Hello"}, {13, "World"}}},
        {"noise between records", "xx\r\n@1:A\r\n--@2:B\n", {{1, "A"}, {2, "B"}}},
        {"@ and a letter skip the letter", "@x1:No@5:Yes\r\n", {{5, "Yes"}}},
        {"no digits is id 0", "@:Zero\r\n", {{0, "Zero"}}},
        {"ids wrap at 16 bits", "@65537:Wrapped\r\n", {{1, "Wrapped"}}},
        {"0x1A in place of the colon ends", "@1:A\r\n@2\x1A:B\r\n", {{1, "A"}}},
        {"0x1A between records ends", "@1:A\r\n\x1A@2:B\r\n", {{1, "A"}}},
        {"0x1A after a text ends only the text", "@1:A\x1A@2:B\r\n", {{1, "A"}, {2, "B"}}},
        {"empty text", "@4:\r\n", {{4, ""}}},
        {"text running to the end", "@7:The end", {{7, "The end"}}},
        {"@ and digits at the end", "@1:A\r\n@99", {{1, "A"}}},
        {"high bytes are text", "@3:\xE9t\xE9\r\n", {{3, "\xE9t\xE9"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = parseTexts(c.entry);
        EXPECT_EQ(p.records, c.records);
    }
}

TEST(TextRecords, KeepsTheFirstThousand)
{
    std::string entry;
    // 1005 records are written, but only the first kTextEntryCount are kept; the last one kept is
    // id 999.
    for (int i = 0; i < 1005; ++i)
        entry += "@" + std::to_string(i) + ":T" + std::to_string(i) + "\r\n";
    const Parsed p = parseTexts(entry);
    EXPECT_EQ(p.count, kTextEntryCount);
    EXPECT_EQ(p.records.back(), (std::pair<int, std::string>{999, "T999"}));
}

TEST(TextRecords, FindTextTakesTheFirstMatch)
{
    // With no table, findText returns nullptr.
    TabTextes = nullptr;
    EXPECT_EQ(findText(1), nullptr) << "no table yet";
    static TextEntry table[kTextEntryCount];
    std::string entry = "@1:First\r\n@1:Second\r\n@2:Two\r\n";
    std::vector<char> data(entry.begin(), entry.end());
    data.push_back('\0');
    // A null width callback leaves every width at 0. For a duplicate id, the first record wins,
    // and -1 marks unused entries without matching them.
    parseTextRecords(data.data(), entry.size(), table, nullptr);
    TabTextes = table;
    ASSERT_NE(findText(1), nullptr);
    EXPECT_STREQ(findText(1)->text, "First");
    EXPECT_EQ(findText(1)->width, 0);
    EXPECT_EQ(findText(3), nullptr);
    EXPECT_EQ(findText(-1), nullptr) << "free records are not found by -1";
    TabTextes = nullptr;
}

} // namespace
