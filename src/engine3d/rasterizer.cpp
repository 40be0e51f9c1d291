// All drawing into the frame and depth buffers happens in this file; the rest
// of the engine only knows about coordinates.
#include "engine3d/rasterizer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace {

// Every value is walked in 16.16 fixed point. Where a triangle's columns,
// rows, depths and texel coordinates all lie within -16384..16383, every
// value, difference and step of its walk fits 32 bits, as in every triangle
// of the show; any other triangle is walked in 64 bits. Both give the same
// pixels wherever 32 bits would have held.
constexpr int narrowLowest = -16384;
constexpr int narrowHighest = 16383;

bool narrow(std::initializer_list<int> values)
{
    const auto [lowest, highest] = std::minmax(values);
    return lowest >= narrowLowest && highest <= narrowHighest;
}

// A 16.16 depth as the DepthBuffer holds it. A 64-bit walk can reach past
// its range: nearer than its largest value wins as that, and farther than
// its smallest, the value of a cleared buffer, is never drawn.
template <typename Fixed>
std::int32_t storedDepth(Fixed z)
{
    if constexpr (sizeof(Fixed) == sizeof(std::int32_t)) {
        return z;
    } else {
        return static_cast<std::int32_t>(std::clamp<Fixed>(z, INT32_MIN, INT32_MAX));
    }
}

struct TexturedCorner {
    int x, y, z, u, v;
};

struct FlatCorner {
    int x, y, z;
};

// Per-row change of each walked attribute along one edge, in 16.16. An edge
// within one row has no slope.
template <typename Fixed>
struct TexturedSlopes {
    Fixed column, depth, u, v;
};

template <typename Fixed>
struct FlatSlopes {
    Fixed column, depth;
};

template <typename Fixed>
Fixed slope(int from, int to, Fixed rows)
{
    return rows == 0 ? 0 : (Fixed{to} - Fixed{from}) * 65536 / rows;
}

template <typename Fixed>
TexturedSlopes<Fixed> edgeSlopes(const TexturedCorner& from, const TexturedCorner& to)
{
    const Fixed rows = Fixed{to.y} - Fixed{from.y};
    return {slope(from.x, to.x, rows), slope(from.z, to.z, rows), slope(from.u, to.u, rows),
            slope(from.v, to.v, rows)};
}

template <typename Fixed>
FlatSlopes<Fixed> edgeSlopes(const FlatCorner& from, const FlatCorner& to)
{
    const Fixed rows = Fixed{to.y} - Fixed{from.y};
    return {slope(from.x, to.x, rows), slope(from.z, to.z, rows)};
}

// One end of the current row, in 16.16, walking down an edge. Stepping n
// rows at once is n single steps: the walk stays between the edge's ends, so
// neither overflows.
template <typename Fixed>
struct TexturedWalker {
    using Slopes = TexturedSlopes<Fixed>;
    Fixed column, depth, u, v;

    explicit TexturedWalker(const TexturedCorner& corner)
        : column(Fixed{corner.x} * 65536), depth(Fixed{corner.z} * 65536), u(Fixed{corner.u} * 65536),
          v(Fixed{corner.v} * 65536)
    {
    }

    void step(const Slopes& slopes, Fixed rows = 1)
    {
        column += slopes.column * rows;
        depth += slopes.depth * rows;
        u += slopes.u * rows;
        v += slopes.v * rows;
    }
};

template <typename Fixed>
struct FlatWalker {
    using Slopes = FlatSlopes<Fixed>;
    Fixed column, depth;

    explicit FlatWalker(const FlatCorner& corner)
        : column(Fixed{corner.x} * 65536), depth(Fixed{corner.z} * 65536)
    {
    }

    void step(const Slopes& slopes, Fixed rows = 1)
    {
        column += slopes.column * rows;
        depth += slopes.depth * rows;
    }
};

// Sorts three corners by row. The comparisons are strict, so corners on one
// row keep their order.
template <typename Corner>
void sortByRow(Corner& c0, Corner& c1, Corner& c2)
{
    if (c1.y < c0.y) {
        std::swap(c0, c1);
    }
    if (c2.y < c0.y) {
        std::swap(c0, c2);
    }
    if (c2.y < c1.y) {
        std::swap(c1, c2);
    }
}

// Walks rows c0.y up to (not including) c2.y, clipped to the frame: the upper
// half between the edges 0-1 and 0-2, the lower half between 1-2 and 0-2.
// drawRow(left, right, rowOffset) gets the two walkers of each visible row.
// The rows above the frame are stepped over at once.
template <typename Walker, typename Corner, typename DrawRow>
void walkTriangle(const Corner& c0, const Corner& c1, const Corner& c2, DrawRow drawRow)
{
    using Fixed = decltype(Walker::column);
    using Slopes = typename Walker::Slopes;
    const Slopes upperSlopes = edgeSlopes<Fixed>(c0, c1);
    const Slopes lowerSlopes = edgeSlopes<Fixed>(c1, c2);
    const Slopes longSlopes = edgeSlopes<Fixed>(c0, c2);
    const int middleRow = c1.y < frameRows ? c1.y : frameRows;
    const int bottomRow = c2.y < frameRows ? c2.y : frameRows;

    Walker shortSide(c0);
    Walker longSide(c0);
    int y = c0.y;

    // Which walker is the left end is decided once per half.
    const auto walkHalf = [&](int endRow, const Slopes& shortSlopes, bool shortIsLeft) {
        if (y < 0) {
            const Fixed above = Fixed{endRow < 0 ? endRow : 0} - Fixed{y};
            shortSide.step(shortSlopes, above);
            longSide.step(longSlopes, above);
            y = endRow < 0 ? endRow : 0;
        }
        const Walker& left = shortIsLeft ? shortSide : longSide;
        const Walker& right = shortIsLeft ? longSide : shortSide;
        for (; y < endRow; ++y) {
            drawRow(left, right, y * frameColumns);
            shortSide.step(shortSlopes);
            longSide.step(longSlopes);
        }
    };
    walkHalf(middleRow, upperSlopes, upperSlopes.column < longSlopes.column);
    shortSide = Walker(c1);
    walkHalf(bottomRow, lowerSlopes, shortSide.column < longSide.column);
}

// One row of a triangle: columns left up to right (exclusive), the other
// attributes in 16.16. Fixed is wide enough for the differences of the ends.
template <typename Fixed>
void texturedSpan(Fixed left, Fixed right, Fixed leftDepth, Fixed rightDepth, Fixed leftU, Fixed rightU,
                  Fixed leftV, Fixed rightV, int rowOffset, TextureView texture, FrameBuffer& frame,
                  DepthBuffer& depth)
{
    if (left == right || left > frameColumns - 1 || right < 0) {
        return;
    }
    // The steps come from the whole span, so clipping leaves every drawn
    // pixel with the values it would have had unclipped.
    const Fixed width = right - left;
    const Fixed depthStep = (rightDepth - leftDepth) / width;
    const Fixed uStep = (rightU - leftU) / width;
    const Fixed vStep = (rightV - leftV) / width;
    if (right > frameColumns) {
        right = frameColumns;
    }
    if (left < 0) {
        leftDepth -= left * depthStep;
        leftU -= left * uStep;
        leftV -= left * vStep;
        left = 0;
    }
    if (left >= right) {
        return;  // reversed span
    }

    Fixed z = leftDepth;
    Fixed u = leftU;
    Fixed v = leftV;
    const int first = rowOffset + static_cast<int>(left);
    const int end = rowOffset + static_cast<int>(right);
    for (int index = first; index < end; ++index) {
        if (depth[index] < z) {
            frame[index] = texture[((v >> 16) & 255) * textureSide + ((u >> 16) & 255)];
            depth[index] = storedDepth(z);
        }
        z += depthStep;
        u += uStep;
        v += vStep;
    }
}

template <typename Fixed>
void flatSpan(Fixed left, Fixed right, Fixed leftDepth, Fixed rightDepth, int rowOffset,
              std::uint32_t colour, FrameBuffer& frame, DepthBuffer& depth)
{
    if (left == right || left > frameColumns - 1 || right < 0) {
        return;
    }
    const Fixed depthStep = (rightDepth - leftDepth) / (right - left);
    if (right > frameColumns) {
        right = frameColumns;
    }
    if (left < 0) {
        leftDepth -= left * depthStep;
        left = 0;
    }
    if (left >= right) {
        return;
    }

    Fixed z = leftDepth;
    const int first = rowOffset + static_cast<int>(left);
    const int end = rowOffset + static_cast<int>(right);
    for (int index = first; index < end; ++index) {
        if (depth[index] < z) {
            frame[index] = colour;
            depth[index] = storedDepth(z);
        }
        z += depthStep;
    }
}

template <typename Fixed>
void walkTextured(const TexturedCorner& c0, const TexturedCorner& c1, const TexturedCorner& c2,
                  TextureView texture, FrameBuffer& frame, DepthBuffer& depth)
{
    using Walker = TexturedWalker<Fixed>;
    walkTriangle<Walker>(c0, c1, c2, [&](const Walker& left, const Walker& right, int rowOffset) {
        texturedSpan<Fixed>(left.column >> 16, right.column >> 16, left.depth, right.depth, left.u,
                            right.u, left.v, right.v, rowOffset, texture, frame, depth);
    });
}

template <typename Fixed>
void walkFlat(const FlatCorner& c0, const FlatCorner& c1, const FlatCorner& c2, std::uint32_t colour,
              FrameBuffer& frame, DepthBuffer& depth)
{
    using Walker = FlatWalker<Fixed>;
    walkTriangle<Walker>(c0, c1, c2, [&](const Walker& left, const Walker& right, int rowOffset) {
        flatSpan<Fixed>(left.column >> 16, right.column >> 16, left.depth, right.depth, rowOffset,
                        colour, frame, depth);
    });
}

}  // namespace

void drawTexturedTriangle(int x0, int y0, int z0, int x1, int y1, int z1, int x2, int y2, int z2,
                          int u0, int v0, int u1, int v1, int u2, int v2, TextureView texture,
                          FrameBuffer& frame, DepthBuffer& depth)
{
    TexturedCorner c0{x0, y0, z0, u0, v0};
    TexturedCorner c1{x1, y1, z1, u1, v1};
    TexturedCorner c2{x2, y2, z2, u2, v2};
    sortByRow(c0, c1, c2);
    if (c2.y < 0 || c0.y > frameRows) {
        return;
    }
    if (narrow({x0, y0, z0, x1, y1, z1, x2, y2, z2, u0, v0, u1, v1, u2, v2})) {
        walkTextured<std::int32_t>(c0, c1, c2, texture, frame, depth);
    } else {
        walkTextured<std::int64_t>(c0, c1, c2, texture, frame, depth);
    }
}

// Any ints: the arithmetic is 64-bit.
void drawTexturedSpan(int left, int right, int leftDepth, int rightDepth, int leftU, int rightU,
                      int leftV, int rightV, int rowOffset, TextureView texture, FrameBuffer& frame,
                      DepthBuffer& depth)
{
    texturedSpan<std::int64_t>(left, right, leftDepth, rightDepth, leftU, rightU, leftV, rightV,
                               rowOffset, texture, frame, depth);
}

void drawFlatTriangle(int x0, int y0, int z0, int x1, int y1, int z1, int x2, int y2, int z2,
                      std::uint32_t colour, FrameBuffer& frame, DepthBuffer& depth)
{
    if ((x0 < 0 && x1 < 0 && x2 < 0) ||
        (x0 > frameColumns - 1 && x1 > frameColumns - 1 && x2 > frameColumns - 1)) {
        return;
    }
    FlatCorner c0{x0, y0, z0};
    FlatCorner c1{x1, y1, z1};
    FlatCorner c2{x2, y2, z2};
    sortByRow(c0, c1, c2);
    if (c2.y < 0 || c0.y > frameRows) {
        return;
    }
    if (narrow({x0, y0, z0, x1, y1, z1, x2, y2, z2})) {
        walkFlat<std::int32_t>(c0, c1, c2, colour, frame, depth);
    } else {
        walkFlat<std::int64_t>(c0, c1, c2, colour, frame, depth);
    }
}

void drawFlatSpan(int left, int right, int leftDepth, int rightDepth, int rowOffset,
                  std::uint32_t colour, FrameBuffer& frame, DepthBuffer& depth)
{
    flatSpan<std::int64_t>(left, right, leftDepth, rightDepth, rowOffset, colour, frame, depth);
}
