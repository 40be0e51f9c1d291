// Shared drawing kit of the picture painters: coverage masks filled with
// hard-edged shapes (no antialiasing: every picture is seen through 80x50
// cells, where bold, solid shapes read best), palettes laid out as colour
// ramps, and smooth noise that tiles.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

#include "pictures/picture.h"

namespace art {

struct Point {
    double x = 0;
    double y = 0;
};

// One bit of coverage per pixel. Reads outside the mask give false and
// writes outside it are dropped, so shapes may run off the edges.
class Mask {
public:
    Mask(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    bool get(int x, int y) const;
    void set(int x, int y, bool on = true);

    // Clears every pixel that other covers.
    Mask& subtract(const Mask& other);

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> bits_;
};

// A pixel is inside a shape when its centre (x + 0.5, y + 0.5) is.
void fillPolygon(Mask& mask, std::span<const Point> corners);
void fillRect(Mask& mask, int left, int top, int width, int height);

// A frame pixel is shown as one console cell, which is taller than it is
// wide: 8 x 12 in the show's own font, more in most terminals. Shapes in
// the sprites that must look round are drawn this much flatter.
constexpr double cellAspect = 1.5;

// The corners of a regular polygon; rotation 0 puts the first corner
// straight above the centre. Its height is divided by `flatten`: pass
// cellAspect for a polygon that should look regular on the console.
std::vector<Point> regularPolygon(double cx, double cy, double radius, int sides, double rotation = 0,
                                  double flatten = 1);

// The pixels of a picture that a blit draws: those whose colour is not
// pure black.
Mask coverage(const IndexedPicture& picture);

// Every pixel within `radius` (Euclidean) of a covered pixel.
Mask dilated(const Mask& mask, double radius);

// A colour `t` of the way from a to b (0..1), rounded per component.
Rgb mix(Rgb a, Rgb b, double t);
// Each component moved `t` of the way toward white.
Rgb lightened(Rgb colour, double t);

// A run of palette entries holding an even gradient through the stops.
struct Ramp {
    int first = 0;
    int count = 0;

    // The entry at position t (0..1, clamped) along the ramp.
    std::uint8_t at(double t) const;
};

Ramp setRamp(IndexedPicture& picture, int first, int count, std::initializer_list<Rgb> stops);

// Sets every covered pixel to an index: a fixed one, or one chosen per pixel.
void paintMask(IndexedPicture& picture, const Mask& mask, std::uint8_t index);
void paintMask(IndexedPicture& picture, const Mask& mask,
               const std::function<std::uint8_t(int x, int y)>& indexAt);

// Smooth value noise in 0..1 on a lattice of `period` x `period` cells
// that repeats, so noise(x + period, y) == noise(x, y): a picture that
// samples one period across its width tiles without a seam.
double tilingNoise(double x, double y, int period, std::uint32_t seed);

// tilingNoise summed over octaves, each of twice the lattice and half the
// weight of the one before; still 0..1 and still tiling at `period`.
double tilingFractal(double x, double y, int period, int octaves, std::uint32_t seed);

double clamp01(double t);
double smoothstep(double edge0, double edge1, double x);

}  // namespace art
