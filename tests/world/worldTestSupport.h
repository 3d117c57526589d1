#pragma once
// Common set-up of the world tests: a data folder the game files are read
// from, a chosen game with its defines table, work buffers and clean state.
#include <gtest/gtest.h>

#include <cstdlib>

#include "data/detect.h"
#include "data/engineData.h"
#include "data/gameFile.h"
#include "data/hqr.h"
#include "fixtures/world.h"
#include "render/masks.h"
#include "render/services.h"
#include "world/actors.h"
#include "world/camera.h"
#include "world/floor.h"
#include "world/room.h"
#include "world/screens.h"
#include "world/world.h"

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dataFolderPath = data.str() + "/";
        if (!Aux)
            Aux = static_cast<uint8_t*>(calloc(kAuxBufferBytes, 1));
        if (!Aux2)
            Aux2 = static_cast<uint8_t*>(calloc(kAuxBufferBytes, 1));
        selectGame(0);
        recordMasksForTests = true;   // the camera tests read the built masks
        recordFloorAnimsForTests = true;
        screensLogOnly = true;        // the screens' own tests turn them on
    }
    void TearDown() override
    {
        dataFolderPath.clear();
        recordMasksForTests = false;
        recordFloorAnimsForTests = false;
    }

    void selectGame(int id)
    {
        gameId = id;
        const GameInfo* info = gameInfoOf(id);
        CVars.assign(static_cast<size_t>(info->cvarSlots), 0);
        knownCVarTable = info->cvarTable;
        for (Actor& a : actorTable)
            a = Actor{};
        cameraTarget = cameraTargetActor = -1;
        currentCamera = -1;
        currentRoom = 0;
        clearRenderRecords();
    }

    // A floor in block form, loaded and entered at room.
    void enterFloor(const fx::FloorSpec& spec, int32_t room = 0, fx::FloorForm form = fx::FloorForm::blocks)
    {
        fx::writeFloor(data, 0, spec, form);
        loadFloor(0);
        ChangeSalle(room);
    }

    fx::DataFolder data;
};
