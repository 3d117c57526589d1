#pragma once
// The 2D screen kit of the game screens: the clip rectangle, the framed box
// every menu stands in (tiles in the first game and Vethra, frame sprites in
// the second game and Quenmar, rectangles in the third) and the sprite blits.
// Everything draws into screenBuffer (boxes clear uiLayer); game thread only.
//
// Sprite set (little-endian): a u16 offset from the set's start per sprite,
// the first offset / 2 being the sprite count; at each offset 4 unused
// bytes, u16 width, u16 height, then width x height palette indexes.
#include <cstdint>

struct ScreenRect {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;   // inclusive
};
extern ScreenRect clipRect;       // (0, 0, 319, 119) at start
extern ScreenRect boxInnerRect;   // inside of the last framed box
extern int32_t textLineHeight;    // line step of menus, lists and books

void setClipRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The game's frame around the box centred on (centreX, centreY), its inside
// cleared; boxInnerRect and clipRect become the inside.
void drawFramedBox(int32_t centreX, int32_t centreY, int32_t width, int32_t height);
// The frame of sprites 0..7 of frameSprites around left..right, top..bottom.
void drawFrameSprites(int32_t left, int32_t top, int32_t right, int32_t bottom);

// Blits of sprite n of a set into screenBuffer at (x, y), nothing when
// (x, y) is off screen, cut at the right and bottom edges. A sprite number
// outside the set, a sprite lying past the set's noted byte count
// (noteEntrySize, render/draw2d.h) or a missing set draws nothing (logged
// once per set and sprite).
void drawSprite(int32_t x, int32_t y, int32_t n, const char* set);              // games 0 to 2
void drawSpriteTransparent(int32_t x, int32_t y, int32_t n, const char* set);   // colour 0 clear
// Sprite n of frameSprites, colours 0 and 11 clear, pixels kept to columns
// 0..min(xLimit, 320) - 1 and rows 0..min(yLimit, 200) - 1.
void drawSpriteClipped(int32_t x, int32_t y, int32_t n, int32_t xLimit, int32_t yLimit);
// The sprite's size; false (0 x 0) for a sprite that would draw nothing.
bool getSpriteSize(int32_t n, const char* set, int32_t& width, int32_t& height);
