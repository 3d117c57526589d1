#pragma once
// The layer under the name the engine's code may include it by.
#include "gfx/bgfx.h"
