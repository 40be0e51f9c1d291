#include "scenes/tunnel_scene.h"

#include <cmath>

#include "core/song_position.h"
#include "core/trig_tables.h"
#include "fx/blit.h"
#include "fx/fades.h"
#include "image/builtin_images.h"
#include "image/pcx.h"
#include "scenes/polar_tunnel.h"

float tunnelTime = 0.0f;
float tunnelFlash = 255.0f;
bool tunnelFlashFired = false;

namespace {

constexpr int centres = 4;
constexpr int spotSize = 8;
constexpr int flashOrder = 7;
constexpr float flashLevel = 128.0f;

TermSums distanceSum;
TermSums angleSum;
PolarTerms polarTerms;
SpotMask spotMask;
IndexedImage tunnelTexture;  // 256 x 256, as palette indices
Image tunnelAddSprite;  // 80 x 50
Image tunnelSubSprite;  // 80 x 50

float sinAt(int angle) { return sinTable[angle & trigMask]; }
float cosAt(int angle) { return cosTable[angle & trigMask]; }

// How far centre k (from 0) wanders on either axis.
constexpr int amplitudeX(int k) { return 45 + 15 * k; }
constexpr int amplitudeY(int k) { return 30 + 10 * k; }

// The offset of centre k's polar origin for the angles a1 and a2; the
// factors are at most 1, so it never leaves the amplitudes.
int offsetX(int k, int a1, int a2) { return static_cast<int>(amplitudeX(k) * double{cosAt(a1 + 306)} * cosAt(a2)); }
int offsetY(int k, int a1, int a2) { return static_cast<int>(amplitudeY(k) * double{sinAt(a1)} * sinAt(a2)); }

}  // namespace

void loadTunnelScene()
{
    // A pixel's offset from a polar origin is its offset from the frame's
    // centre plus the centre's wandering. 162.97946 is 512 / 3.1415 as a
    // float, not 512 / pi, as the tunnel has always turned.
    polarTerms.build(40 + amplitudeX(centres - 1), 25 + amplitudeY(centres - 1), 162.97946f);
    spotMask.build(spotSize, 4.0, 80.0);
    tunnelTexture = decodePcxIndices(tunnelTexturePcx);
    tunnelAddSprite = decodePcx(tunnelAddSpritePcx);
    tunnelSubSprite = decodePcx(tunnelSubSpritePcx);
}

void tunnelScene(FrameBuffer& frame, DepthBuffer&, float ticks)
{
    tunnelTime = static_cast<float>(tunnelTime + double{ticks} * 5.0f);
    const int it = static_cast<int>(tunnelTime);

    distanceSum.fill(0);
    angleSum.fill(0);
    for (int k = 0; k < centres; ++k) {
        const int a1 = it - 226 + 133 * k;
        const int a2 = 2 * it + 133 + 133 * k;
        // The first and third centres add 255 less their terms, the second
        // and fourth their terms moved by the clock.
        const CentreAdds adds = k % 2 == 0 ? CentreAdds{255, -1, 255, -1} : CentreAdds{it, 1, -it, 1};
        addCentreTerms(polarTerms, offsetX(k, a1, a2), offsetY(k, a1, a2), adds, distanceSum, angleSum);
    }
    lookupTunnelTexture(frame, tunnelTexture, distanceSum, angleSum, it);

    // Half a turn behind a2 the offset is mirrored, which lands the spot's
    // centre on the polar origin.
    for (int k = 0; k < centres; ++k) {
        const int a1 = it - 226 + 133 * k;
        const int a2 = 2 * it - 379 + 133 * k;
        spotMask.stamp(frame, 36 + offsetX(k, a1, a2), 21 + offsetY(k, a1, a2));
    }

    const float strength = static_cast<float>(std::fabs(std::sin(tunnelTime * double{0.01f})));
    blitSub(tunnelSubSprite.data(), frame.data(), 80, 50, 80, 50, 40, 25, strength);
    blitAdd(tunnelAddSprite.data(), frame.data(), 80, 50, 80, 50, 40, 25, strength);

    if (!tunnelFlashFired && songOrder >= flashOrder) {
        tunnelFlashFired = true;
        tunnelFlash = flashLevel;
    }
    brightenFrame(frame, static_cast<int>(tunnelFlash));
    tunnelFlash = static_cast<float>(tunnelFlash - double{ticks} * 15.0f);
}
