/*
 * Tests the headless runner. A text script of frames feeds a game; each frame's columns are ticks,
 * key, click, joystick direction, mouse x, mouse y and mouse button, with repeat lines and
 * comments allowed. Each frame's state goes as one JSON line to a dump file and to an optional
 * observer. The run stops at a frame limit or when the observer asks. In-process runs call
 * installHeadless, startGame and removeHeadless in that order, while a child process gives a run a
 * fresh engine. The program cases run the built kesto_headless tool and check its log and dump,
 * and identical dumps from two runs of one script show that runs repeat exactly.
 */
#include "headless.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "games.h"
#include "gfx/noop/recorder.h"
#include "platform/hooks.h"
#include "startWorld.h"
#include "startedProgram.h"
#include "support.h"
#include "world/gameFlow.h"
#include "world/foundLife.h"
#include "world/gameTime.h"
#include "world/mainLoop.h"
#include "worldTestSupport.h"

namespace {

// Returns the raw text after "name": up to the next comma or closing brace, so strings keep their
// quotes and a nested object is cut at its first comma. It matches the first occurrence of the key
// anywhere in the line and returns empty when the key is absent.
std::string field(const std::string& line, const std::string& name)
{
    const std::string key = "\"" + name + "\":";
    const size_t at = line.find(key);
    if (at == std::string::npos)
        return "";
    const size_t from = at + key.size();
    // With no comma or brace after the key, find_first_of gives npos and substr takes the rest of
    // the line.
    return line.substr(from, line.find_first_of(",}", from) - from);
}

TEST(HeadlessScript, LinesCommentsRepeatsAndBadLines)
{
    fx::LogCapture log;
    const std::vector<HeadlessFrame> f =
        parseHeadlessScript("2 28 0 1 # confirm\n\nrepeat 2\n99\n1 0 1 0 10.5 4\n1 0 0 0 7 8 1\nrepeat x\n");
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].ticks, 2);
    EXPECT_EQ(f[0].key, 28);
    EXPECT_EQ(f[0].joyD, 1);
    EXPECT_EQ(f[0].count, 3u);   // held as one line, not three frames
    EXPECT_EQ(f[1].click, 1);
    EXPECT_EQ(f[1].count, 1u);
    EXPECT_FLOAT_EQ(f[1].mouseX, 10.5f);
    EXPECT_FALSE(f[1].mouseDown);
    EXPECT_TRUE(f[2].mouseDown);
    EXPECT_TRUE(log.contains("[HEADLESS] Script line 4: bad ticks, skipped"));
    EXPECT_TRUE(log.contains("[HEADLESS] Script line 7: bad repeat, skipped"));
}

class Headless : public WorldTest {
protected:
    // One in-process run of the first-game small world: its dump. The run
    // plays in a child process, so that each run starts from a fresh engine
    // (two new games in one process: ASecondNewGameInTheSameProcessPlaysAsTheFirst).
    std::string dumpRun(const std::string& script, int frames, const char* name)
    {
        // The dump goes to a file named by the caller in the test's data folder, and the parent
        // reads it once the child exits.
        const std::filesystem::path out = data.path() / name;
        fx::StartedProgram child([&] {
            HeadlessRun run;
            run.script = parseHeadlessScript(script);
            run.maxFrames = frames;
            run.dump = fopen(out.c_str(), "wb");
            installHeadless(run);
            startGame(0, 0, 1);
            removeHeadless();
            fclose(run.dump);
            // _exit skips stdio flushing, so every stream still holding output is flushed first.
            fflush(nullptr);
            _exit(0);
        });
        // Anything but 0 means the child did not reach its _exit(0).
        EXPECT_EQ(child.wait(), 0) << name;
        return fx::readText(out);
    }
};

TEST_F(Headless, TwoRunsOnOneScriptGiveIdenticalDumps)
{
    fx::writeSmallWorld(data, 0);
    // Walk, run, turn, press action and confirm, move and click the mouse,
    // with frames of 0 to 3 ticks.
    const std::string script = "1\n2 0 0 1\nrepeat 30\n3 0 0 72\n0 0 1 8 200 100\nrepeat 20\n1 28 0 0 300 150 1\n"
                               "1 0 0 4 300 150\nrepeat 40\n";
    // The script holds 96 frames, so the 120-frame limit keeps the run going past its end.
    const std::string a = dumpRun(script, 120, "a.jsonl");
    const std::string b = dumpRun(script, 120, "b.jsonl");
    // At least one dump line for each frame up to the limit.
    EXPECT_GE(std::count(a.begin(), a.end(), '\n'), 120);
    EXPECT_TRUE(a == b) << "the dumps differ";
    // The first line must be frame 1, carry each named field, and show slot 0 holding object 0.
    const std::string first = a.substr(0, a.find('\n'));
    EXPECT_EQ(field(first, "frame"), "1");
    for (const char* name : {"gameTimer", "floor", "room", "camera", "gameOver", "screenBuffer", "uiLayer", "background"})
        EXPECT_NE(field(first, name), "") << name << " in " << first;
    EXPECT_NE(first.find("{\"slot\":0,\"object\":0,"), std::string::npos) << first;
}

// A player back at the menu after a game over starts a new game in the same
// process: it plays as the first one did.
TEST_F(Headless, ASecondNewGameInTheSameProcessPlaysAsTheFirst)
{
    fx::writeStartWorld(data, 0, "CAMERA_TARGET 0; MOVE 1, 0; DO_MOVE; END");
    // Turn and walk, then start a half turn (back and run) that the stop cuts
    // short: the game ends in the middle of it.
    const std::string script = "1\nrepeat 25\n1 0 0 8\nrepeat 10\n1 0 0 1\nrepeat 10\n1 0 0 66\nrepeat 2\n";
    // Unlike dumpRun, this runs in this process, so the second call meets whatever state the first
    // game left behind.
    const auto inProcess = [&](const char* name) {
        const std::filesystem::path out = data.path() / name;
        HeadlessRun run;
        run.script = parseHeadlessScript(script);
        run.maxFrames = 50;
        run.dump = fopen(out.c_str(), "wb");
        installHeadless(run);
        startGame(0, 0, 1);
        removeHeadless();
        fclose(run.dump);
        return fx::readText(out);
    };
    const std::string a = inProcess("a.jsonl");
    const std::string b = inProcess("b.jsonl");
    EXPECT_GE(std::count(a.begin(), a.end(), '\n'), 50);
    // The dump must hold at least one position field.
    EXPECT_NE(a.find("\"x\":"), std::string::npos);
    EXPECT_TRUE(a == b) << "the second game differs:\n" << a.substr(0, 600) << "\n" << b.substr(0, 600);
}

TEST_F(Headless, ANewGameForgetsTheFoundLifeTimersOfTheLast)
{
    fx::writeSmallWorld(data, 0);
    // A timer left over from an earlier game; the new game must clear it before its first frame
    // reaches the observer.
    foundLifeChronos[0] = {40, 90};   // a found life of the last game ran at 90
    HeadlessRun run;
    run.maxFrames = 1;
    static size_t s_timers;
    // Preset to 99 so the check fails if the observer never ran. The lambda captures nothing and
    // reports through a static.
    s_timers = 99;
    run.observer = [](uint32_t, const std::string&) {
        s_timers = foundLifeChronos.size();
        // Returning false lets the run go on to its one-frame limit.
        return false;
    };
    installHeadless(run);
    startGame(0, 0, 1);
    removeHeadless();
    EXPECT_EQ(s_timers, 0u) << "the object's timer would stand where the last game left it";
}

TEST_F(Headless, ObserverStopsTheRunAndSeesTheScriptedMouse)
{
    fx::writeSmallWorld(data, 0);
    HeadlessRun run;
    // Frame 1 takes 1 tick. Frame 2 puts the mouse at (120, 64) with the button pressed, and frame
    // 3 takes 2 ticks with it at (121, 64) released.
    run.script = parseHeadlessScript("1\n1 0 0 0 120 64 1\n2 0 0 0 121 64 0\n");
    static std::vector<std::string> s_lines;
    static ImVec2 s_mouse;
    static bool s_down, s_stopped;
    static int s_passesAfterStop;
    s_lines.clear();
    s_stopped = false;
    s_passesAfterStop = 0;
    run.observer = [](uint32_t frame, const std::string& line) {
        s_lines.push_back(line);
        if (frame == 3) {   // frame 1 ends before the first hand-off: line 2 is seen in frame 3
            s_mouse = ImGui::GetIO().MousePos;
            s_down = ImGui::GetIO().MouseDown[0];
        }
        s_stopped = s_stopped || frame == 10;
        // Returning true at frame 10 asks the game to end.
        return frame == 10;
    };
    // Counts the frame-update passes that begin after the stop.
    hookFrameUpdate = [] { s_passesAfterStop += s_stopped; };
    std::string log;
    {
        fx::LogCapture out;
        installHeadless(run);
        startGame(0, 0, 1);
        removeHeadless();
        log = out.text();
    }
    hookFrameUpdate = nullptr;
    EXPECT_NE(log.find("[HEADLESS] Run stopped after 10 frames: asking the game to end"), std::string::npos) << log;
    EXPECT_LE(s_passesAfterStop, 1) << "the loop ends at the life step of the pass after the stop";
    EXPECT_GE(headlessFramesRun(), 10);
    // The observer sees exactly one line for each frame run.
    ASSERT_EQ(s_lines.size(), static_cast<size_t>(headlessFramesRun()));
    EXPECT_FLOAT_EQ(s_mouse.x, 120.0f);
    EXPECT_FLOAT_EQ(s_mouse.y, 64.0f);
    EXPECT_TRUE(s_down);
    // The clock follows the script: 1, 1 and 2 ticks, then one a frame.
    EXPECT_EQ(headlessMilliseconds(), (headlessFramesRun() + 1u) * 1000 / 60) << "60 ticks are one second";
    // Installing again resets the scripted clock, which the screen timer then reads as 0.
    installHeadless(run);
    EXPECT_EQ(screenMilliseconds(), 0u) << "the screens read the scripted clock";
    removeHeadless();
}

// The runner's renderer records nothing: over hours of frames its memory
// would otherwise grow by every frame's draws and uploads.
TEST_F(Headless, ARunKeepsNoFrameOfTheRecordingRenderer)
{
    fx::writeSmallWorld(data, 0);
    HeadlessRun run;
    run.script = parseHeadlessScript("1 0 0 1\nrepeat 40\n");   // walking: every frame draws
    run.maxFrames = 60;
    installHeadless(run);
    startGame(0, 0, 1);
    removeHeadless();
    EXPECT_GE(headlessFramesRun(), 60);
    // After 60 frames that each draw, the no-op renderer must hold no kept events.
    EXPECT_EQ(bgfx::noop::keptEventCount(), 0u) << "the frames were kept";
}

// Runs kesto_headless on a data folder; returns its exit status, with its
// output and dump.
int runHeadlessProgram(const fx::DataFolder& data, const std::vector<std::string>& extra, std::string& log,
                       std::string& dump)
{
    // The tool's output is captured to out.txt, and both files are read back whatever the status.
    const std::string dumpPath = (data.path() / "dump.jsonl").string();
    const std::string out = (data.path() / "out.txt").string();
    std::vector<std::string> argv = {fx::builtProgram("../../tools/headless/kesto_headless"), "--data", data.str(),
                                     "--dump", dumpPath};
    argv.insert(argv.end(), extra.begin(), extra.end());
    const int status = fx::runProgram(argv, data.str(), out);
    log = fx::readText(out);
    dump = fx::readText(dumpPath);
    // A raw wait status, which callers check with WIFEXITED and WEXITSTATUS.
    return status;
}

TEST(HeadlessProgram, QuenmarRunsItsNewGameToItsEndInTheGameThreadBody)
{
    fx::DataFolder data;
    fx::makeGameFolder(data.path(), {.game = fx::kQuenmar});
    fx::writeStartWorld(data, fx::kQuenmar);
    std::string log, dump;
    // A limit of 1000 frames that the game should end before, so no "Run stopped" line may appear.
    const int status = runHeadlessProgram(data, {"--frames", "1000"}, log, dump);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    EXPECT_NE(log.find("[MAIN] Quenmar"), std::string::npos) << log;
    EXPECT_NE(log.find("[BGFX] BGFX initialized successfully with renderer: Noop"), std::string::npos) << log;
    EXPECT_NE(log.find("[AL] Audio output: capture"), std::string::npos) << log;
    EXPECT_NE(log.find("[MAIN] Start sequence: new game at floor 0, room 5 (mode 1)"), std::string::npos) << log;
    EXPECT_EQ(log.find("out of range"), std::string::npos) << log;
    EXPECT_EQ(log.find("[FILE] Error"), std::string::npos) << log;
    EXPECT_EQ(log.find("Run stopped"), std::string::npos) << "ended by itself";
    const long lines = std::count(dump.begin(), dump.end(), '\n');
    ASSERT_GE(lines, 120);
    // The game-ended line must give exactly the dump's line count.
    EXPECT_NE(log.find("[HEADLESS] Game ended (result 0) after " + std::to_string(lines) + " frames"),
              std::string::npos)
        << log;
    // Starting one byte before the trailing newline, rfind finds the newline that ends the
    // second-to-last line. With a single line it gives npos, and npos + 1 wraps to 0, which takes
    // the whole dump.
    const std::string last = dump.substr(dump.rfind('\n', dump.size() - 2) + 1);
    // stoi throws on an empty field, so a missing gameTimer fails the test.
    EXPECT_GE(std::stoi(field(last, "gameTimer")), 120) << last;
    EXPECT_EQ(field(last, "floor"), "0");
    EXPECT_EQ(field(last, "room"), "5");
    EXPECT_NE(last.find("{\"slot\":0,\"object\":0,"), std::string::npos) << "the hero plays in room 5: " << last;
}

TEST(HeadlessProgram, TwoRunsOfTheGameThreadBodyOnOneScriptGiveIdenticalDumps)
{
    fx::DataFolder data;
    fx::makeGameFolder(data.path(), {.game = fx::kQuenmar});
    fx::writeStartWorld(data, fx::kQuenmar, "CAMERA_TARGET 0; END");
    // Here the script is read from a file passed with --input.
    data.write("input.txt", std::string("2 0 0 1\nrepeat 20\n1 0 1 8 300 200 1\n3 0 0 4\nrepeat 20\n"));
    const std::vector<std::string> extra = {"--input", (data.path() / "input.txt").string(), "--frames", "60"};
    std::string logA, dumpA, logB, dumpB;
    runHeadlessProgram(data, extra, logA, dumpA);
    runHeadlessProgram(data, extra, logB, dumpB);
    // Exactly 60 lines: the stop comes at the frame limit.
    EXPECT_EQ(std::count(dumpA.begin(), dumpA.end(), '\n'), 60) << logA;
    EXPECT_TRUE(dumpA == dumpB) << "the dumps differ";
}

TEST(HeadlessProgram, AStoppedGameThatGoesOnIsEndedAsByClosingTheWindow)
{
    fx::DataFolder data;
    fx::makeGameFolder(data.path(), {.game = fx::kQuenmar});
    fx::writeStartWorld(data, fx::kQuenmar, "CAMERA_TARGET 0; END");   // never ends by itself
    std::string log, dump;
    const int status = runHeadlessProgram(data, {"--frames", "30"}, log, dump);
    ASSERT_TRUE(WIFEXITED(status)) << log;
    EXPECT_EQ(WEXITSTATUS(status), 0) << log;
    // The limit asks the game to end, as closing the window would, and the game ends on that same
    // frame 30.
    EXPECT_NE(log.find("[HEADLESS] Run stopped after 30 frames: asking the game to end"), std::string::npos) << log;
    // Quenmar's body returns once its game ended.
    EXPECT_NE(log.find("[HEADLESS] Game ended (result 0) after 30 frames"), std::string::npos) << log;
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 30);
}

}   // namespace
