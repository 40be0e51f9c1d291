#include "scenes/polar_tunnel.h"

#include <algorithm>
#include <cmath>

namespace {

int distanceTerm(int x, int y)
{
    // At the origin the quotient is infinite; the term is 0 there.
    if (x == 0 && y == 0)
        return 0;
    return static_cast<int>(1500.0 / std::sqrt(static_cast<double>(x * x + y * y)));
}

int angleTerm(int x, int y, float angleScale)
{
    // atan2(0, 0) is 0, and the negative x axis gives +pi (y is +0).
    return static_cast<int>(std::atan2(static_cast<double>(y), static_cast<double>(x)) * angleScale);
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
            const int i = indexOf(x, y);
            distance[i] = static_cast<std::int16_t>(distanceTerm(x, y));
            angle[i] = static_cast<std::int16_t>(angleTerm(x, y, angleScale));
        }
}

void addCentreTerms(const PolarTerms& terms, int ox, int oy, const CentreAdds& adds,
                    TermSums& distanceSum, TermSums& angleSum)
{
    for (int r = 0; r < frameRows; ++r) {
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
    for (int i = -half; i < half; ++i)
        for (int k = -half; k < half; ++k) {
            const double reach = radius - std::sqrt(static_cast<double>(i * i + k * k));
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
            const std::int32_t newB = b > blue[index] ? b - blue[index] : 0;
            const std::int32_t newG = g > green[index] ? g - green[index] : 0;
            const std::int32_t newR = r > red[index] ? r - red[index] : 0;
            frame[y * frameColumns + x] = static_cast<std::uint32_t>(newB | newG | newR);
        }
    }
}
