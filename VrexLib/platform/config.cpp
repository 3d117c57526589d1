#include "platform/config.h"

GameConfig gameConfig;
