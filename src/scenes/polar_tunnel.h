// What the two polar tunnels share: one procedure drawing either from its
// recipe, and its parts: the distance and angle terms of every pixel seen
// from a wandering centre, the texture lookup by their halved sums, and the
// dark spot stamped on each centre.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/frame.h"
#include "image/pcx.h"

// Per-pixel sums of the centres' distance terms (A) and angle terms (B).
using TermSums = std::array<std::int32_t, framePixels>;

// The two terms of a pixel at integer offset (x, y) from a centre's polar
// origin: distance D = trunc(1500 / sqrt(x^2 + y^2)) and angle
// G = trunc(atan2(y, x) * angleScale), both 0 at the origin itself. They
// depend on nothing but the offset, so they are tabulated once for every
// offset a scene's centres can produce, x in [-reachX, reachX) and y in
// [-reachY, reachY), instead of three transcendental calls per pixel,
// centre and frame.
class PolarTerms {
public:
    void build(int reachX, int reachY, float angleScale);

    // Offsets (x, y) .. (x + 79, y) are consecutive entries from here.
    int indexOf(int x, int y) const { return (y + reachY) * width + x + reachX; }
    std::int16_t distanceAt(int index) const { return distance[index]; }
    std::int16_t angleAt(int index) const { return angle[index]; }
    const std::int16_t* distanceData() const { return distance.get(); }
    const std::int16_t* angleData() const { return angle.get(); }

private:
    int reachX = 0;
    int reachY = 0;
    int width = 0;
    std::unique_ptr<std::int16_t[]> distance;  // |D| <= 1500
    std::unique_ptr<std::int16_t[]> angle;     // |G| <= angleScale * pi
};

// How one centre adds into the sums:
// A += distanceBase + distanceSign * D, B += angleBase + angleSign * G.
struct CentreAdds {
    int distanceBase;
    int distanceSign;  // +1 or -1
    int angleBase;
    int angleSign;  // +1 or -1
};

// Adds the terms of a centre whose polar origin is the screen point
// (40 - ox, 25 - oy): the pixel (c, r) has the offset (c - 40 + ox, r - 25 + oy).
void addCentreTerms(const PolarTerms& terms, int ox, int oy, const CentreAdds& adds,
                    TermSums& distanceSum, TermSums& angleSum);

// Replaces every frame pixel by the texel of a 256x256 texture at row
// ((B >> 1) + it) & 255 and column ((A >> 1) + it) & 255.
void lookupTunnelTexture(FrameBuffer& frame, const IndexedImage& texture, const TermSums& distanceSum,
                         const TermSums& angleSum, int it);

// A square dark spot of size x size darkening amounts. Entry (row, column)
// stands for the offset (column - size/2, row - size/2) from the spot's
// centre and holds clamp(trunc((radius - distance) * scale), 0, 255).
class SpotMask {
public:
    void build(int size, double radius, double scale);

    // Darkens the frame under the spot whose top-left entry falls on
    // (left, top); entries outside the frame are skipped.
    void stamp(FrameBuffer& frame, int left, int top) const;

    int size() const { return side; }
    int amountAt(int row, int column) const { return red[row * side + column]; }

private:
    int side = 0;
    // The amount shifted into each channel's place, so that a channel is
    // masked and compared without further shifting.
    std::unique_ptr<std::int32_t[]> blue;
    std::unique_ptr<std::int32_t[]> green;
    std::unique_ptr<std::int32_t[]> red;
};

// What a centre adds to the distance sum A and the angle sum B, D and G
// being its terms at the pixel.
enum class TunnelAdds {
    inverse,  // A += 255 - D, B += 255 - G
    plain,    // A += D, B += G
    clocked,  // A += it + D, B += G - it
};

// Everything in which the two tunnels differ.
struct TunnelRecipe {
    float timeStep;       // time gained per tick
    int centresUpTo16;    // centres while songOrder is 16 or less
    int centresAbove16;   // centres once it is past 16
    int firstAngleStart;  // a1 of the first centre, less it
    bool cosineX;         // x factor cos(a1 + 306) cos(a2); otherwise sin(a1) cos(a2)
    int ampX, ampXStep;   // centre k (from 0) wanders ampX + ampXStep * k across
    int ampY, ampYStep;   // and ampY + ampYStep * k up and down
    float angleScale;     // the angle term's steps per radian
    TunnelAdds oddAdds;   // centres 1 and 3 (k = 0 and 2)
    TunnelAdds evenAdds;  // centres 2 and 4
    int spotSize;         // the dark spot is spotSize x spotSize
    double spotRadius;    // an entry darkens by (spotRadius - distance) * spotScale
    double spotScale;
    int spotLeft;         // the spot's top-left corner, less the centre's offset
    int spotTop;
    bool overlays;        // the two full-screen pictures whose strength pulses
    int flashOrder;       // the one-time flash fires at this order
    float flashLevel;     // and starts at this level
};

// What a tunnel owns besides its clock: the sums rebuilt every frame, the
// tables its loader builds and its pictures.
struct TunnelTables {
    TermSums distanceSum;
    TermSums angleSum;
    PolarTerms polarTerms;
    SpotMask spotMask;
    IndexedImage texture;  // 256 x 256, as palette indices
    Image addSprite;       // 80 x 50, with the overlays only
    Image subSprite;       // 80 x 50, with the overlays only
};

// A tunnel's time and flash, kept across its frames in the scene's globals.
struct TunnelClock {
    float& time;
    float& flash;
    bool& flashFired;
};

// Tabulates the polar terms as far as the recipe's centres wander and
// builds its spot; the loader decodes the pictures.
void buildTunnelTables(const TunnelRecipe& recipe, TunnelTables& tables);

// One frame of a tunnel: every pixel is written. Reads songOrder.
void drawTunnel(const TunnelRecipe& recipe, TunnelTables& tables, TunnelClock clock, FrameBuffer& frame,
                float ticks);
