#pragma once
// Languages, texts and the launch options "--game" and "--lang".

void parseLaunchOptions(int argc, char** argv);
void applyLaunchOptions();
