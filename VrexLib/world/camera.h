#pragma once
// Putting a camera on screen: background and palette, masks, projection, and
// the camera helpers of the close-up screens. Game thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

struct CameraAxis {
    int32_t angle = 0;    // 10-bit
    int32_t sine = 0;
    int32_t cosine = 0;
    uint8_t active = 0;   // 0: the angle is 0 and the renderer skips the axis
};
struct CameraAngles {
    CameraAxis alpha, beta, gamma;
};
struct CameraPosition {
    int32_t x = 0, y = 0, z = 0;   // world units, from the current room's origin
};
struct Projection {
    int32_t centreX = 160, centreY = 100;
    int32_t depthOffset = 0;
    int32_t scaleX = 0, scaleY = 0;
};

extern CameraAngles cameraAngles;
extern CameraPosition cameraPosition;
extern Projection projection;
extern uint8_t backgroundChanged;   // 1: a new background is in Aux
extern int32_t drawSceneMode;       // 2 redraw everything, 1 new camera, 0 normal

// One mask of a later-game camera view: its box and 320x200 pixels (255
// where the mask covers the background).
struct MaskPicture {
    uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint16_t extra = 1;
    uint16_t lineCount = 1;
    std::vector<uint8_t> pixels;   // 64,000
};
extern std::vector<std::vector<MaskPicture>> cameraMasks;   // per view of the current camera
extern char* maskPakEntry;   // mask archive entry of the current camera (malloc)
constexpr size_t kMaxMasksPerCamera = 256;   // all views together

// Sines and cosines set by setRotationAngles (world/actors.h) for rotatePoint.
struct RotationAngles {
    int32_t sinAlpha = 0, cosAlpha = 0;
    int32_t sinBeta = 0, cosBeta = 0;
    int32_t sinGamma = 0, cosGamma = 0;
    bool set = false;
};
extern RotationAngles rotationAngles;

void setupCamera();
void loadCameraBackground(int32_t camera);
void loadCameraMasks(int32_t camera);
void loadCameraMasksFirstGame();
int32_t isMaskPixelSet(int32_t view, int32_t mask, int32_t x, int32_t y);
void setCameraAngles(int32_t alpha, int32_t beta, int32_t gamma);
void setCameraPosition(int32_t x, int32_t y, int32_t z);
void setProjection(int32_t centreX, int32_t centreY, int32_t depthOffset, int32_t scaleX, int32_t scaleY);
void placeCameraAroundTarget(int32_t x, int32_t y, int32_t z, int32_t alpha, int32_t beta, int32_t gamma,
                             int32_t distance);
void rotatePoint(int32_t x, int32_t y, int32_t z, int32_t& outX, int32_t& outY, int32_t& outZ);
// Starts the read-back of the scene snapshot; the frame number at which the
// pixels are there, or 0xFFFF.
uint32_t captureSnapshot();
