/*
 * Paints a tunnel by texture lookup instead of geometry: several wandering centres each add a
 * distance and an angle term to two per-pixel sums, and half of each sum picks the texture column
 * and row. The square roots and arctangents behind the terms are tabulated by buildTunnelTables,
 * which has to run before drawTunnel. Each frame clears the sums, adds the centres and overwrites
 * the pixels; spots, pictures and flash come after that, since the lookup would erase anything
 * drawn earlier.
 */
#include "scenes/polar_tunnel.h"

#include <algorithm>
#include <cmath>

#include "core/song_position.h"
#include "core/trig_tables.h"
#include "fx/blit.h"
#include "fx/fades.h"

namespace {

int distanceTerm(int x, int y)
{
    // At the origin the quotient is infinite; the term is 0 there.
    if (x == 0 && y == 0)
        return 0;
    return static_cast<int>(1500.0 / std::sqrt(static_cast<double>(x * x + y * y)));
}

// Across the negative x axis the result jumps by about 2 * pi * angleScale. The lookup halves that
// and wraps at 256, so the seam stays hidden only where pi * angleScale is close to a multiple of
// 256.
int angleTerm(int x, int y, float angleScale)
{
    // atan2(0, 0) is 0, and the negative x axis gives +pi (y is +0).
    return static_cast<int>(std::atan2(static_cast<double>(y), static_cast<double>(x)) * angleScale);
}

float sinAt(int angle) { return sinTable[angle & trigMask]; }
float cosAt(int angle) { return cosTable[angle & trigMask]; }

struct Offset {
    int x;
    int y;
};

// The offset of centre k's polar origin for the angles a1 and a2; the
// factors are at most 1, so it never leaves the amplitudes.
Offset centreOffset(const TunnelRecipe& recipe, int k, int a1, int a2)
{
    const int ampX = recipe.ampX + recipe.ampXStep * k;
    const int ampY = recipe.ampY + recipe.ampYStep * k;
    const float xFactor = recipe.cosineX ? cosAt(a1 + 306) : sinAt(a1);
    return {static_cast<int>(ampX * double{xFactor} * cosAt(a2)),
            static_cast<int>(ampY * double{sinAt(a1)} * sinAt(a2))};
}

CentreAdds centreAdds(TunnelAdds adds, int it)
{
    switch (adds) {
    case TunnelAdds::inverse:
        return {255, -1, 255, -1};
    case TunnelAdds::plain:
        return {0, 1, 0, 1};
    case TunnelAdds::clocked:
        break;
    }
    // Each clocked centre speeds the column scroll by half of it and slows the row scroll by as
    // much: two of them turn the lookup's it and it into 2 * it and 0.
    return {it, 1, -it, 1};
}

}  // namespace

void PolarTerms::build(int newReachX, int newReachY, float angleScale)
{
    reachX = newReachX;
    reachY = newReachY;
    width = 2 * reachX;
    const int count = width * 2 * reachY;
    distance = std::make_unique<std::int16_t[]>(count);
    angle = std::make_unique<std::int16_t[]>(count);
    for (int y = -reachY; y < reachY; ++y)
        for (int x = -reachX; x < reachX; ++x) {
            // indexOf reads reachX, reachY and width, so all three are set before the loops; the
            // corner (-reachX, -reachY) is entry 0.
            const int i = indexOf(x, y);
            distance[i] = static_cast<std::int16_t>(distanceTerm(x, y));
            angle[i] = static_cast<std::int16_t>(angleTerm(x, y, angleScale));
        }
}

void addCentreTerms(const PolarTerms& terms, int ox, int oy, const CentreAdds& adds,
                    TermSums& distanceSum, TermSums& angleSum)
{
    for (int r = 0; r < frameRows; ++r) {
        // Nothing is bounds-checked here: ox must stay within reachX - 40 and oy within reachY -
        // 25 either way, or the row runs into a neighbouring one or off the table.
        const int first = terms.indexOf(-40 + ox, r - 25 + oy);
        const std::int16_t* d = terms.distanceData() + first;
        const std::int16_t* g = terms.angleData() + first;
        std::int32_t* a = distanceSum.data() + r * frameColumns;
        std::int32_t* b = angleSum.data() + r * frameColumns;
        for (int c = 0; c < frameColumns; ++c) {
            a[c] += adds.distanceBase + adds.distanceSign * d[c];
            b[c] += adds.angleBase + adds.angleSign * g[c];
        }
    }
}

void lookupTunnelTexture(FrameBuffer& frame, const IndexedImage& texture, const TermSums& distanceSum,
                         const TermSums& angleSum, int it)
{
    // The halving is an arithmetic shift: negative sums round toward minus
    // infinity (-3 becomes -2), which is what keeps the streams seamless
    // across the lines where the sums change sign.
    for (int i = 0; i < framePixels; ++i) {
        const int row = ((angleSum[i] >> 1) + it) & 255;
        const int column = ((distanceSum[i] >> 1) + it) & 255;
        frame[i] = texture.colour(static_cast<std::size_t>(row * 256 + column));
    }
}

void SpotMask::build(int size, double radius, double scale)
{
    side = size;
    blue = std::make_unique<std::int32_t[]>(side * side);
    green = std::make_unique<std::int32_t[]>(side * side);
    red = std::make_unique<std::int32_t[]>(side * side);
    const int half = side / 2;
    // An odd size leaves the last row and column at the 0 they were allocated with, so they darken
    // nothing.
    for (int i = -half; i < half; ++i)
        for (int k = -half; k < half; ++k) {
            const double reach = radius - std::sqrt(static_cast<double>(i * i + k * k));
            // Beyond the radius reach is negative and clamps to 0. With radius 20 and scale 10, an
            // entry at distance 5 holds 150, and those within the innermost pixels stop at 255.
            const int amount = std::clamp(static_cast<int>(reach * scale), 0, 255);
            const int index = (i + half) * side + k + half;
            blue[index] = amount << 16;
            green[index] = amount << 8;
            red[index] = amount;
        }
}

void SpotMask::stamp(FrameBuffer& frame, int left, int top) const
{
    for (int row = 0; row < side; ++row) {
        const int y = top + row;
        if (y < 0 || y >= frameRows)
            continue;
        for (int column = 0; column < side; ++column) {
            const int x = left + column;
            if (x < 0 || x >= frameColumns)
                continue;
            const int index = row * side + column;
            const std::uint32_t pixel = frame[y * frameColumns + x];
            const std::int32_t b = static_cast<std::int32_t>(pixel & 0xFF0000);
            const std::int32_t g = static_cast<std::int32_t>(pixel & 0x00FF00);
            const std::int32_t r = static_cast<std::int32_t>(pixel & 0x0000FF);
            // Each channel stops at 0 by itself, so no borrow spills into the channel below: blue
            // 0x300000 under an amount of 0x500000 becomes 0, not a wrapped value.
            const std::int32_t newB = b > blue[index] ? b - blue[index] : 0;
            const std::int32_t newG = g > green[index] ? g - green[index] : 0;
            const std::int32_t newR = r > red[index] ? r - red[index] : 0;
            frame[y * frameColumns + x] = static_cast<std::uint32_t>(newB | newG | newR);
        }
    }
}

void buildTunnelTables(const TunnelRecipe& recipe, TunnelTables& tables)
{
    // A pixel's offset from a polar origin is its offset from the frame's
    // centre plus the centre's wandering, widest for the last centre.
    const int last = std::max(recipe.centresUpTo16, recipe.centresAbove16) - 1;
    // The half-open ranges fit exactly: with a widest wander of 20 across, reachX is 60 and the
    // pixels' offsets run from -60 to 59. Raising an amplitude after this call would read outside
    // the table.
    tables.polarTerms.build(40 + recipe.ampX + recipe.ampXStep * last, 25 + recipe.ampY + recipe.ampYStep * last,
                            recipe.angleScale);
    tables.spotMask.build(recipe.spotSize, recipe.spotRadius, recipe.spotScale);
}

void drawTunnel(const TunnelRecipe& recipe, TunnelTables& tables, TunnelClock clock, FrameBuffer& frame,
                float ticks)
{
    // The clock is passed by value but holds references, so this advances the scene's own globals.
    clock.time = static_cast<float>(clock.time + double{ticks} * recipe.timeStep);
    const int it = static_cast<int>(clock.time);
    const int centres = songOrder > 16 ? recipe.centresAbove16 : recipe.centresUpTo16;

    tables.distanceSum.fill(0);
    tables.angleSum.fill(0);
    for (int k = 0; k < centres; ++k) {
        const int a1 = it + recipe.firstAngleStart + 133 * k;
        const Offset offset = centreOffset(recipe, k, a1, 2 * it + 133 + 133 * k);
        const CentreAdds adds = centreAdds(k % 2 == 0 ? recipe.oddAdds : recipe.evenAdds, it);
        addCentreTerms(tables.polarTerms, offset.x, offset.y, adds, tables.distanceSum, tables.angleSum);
    }
    lookupTunnelTexture(frame, tables.texture, tables.distanceSum, tables.angleSum, it);

    // Half a turn behind a2 the offset is mirrored, which lands the spot's
    // centre on the polar origin.
    for (int k = 0; k < centres; ++k) {
        const int a1 = it + recipe.firstAngleStart + 133 * k;
        // -379 is 133 - 512, and half a turn negates both the sine and the cosine of a2. An offset
        // of (12, -5) above becomes (-12, 5) here, matching a polar origin at column 28, row 30.
        // Both loops must keep the same a1.
        const Offset offset = centreOffset(recipe, k, a1, 2 * it - 379 + 133 * k);
        tables.spotMask.stamp(frame, recipe.spotLeft + offset.x, recipe.spotTop + offset.y);
    }

    if (recipe.overlays) {
        const float strength = static_cast<float>(std::fabs(std::sin(clock.time * double{0.01f})));
        blitSub(tables.subSprite.data(), frame.data(), 80, 50, 80, 50, 40, 25, strength);
        blitAdd(tables.addSprite.data(), frame.data(), 80, 50, 80, 50, 40, 25, strength);
    }

    // The test is >= so that a tunnel first drawn after flashOrder still flashes. The level is set
    // before brightening and lowered after it, so the firing frame gets the full flashLevel.
    if (!clock.flashFired && songOrder >= recipe.flashOrder) {
        clock.flashFired = true;
        clock.flash = recipe.flashLevel;
    }
    brightenFrame(frame, static_cast<int>(clock.flash));
    clock.flash = static_cast<float>(clock.flash - double{ticks} * 15.0f);
}
