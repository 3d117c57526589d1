// kesto_headless --data D --input S --dump O --frames N
// Runs a game without window or GPU on scripted input; writes one JSON line
// per frame to O. Exits with the game's result.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "headless.h"

int main(int argc, char** argv)
{
    HeadlessRun run;
    const char* input = nullptr;
    const char* dump = nullptr;
    std::vector<char*> gameArgs{argv[0]};
    for (int i = 1; i < argc; i++) {
        const bool hasValue = i + 1 < argc;
        if (!strcmp(argv[i], "--input") && hasValue)
            input = argv[++i];
        else if (!strcmp(argv[i], "--dump") && hasValue)
            dump = argv[++i];
        else if (!strcmp(argv[i], "--frames") && hasValue)
            run.maxFrames = atoi(argv[++i]);
        else
            gameArgs.push_back(argv[i]);   // --data and the engine's own switches
    }
    if (input) {
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            fprintf(stderr, "kesto_headless: cannot read %s\n", input);
            return 2;
        }
        std::ostringstream text;
        text << in.rdbuf();
        run.script = parseHeadlessScript(text.str());
    }
    if (dump) {
        run.dump = fopen(dump, "wb");
        if (!run.dump) {
            fprintf(stderr, "kesto_headless: cannot write %s\n", dump);
            return 2;
        }
    }
    const int32_t result = runHeadlessGame(run, static_cast<int>(gameArgs.size()), gameArgs.data());
    removeHeadless();
    if (run.dump)
        fclose(run.dump);
    printf("[HEADLESS] Game ended (result %d) after %d frames\n", result, headlessFramesRun());
    fflush(stdout);
    return result;
}
