/*
 * Scans the arguments from index 1; "--game" and "--lang" take the next argument and skip past it,
 * so "--lang --game x" makes "--game" the language.
 */
#include "data/launchOptions.h"

#include <cstring>

LaunchOptions readLaunchOptions(int argc, char** argv)
{
    LaunchOptions options;
    int i = 1;
    while (i + 1 < argc) {
        const char* current = argv[i];
        const char* next = argv[i + 1];
        if (current && next && std::strcmp(current, "--game") == 0) {
            options.game = next;
            i += 2;
        } else if (current && next && std::strcmp(current, "--lang") == 0) {
            options.language = next;
            i += 2;
        } else {
            ++i;
        }
    }
    return options;
}
