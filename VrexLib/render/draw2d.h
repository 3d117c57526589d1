#pragma once
// The buffers of the 2D drawing's rectangle copies (320x200 8-bit each).
#include <cstdint>

extern uint8_t* copySource;
extern uint8_t* copyTarget;
void setScreenBuffers(uint8_t* source, uint8_t* target);
