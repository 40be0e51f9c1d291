#include "scenes/tunnel_scene2.h"

#include "core/song_position.h"
#include "core/trig_tables.h"
#include "fx/fades.h"
#include "image/builtin_images.h"
#include "image/pcx.h"
#include "scenes/polar_tunnel.h"

float tunnel2Time = 0.0f;
float tunnel2Flash = 255.0f;
bool tunnel2FlashFired = false;

namespace {

constexpr int maxCentres = 2;
constexpr int spotSize = 32;
constexpr int flashOrder = 20;
constexpr float flashLevel = 255.0f;

TermSums distanceSum;
TermSums angleSum;
PolarTerms polarTerms;
SpotMask spotMask;
IndexedImage tunnel2Texture;  // 256 x 256, as palette indices

float sinAt(int angle) { return sinTable[angle & trigMask]; }
float cosAt(int angle) { return cosTable[angle & trigMask]; }

// How far centre k (from 0) wanders on either axis.
constexpr int amplitudeX(int k) { return 33 + 11 * k; }
constexpr int amplitudeY(int k) { return 45 + 15 * k; }

// The offset of centre k's polar origin for the angles a1 and a2; the
// factors are at most 1, so it never leaves the amplitudes.
int offsetX(int k, int a1, int a2) { return static_cast<int>(amplitudeX(k) * double{sinAt(a1)} * cosAt(a2)); }
int offsetY(int k, int a1, int a2) { return static_cast<int>(amplitudeY(k) * double{sinAt(a1)} * sinAt(a2)); }

}  // namespace

void loadTunnelScene2()
{
    tunnel2Texture = decodePcxIndices(tunnel2TexturePcx);
    // A pixel's offset from a polar origin is its offset from the frame's
    // centre plus the centre's wandering. 81.48973 is 256 / 3.1415 as a
    // float, not 256 / pi, as the tunnel has always turned.
    polarTerms.build(40 + amplitudeX(maxCentres - 1), 25 + amplitudeY(maxCentres - 1), 81.48973f);
    spotMask.build(spotSize, 16.0, 35.0);
}

void tunnelScene2(FrameBuffer& frame, DepthBuffer&, float ticks)
{
    tunnel2Time = static_cast<float>(tunnel2Time + double{ticks} * 3.0f);
    const int it = static_cast<int>(tunnel2Time);
    // The second centre joins only after order 16; the timeline runs this
    // scene from order 18, so in the show there are always two.
    const int centres = songOrder > 16 ? maxCentres : 1;

    distanceSum.fill(0);
    angleSum.fill(0);
    for (int k = 0; k < centres; ++k) {
        const int a1 = it + 399 + 133 * k;
        const int a2 = 2 * it + 133 + 133 * k;
        // The first centre adds its terms, the second 255 less them.
        const CentreAdds adds = k % 2 == 0 ? CentreAdds{0, 1, 0, 1} : CentreAdds{255, -1, 255, -1};
        addCentreTerms(polarTerms, offsetX(k, a1, a2), offsetY(k, a1, a2), adds, distanceSum, angleSum);
    }
    lookupTunnelTexture(frame, tunnel2Texture, distanceSum, angleSum, it);

    // Half a turn behind a2 the offset is mirrored, which lands the spot's
    // centre on the polar origin.
    for (int k = 0; k < centres; ++k) {
        const int a1 = it + 399 + 133 * k;
        const int a2 = 2 * it - 379 + 133 * k;
        spotMask.stamp(frame, 24 + offsetX(k, a1, a2), 9 + offsetY(k, a1, a2));
    }

    if (!tunnel2FlashFired && songOrder >= flashOrder) {
        tunnel2FlashFired = true;
        tunnel2Flash = flashLevel;
    }
    brightenFrame(frame, static_cast<int>(tunnel2Flash));
    tunnel2Flash = static_cast<float>(tunnel2Flash - double{ticks} * 15.0f);
}
