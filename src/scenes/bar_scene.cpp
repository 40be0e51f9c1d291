#include "scenes/bar_scene.h"

#include <algorithm>
#include <cmath>

#include "core/frame.h"
#include "core/song_position.h"
#include "core/trig_tables.h"
#include "fx/blit.h"
#include "fx/fades.h"
#include "image/builtin_images.h"
#include "image/pcx.h"

std::array<std::int32_t, barOutlinePoints> profileX;
std::array<std::int32_t, barOutlinePoints> profileY;
std::array<std::int32_t, barOutlinePoints> profileTexU;
std::array<std::int32_t, barOutlinePoints * barTurnSteps> profileDepth;
std::array<std::int32_t, barOutlinePoints * barTurnSteps> profileRow;
std::array<std::int32_t, frameRows * barTurnSteps> barTexColumn;
std::array<std::int32_t, frameRows * barTurnSteps> barCovered;
std::array<std::int32_t, frameRows * barTurnSteps> barShade;

IndexedImage barTexture;  // 1280 x 256: kept as indices, a quarter of the memory
Image barBackdrop;

float barTime = 0.0f;
float barFlash = 255.0f;
bool barFlashFired = false;

namespace {

constexpr int barTextureWidth = 1280;

// The finished frame, kept while the frame is redrawn from it scaled by the
// instrument pulse.
FrameBuffer barFrameCopy;

// While one turning step is built: the depth of the nearest segment found so
// far at each screen row.
std::array<std::int32_t, frameRows> rowNearest;

// An epicycloid with five cusps, 50 to 70 units from the axis. The angle
// steps are floats derived from 3.1415, as the show was tuned on them.
void buildOutline()
{
    for (int i = 0; i < barOutlinePoints; ++i) {
        const double a = static_cast<float>(i * static_cast<double>(0.09817187f));  // rounded to float on purpose
        const double b = i * static_cast<double>(0.5890312f);
        profileX[i] = static_cast<std::int32_t>((6.0 * std::cos(a) - std::cos(b)) * 10.0);
        profileY[i] = static_cast<std::int32_t>((6.0 * std::sin(a) - std::sin(b)) * 10.0);
        profileTexU[i] = 20 * i;
    }
}

// Turns the outline to each step, bobs it up and down twice per turn, and
// projects it with a focal factor of 256 from 800 units away.
void buildProjection()
{
    for (int j = 0; j < barTurnSteps; ++j) {
        const double theta = j * static_cast<double>(0.012271484f);
        const int bob = static_cast<int>(std::sin(j * static_cast<double>(0.024542969f)) * -5.0);
        for (int i = 0; i < barOutlinePoints; ++i) {
            const double x = profileX[i];
            const double y = profileY[i];
            const int u = static_cast<int>(x * std::cos(theta) - y * std::sin(theta));
            int depth = static_cast<int>(x * std::sin(theta) + y * std::cos(theta) - 800.0);
            if (depth == 0)
                depth = 1;
            profileDepth[i * barTurnSteps + j] = depth;
            profileRow[i * barTurnSteps + j] = (u * 256) / depth - bob + 25;
        }
    }
}

// For one turning step, walks every outline segment down the screen rows it
// spans and keeps, per row, the nearest segment: its texture column and a
// grey that darkens segments whose lower end is nearer.
void buildVisibility(int j)
{
    rowNearest.fill(-21478364);
    for (int r = 0; r < frameRows; ++r) {
        barTexColumn[r * barTurnSteps + j] = 0;
        barCovered[r * barTurnSteps + j] = 0;
        barShade[r * barTurnSteps + j] = 0;
    }
    for (int l = 1; l <= barOutlinePoints; ++l) {
        // The last segment closes the outline back to point 0, so its texture
        // column runs from 1260 back down to 0.
        const int p = l - 1;
        const int q = l & (barOutlinePoints - 1);
        const int y0 = profileRow[p * barTurnSteps + j];
        const int y1 = profileRow[q * barTurnSteps + j];
        const int n = y1 - y0;
        if (n <= 0)
            continue;  // runs up the screen or is level: the far side
        const int z0 = profileDepth[p * barTurnSteps + j];
        const int z1 = profileDepth[q * barTurnSteps + j];
        const int col0 = profileTexU[p];
        const int col1 = profileTexU[q];
        const int dz = ((z1 - z0) << 16) / n;
        const int dcol = ((col1 - col0) << 16) / n;
        const int s = std::clamp((z1 - z0) * 32, 0, 255);
        int zacc = z0 << 16;
        int colAcc = col0 << 16;
        for (int row = y0; row < y1; ++row) {
            const int z = zacc >> 16;
            // Strictly nearer only: on equal depth the earlier segment keeps the row.
            if (row >= 0 && row < frameRows && rowNearest[row] < z) {
                rowNearest[row] = z;
                barCovered[row * barTurnSteps + j] = 1;
                barShade[row * barTurnSteps + j] = s | s << 8 | s << 16;
                barTexColumn[row * barTurnSteps + j] = colAcc >> 16;
            }
            // Rows off the screen still step, so clipping never shifts the texture.
            zacc += dz;
            colAcc += dcol;
        }
    }
}

std::uint32_t subtractGrey(std::uint32_t texel, std::uint32_t grey)
{
    std::uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c = static_cast<int>((texel >> shift) & 0xff) - static_cast<int>((grey >> shift) & 0xff);
        result |= static_cast<std::uint32_t>(std::max(c, 0)) << shift;
    }
    return result;
}

}  // namespace

void loadBarScene()
{
    barTexture = decodePcxIndices(barTexturePcx);
    barBackdrop = decodePcx(barBackdropPcx);
    buildOutline();
    buildProjection();
    buildBarVisibility();
}

void buildBarVisibility()
{
    for (int j = 0; j < barTurnSteps; ++j)
        buildVisibility(j);
}

void barScene(FrameBuffer& frame, DepthBuffer&, float ticks)
{
    barTime = static_cast<float>(barTime + ticks * 4.0);
    const int it = static_cast<int>(barTime);

    std::copy_n(barBackdrop.data(), framePixels, frame.begin());

    for (int x = 0; x < frameColumns; ++x) {
        // Each column picks its turning step: a sine twist along the bar whose
        // phase is itself swung by a cosine.
        const int c = 2 * it + 4 * x;
        const int e = 4 * it + 4 * x - static_cast<int>(cosTable[c & trigMask] * -250.0);
        const int d = static_cast<int>(sinTable[e & trigMask] * -100.0);
        const int j = (2 * it - d) & (barTurnSteps - 1);
        const int t = static_cast<int>(x * static_cast<double>(3.2f)) & 255;
        const std::size_t texRow = static_cast<std::size_t>(t) * barTextureWidth;
        for (int r = 0; r < frameRows; ++r) {
            const int k = r * barTurnSteps + j;
            if (barCovered[k] == 1)
                frame[r * frameColumns + x] = subtractGrey(barTexture.colour(texRow + barTexColumn[k]),
                                                           static_cast<std::uint32_t>(barShade[k]));
        }
    }

    // Fires once, at the first frame from order 14; the level starts at 255, so
    // the scene's first frame is white as well.
    if (!barFlashFired && songOrder >= 14) {
        barFlashFired = true;
        barFlash = 255.0f;
    }
    brightenFrame(frame, static_cast<int>(barFlash));
    barFlash = static_cast<float>(barFlash - ticks * 15.0);

    // Instrument 8 multiplies every channel by 1 + 3 * pulseB, saturating.
    const float pulse = pulseB.load(std::memory_order_relaxed);
    barFrameCopy = frame;
    frame.fill(0);
    blitAdd(barFrameCopy.data(), frame.data(), frameColumns, frameRows, frameColumns, frameRows, 40, 25,
            static_cast<float>(pulse * 3.0 + 1.0));
    const float decayed = static_cast<float>(pulse - ticks * static_cast<double>(0.4f));
    pulseB.store(decayed < 0.0f ? 0.0f : decayed, std::memory_order_relaxed);
}
