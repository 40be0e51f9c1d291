#include "scenes/finale_scene.h"

#include <cmath>

#include "core/song_position.h"
#include "core/trig_tables.h"
#include "fx/blit.h"
#include "fx/fades.h"
#include "fx/rotozoom.h"
#include "image/builtin_images.h"
#include "image/pcx.h"

std::array<float, finaleSteps> finaleZoom;
std::array<float, finaleSteps> finaleSine;

float finaleTime = 0.0f;
float finaleLevel = 0.0f;
float finaleSpriteRow = 100.0f;

namespace {

constexpr int finaleLayers = 4;
constexpr int lateOrder = 22;  // from here the late picture replaces the scrolling pair

Image finaleTextureA;   // 256x256, layers 0 and 2
Image finaleTextureB;   // 256x256, layers 1 and 3
Image finaleAddSprite;  // 78x84, scrolling, before order 22
Image finaleSubSprite;  // 78x84
Image finaleLateAdd;    // 80x50, from order 22
Image finaleLateSub;    // 80x50

}  // namespace

void loadFinaleScene()
{
    // The first texture is the opening's picture, decoded a second time.
    finaleTextureA = decodePcx(openingTexturePcx);
    finaleTextureB = decodePcx(finaleTextureBPcx);
    finaleAddSprite = decodePcx(finaleAddSpritePcx);
    finaleSubSprite = decodePcx(finaleSubSpritePcx);
    finaleLateAdd = decodePcx(finaleLateAddPcx);
    finaleLateSub = decodePcx(finaleLateSubPcx);
    for (int i = 0; i < finaleSteps; ++i) {
        finaleZoom[i] = static_cast<float>(2.0f - i * static_cast<double>(0.002f));
        // 0.0031415 is a thousandth of 3.1415: the hump never quite closes.
        finaleSine[i] = static_cast<float>(std::sin(i * static_cast<double>(0.0031415f)));
    }
}

void finaleScene(FrameBuffer& frame, DepthBuffer&, float ticks)
{
    finaleTime = finaleTime + ticks;
    // Darken by the level before this frame's rise: the first frame keeps what
    // the scene before left, and once at 255 every frame starts from black.
    darkenFrame(frame, static_cast<int>(finaleLevel));
    finaleLevel = static_cast<float>(finaleLevel + ticks * 7.0);
    if (finaleLevel > 255.0f)
        finaleLevel = 255.0f;

    // The four layers are 200 flight steps apart and advance 5 steps per step of c.
    const int c = static_cast<int>(finaleTime * 3.0);
    for (int k = 0; k < finaleLayers; ++k) {
        const int phase = ((5 * (40 * k + c)) % finaleSteps + finaleSteps) % finaleSteps;
        const Image& texture = (k & 1) == 0 ? finaleTextureA : finaleTextureB;
        const int angle = (333 * k + c) & trigMask;
        const float intensity =
            static_cast<float>(finaleLevel * static_cast<double>(0.003921569f) * finaleSine[phase] * 0.2f);
        rotozoom(texture.data(), 256, 256, angle, finaleZoom[phase], intensity, frame);
    }

    if (songOrder < lateOrder) {
        const int row = static_cast<int>(finaleSpriteRow);
        blitSub(finaleSubSprite.data(), frame.data(), 78, 84, 78, 84, 40, row, 1.0f);
        blitAdd(finaleAddSprite.data(), frame.data(), 78, 84, 78, 84, 40, row, 1.0f);
        finaleSpriteRow = static_cast<float>(finaleSpriteRow - ticks * 0.5);
    } else {
        const double s = std::fabs(std::sin(finaleTime * static_cast<double>(0.05f)));
        blitSub(finaleLateSub.data(), frame.data(), 80, 50, 80, 50, 40, 25, static_cast<float>(s * 0.5));
        blitAdd(finaleLateAdd.data(), frame.data(), 80, 50, 80, 50, 40, 25, static_cast<float>(s));
    }
}
