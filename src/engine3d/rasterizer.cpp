// All drawing into the frame and depth buffers happens in this file; the rest
// of the engine only knows about coordinates.
#include "engine3d/rasterizer.h"

#include <utility>

namespace {

struct TexturedCorner {
    int x, y, z, u, v;
};

struct FlatCorner {
    int x, y, z;
};

// Per-row change of each walked attribute along one edge, in 16.16. An edge
// within one row has no slope.
struct TexturedSlopes {
    int column, depth, u, v;
};

struct FlatSlopes {
    int column, depth;
};

int slope(int difference, int rows)
{
    return rows == 0 ? 0 : difference * 65536 / rows;
}

TexturedSlopes edgeSlopes(const TexturedCorner& from, const TexturedCorner& to)
{
    const int rows = to.y - from.y;
    return {slope(to.x - from.x, rows), slope(to.z - from.z, rows), slope(to.u - from.u, rows),
            slope(to.v - from.v, rows)};
}

FlatSlopes edgeSlopes(const FlatCorner& from, const FlatCorner& to)
{
    const int rows = to.y - from.y;
    return {slope(to.x - from.x, rows), slope(to.z - from.z, rows)};
}

// One end of the current row, in 16.16, walking down an edge.
struct TexturedWalker {
    int column, depth, u, v;

    explicit TexturedWalker(const TexturedCorner& corner)
        : column(corner.x * 65536), depth(corner.z * 65536), u(corner.u * 65536),
          v(corner.v * 65536)
    {
    }

    void step(const TexturedSlopes& slopes)
    {
        column += slopes.column;
        depth += slopes.depth;
        u += slopes.u;
        v += slopes.v;
    }
};

struct FlatWalker {
    int column, depth;

    explicit FlatWalker(const FlatCorner& corner) : column(corner.x * 65536), depth(corner.z * 65536) {}

    void step(const FlatSlopes& slopes)
    {
        column += slopes.column;
        depth += slopes.depth;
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
template <typename Corner, typename Walker, typename DrawRow>
void walkTriangle(const Corner& c0, const Corner& c1, const Corner& c2, DrawRow drawRow)
{
    const auto upperSlopes = edgeSlopes(c0, c1);
    const auto lowerSlopes = edgeSlopes(c1, c2);
    const auto longSlopes = edgeSlopes(c0, c2);
    const int middleRow = c1.y < frameRows ? c1.y : frameRows;
    const int bottomRow = c2.y < frameRows ? c2.y : frameRows;

    Walker shortSide(c0);
    Walker longSide(c0);
    int y = c0.y;
    int rowOffset = y * frameColumns;

    // Which walker is the left end is decided once per half.
    const auto walkHalf = [&](int endRow, const auto& shortSlopes, bool shortIsLeft) {
        const Walker& left = shortIsLeft ? shortSide : longSide;
        const Walker& right = shortIsLeft ? longSide : shortSide;
        for (; y < endRow; ++y) {
            if (y >= 0) {
                drawRow(left, right, rowOffset);
            }
            rowOffset += frameColumns;
            shortSide.step(shortSlopes);
            longSide.step(longSlopes);
        }
    };
    walkHalf(middleRow, upperSlopes, upperSlopes.column < longSlopes.column);
    shortSide = Walker(c1);
    walkHalf(bottomRow, lowerSlopes, shortSide.column < longSide.column);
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
    walkTriangle<TexturedCorner, TexturedWalker>(
        c0, c1, c2, [&](const TexturedWalker& left, const TexturedWalker& right, int rowOffset) {
            drawTexturedSpan(left.column >> 16, right.column >> 16, left.depth, right.depth,
                             left.u, right.u, left.v, right.v, rowOffset, texture, frame, depth);
        });
}

void drawTexturedSpan(int left, int right, int leftDepth, int rightDepth, int leftU, int rightU,
                      int leftV, int rightV, int rowOffset, TextureView texture, FrameBuffer& frame,
                      DepthBuffer& depth)
{
    if (left == right || left > frameColumns - 1 || right < 0) {
        return;
    }
    // The steps come from the whole span, so clipping leaves every drawn
    // pixel with the values it would have had unclipped.
    const int width = right - left;
    const int depthStep = (rightDepth - leftDepth) / width;
    const int uStep = (rightU - leftU) / width;
    const int vStep = (rightV - leftV) / width;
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

    int z = leftDepth;
    int u = leftU;
    int v = leftV;
    for (int index = rowOffset + left; index < rowOffset + right; ++index) {
        if (depth[index] < z) {
            frame[index] = texture[((v >> 16) & 255) * textureSide + ((u >> 16) & 255)];
            depth[index] = z;
        }
        z += depthStep;
        u += uStep;
        v += vStep;
    }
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
    walkTriangle<FlatCorner, FlatWalker>(
        c0, c1, c2, [&](const FlatWalker& left, const FlatWalker& right, int rowOffset) {
            drawFlatSpan(left.column >> 16, right.column >> 16, left.depth, right.depth,
                         rowOffset, colour, frame, depth);
        });
}

void drawFlatSpan(int left, int right, int leftDepth, int rightDepth, int rowOffset,
                  std::uint32_t colour, FrameBuffer& frame, DepthBuffer& depth)
{
    if (left == right || left > frameColumns - 1 || right < 0) {
        return;
    }
    const int depthStep = (rightDepth - leftDepth) / (right - left);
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

    int z = leftDepth;
    for (int index = rowOffset + left; index < rowOffset + right; ++index) {
        if (depth[index] < z) {
            frame[index] = colour;
            depth[index] = z;
        }
        z += depthStep;
    }
}
