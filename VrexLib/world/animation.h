#pragma once
// Keyframe animation of actors. Game thread only.
#include <cstdint>

struct Anim;
struct Body;

// Poses the body at keyframe frame of the animation; 1 when it was posed.
int32_t setAnimKeyframe(int32_t frame, Anim& anim, Body& body);
