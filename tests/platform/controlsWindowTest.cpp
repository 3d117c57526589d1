// The controls window's binding edits and part captions.
#include <gtest/gtest.h>

#include <SDL3/SDL_scancode.h>

#include "platform/controlsWindow.h"

namespace {

std::vector<BindingList> defaults()
{
    std::vector<BindingList> b;
    for (int32_t a = 0; a < kActionCount; ++a) b.push_back(getDefaultBindings(a));
    return b;
}

std::string text(const BindingList& list) { return formatBindingList(list); }

TEST(PadParts, CaptionsFollowTheControllerFamily)
{
    const PadElement* parts = padElementTable();
    const struct {
        int32_t part;
        SDL_GamepadType type;
        int32_t language;
        const char* caption;
    } cases[] = {
        {4, SDL_GAMEPAD_TYPE_PS5, 0, "Create"},   {4, SDL_GAMEPAD_TYPE_PS4, 0, "Share"},
        {4, SDL_GAMEPAD_TYPE_PS3, 0, "Share"},    {4, SDL_GAMEPAD_TYPE_XBOXONE, 0, "View"},
        {4, SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO, 0, "-"},
        {6, SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO, 0, "ZR"},
        {6, SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_PAIR, 0, "ZR"},
        {0, SDL_GAMEPAD_TYPE_PS4, 0, "L2"},       {6, SDL_GAMEPAD_TYPE_UNKNOWN, 0, "RT"},
        {11, SDL_GAMEPAD_TYPE_PS5, 2, "Croix"},   {9, SDL_GAMEPAD_TYPE_PS5, 0, "Circle"},
        {11, SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO, 0, "B"}, {11, SDL_GAMEPAD_TYPE_XBOX360, 0, "A"},
        {12, SDL_GAMEPAD_TYPE_PS4, 0, "Options"}, {12, SDL_GAMEPAD_TYPE_STANDARD, 4, "Menü"},
        {1, SDL_GAMEPAD_TYPE_PS4, 0, "L1"},       {7, SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO, 0, "R"},
        {5, SDL_GAMEPAD_TYPE_PS5, 0, "D-pad"},    {3, SDL_GAMEPAD_TYPE_PS5, 0, "Left stick (press)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(padButtonCaption(parts[c.part], c.language, padFamilyOf(c.type), c.type), c.caption)
            << c.part << " type " << c.type;
}

TEST(PadParts, DpadNotUsedThenMoveAgain)
{
    std::vector<BindingList> b = defaults();
    const PadElement& dpad = padElementTable()[5];
    ASSERT_TRUE(isDirectionalElementBound(b, dpad));
    assignPadElement(b, dpad, -1);
    EXPECT_FALSE(isDirectionalElementBound(b, dpad));
    EXPECT_EQ(text(b[0]), "key:Up, key:W, axis:lefty-");
    EXPECT_EQ(text(b[3]), "key:Right, key:D, axis:leftx+");
    assignPadElement(b, dpad, 0);
    EXPECT_TRUE(isDirectionalElementBound(b, dpad));
    EXPECT_EQ(text(b[0]), "key:Up, key:W, axis:lefty-, pad:dpup");
    EXPECT_EQ(text(b[1]), "key:Down, key:S, axis:lefty+, pad:dpdown");
    EXPECT_EQ(text(b[2]), "key:Left, key:A, axis:leftx-, pad:dpleft");
    EXPECT_EQ(text(b[3]), "key:Right, key:D, axis:leftx+, pad:dpright");
}

TEST(PadParts, ChoosingAnActionMovesTheButton)
{
    std::vector<BindingList> b = defaults();
    const PadElement& a = padElementTable()[11];
    EXPECT_EQ(findActionOfBinding(b, a.main), kActionAction);
    assignPadElement(b, a, kActionRun);
    EXPECT_EQ(text(b[kActionAction]), "key:Space");
    EXPECT_EQ(text(b[kActionRun]), "key:Left Shift, pad:leftstick, axis:righttrigger+, pad:a");
    EXPECT_EQ(findActionOfBinding(b, a.main), kActionRun);
    // A button bound twice by hand leaves both lists when chosen again.
    b[kActionCancel].push_back(a.main);
    assignPadElement(b, a, -1);
    EXPECT_EQ(findActionOfBinding(b, a.main), -1);
    EXPECT_EQ(text(b[kActionCancel]), "key:Escape, pad:b");
    // The trigger matches on its direction too.
    EXPECT_EQ(findActionOfBinding(b, Binding{2, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, false}), -1);
    EXPECT_EQ(findActionOfBinding(b, Binding{2, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, true}), kActionRun);
}

TEST(PadParts, FunctionRowsAndFamilies)
{
    const int32_t rows[] = {72, 73, 74, 75, 108, 109, 110, 79, 80, 111};
    for (int32_t a = 0; a < kActionCount; ++a) EXPECT_EQ(padFunctionRow(a), rows[a]);
    EXPECT_EQ(padFunctionRow(-1), 106);
    EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_PS3), 1);
    EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_PS5), 1);
    EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO), 2);
    EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_JOYCON_PAIR), 2);
    EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_XBOXONE), 0);
    EXPECT_EQ(padFamilyOf(SDL_GAMEPAD_TYPE_UNKNOWN), 0);
}

TEST(PadParts, KeyNamesComeFromSdl)
{
    EXPECT_EQ(describeBinding(Binding{0, SDL_SCANCODE_SPACE, true}), "Space");
    EXPECT_EQ(describeBinding(Binding{0, SDL_SCANCODE_LSHIFT, true}), "Left Shift");
    EXPECT_EQ(describeBinding(Binding{0, 0, true}), "?");
}

}   // namespace
