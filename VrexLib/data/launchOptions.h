#pragma once
// The one reading of the launch options "--game" and "--lang", shared by the
// data-folder choice and the language choice.
#include <string>

struct LaunchOptions {
    std::string game;       // as given; "" when absent
    std::string language;   // as given; "" when absent
};

// Pairs from argument 1, a later option replacing an earlier one; the last
// argument is never read as an option name.
LaunchOptions readLaunchOptions(int argc, char** argv);
