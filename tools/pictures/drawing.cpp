/*
 * Drawing primitives for palette pictures. Shapes are built as one-bit masks, which can be cut
 * from one another or grown, and reach the picture through paintMask; setRamp fills a stretch of
 * the palette and returns the Ramp that turns a brightness into an index there. The noise
 * functions depend on nothing but their arguments, so the same seed gives the same texture.
 */
#include "pictures/drawing.h"

#include <algorithm>
#include <cmath>

#include "art/exact_math.h"

namespace art {

Mask::Mask(int width, int height)
    : width_(width), height_(height), bits_(static_cast<std::size_t>(width) * height, 0)
{
}

bool Mask::get(int x, int y) const
{
    // Outside the mask everything reads as clear and set does nothing, so shapes may hang over the
    // edges without the callers clipping them.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    return bits_[static_cast<std::size_t>(y) * width_ + x] != 0;
}

void Mask::set(int x, int y, bool on)
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    bits_[static_cast<std::size_t>(y) * width_ + x] = on ? 1 : 0;
}

// Both masks are aligned at their top left corners; where the other is smaller, this one is left
// as it was.
Mask& Mask::subtract(const Mask& other)
{
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (other.get(x, y)) set(x, y, false);
    return *this;
}

// Even-odd scan line fill, sampled at pixel centres: where an outline overlaps itself twice, a
// hole remains.
void fillPolygon(Mask& mask, std::span<const Point> corners)
{
    const std::size_t n = corners.size();
    if (n < 3) return;
    std::vector<double> crossings;
    for (int y = 0; y < mask.height(); ++y) {
        const double sy = y + 0.5;
        crossings.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const Point a = corners[i];
            const Point b = corners[(i + 1) % n];
            // Half-open in y, so a corner on the scan line counts once.
            if ((a.y <= sy) != (b.y <= sy))
                crossings.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        // A closed outline crosses a scan line an even number of times, so the sorted crossings
        // pair up as entry and exit.
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            // A pixel is filled when its centre lies in [entry, exit). Crossings 2.3 and 5.5 fill
            // pixels 2 to 4, so shapes sharing an edge neither overlap nor leave a gap.
            const int from = static_cast<int>(std::ceil(crossings[i] - 0.5));
            const int to = static_cast<int>(std::ceil(crossings[i + 1] - 0.5));
            for (int x = from; x < to; ++x) mask.set(x, y);
        }
    }
}

void fillRect(Mask& mask, int left, int top, int width, int height)
{
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) mask.set(x, y);
}

// Starts at the top and goes clockwise on the screen, as y grows downward. The height is divided
// by flatten, so 2 makes the shape half as tall as it is wide.
std::vector<Point> regularPolygon(double cx, double cy, double radius, int sides, double rotation,
                                  double flatten)
{
    std::vector<Point> corners;
    for (int i = 0; i < sides; ++i) {
        const double a = rotation + twoPi * i / sides;
        corners.push_back({cx + radius * exactSin(a), cy - radius / flatten * exactCos(a)});
    }
    return corners;
}

// Goes by the colour, not the index: a pixel of any palette entry that is pure black counts as
// uncovered.
Mask coverage(const IndexedPicture& picture)
{
    Mask mask(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t index = picture.pixels[static_cast<std::size_t>(y) * picture.width + x];
            const Rgb colour = picture.palette[index];
            if (colour.red != 0 || colour.green != 0 || colour.blue != 0) mask.set(x, y);
        }
    return mask;
}

Mask dilated(const Mask& mask, double radius)
{
    // Grown into a separate mask, since pixels added in place would be grown again. A radius of 1
    // adds the four direct neighbours, 1.5 the diagonal ones too (2 <= 2.25).
    Mask out(mask.width(), mask.height());
    const int reach = static_cast<int>(radius);
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) {
            if (!mask.get(x, y)) continue;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx)
                    if (dx * dx + dy * dy <= radius * radius) out.set(x + dx, y + dy);
        }
    return out;
}

Rgb mix(Rgb a, Rgb b, double t)
{
    const auto channel = [t](int from, int to) {
        return static_cast<std::uint8_t>(roundToInt(from + (to - from) * clamp01(t)));
    };
    return {channel(a.red, b.red), channel(a.green, b.green), channel(a.blue, b.blue)};
}

Rgb lightened(Rgb colour, double t)
{
    return mix(colour, Rgb{255, 255, 255}, t);
}

std::uint8_t Ramp::at(double t) const
{
    // Equal shares of 0..1 for each step; t = 1 would give count itself, one past the end, so it
    // is held at the last step.
    const int step = std::min(count - 1, static_cast<int>(clamp01(t) * count));
    return static_cast<std::uint8_t>(first + step);
}

// Needs at least one stop, and first + count must stay within the palette. Stops are spread
// evenly, the outer ones landing on the first and last entries.
Ramp setRamp(IndexedPicture& picture, int first, int count, std::initializer_list<Rgb> stops)
{
    const std::vector<Rgb> colours(stops);
    const int segments = static_cast<int>(colours.size()) - 1;
    for (int i = 0; i < count; ++i) {
        if (segments == 0) {
            picture.palette[first + i] = colours[0];
            continue;
        }
        // Measured in segments: with 40 entries and four stops, entry 13 is at 13 * 3 / 39 = 1,
        // exactly the second stop.
        const double position = count == 1 ? 0.0 : static_cast<double>(i) * segments / (count - 1);
        // The last entry's position equals segments; holding it in the final segment with t = 1
        // avoids reading past the last stop.
        const int segment = std::min(segments - 1, static_cast<int>(position));
        picture.palette[first + i] = mix(colours[segment], colours[segment + 1], position - segment);
    }
    return {first, count};
}

void paintMask(IndexedPicture& picture, const Mask& mask, std::uint8_t index)
{
    paintMask(picture, mask, [index](int, int) { return index; });
}

void paintMask(IndexedPicture& picture, const Mask& mask,
               const std::function<std::uint8_t(int x, int y)>& indexAt)
{
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (mask.get(x, y)) picture.at(x, y) = indexAt(x, y);
}

namespace {

// A well-mixed 32-bit hash of a lattice point (integer arithmetic only).
double latticeValue(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = seed * 0x9E3779B9u;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6Bu;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // The top 24 bits over 2^24 - 1 give a value from 0 to 1, both included.
    return (h >> 8) / 16777215.0;
}

int wrap(int value, int period)
{
    // The remainder of a negative value is negative in C++, hence the second step: -1 with period
    // 4 gives -1, then 3.
    return ((value % period) + period) % period;
}

}  // namespace

// Blends the four lattice values around the point. The right and lower neighbours wrap too, so the
// last cell blends back into the first and the noise repeats without a seam every period units.
double tilingNoise(double x, double y, int period, std::uint32_t seed)
{
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int x0 = wrap(static_cast<int>(fx), period);
    const int y0 = wrap(static_cast<int>(fy), period);
    const int x1 = (x0 + 1) % period;
    const int y1 = (y0 + 1) % period;
    // Eased weights have zero slope at the lattice points, which hides creases between cells.
    const double tx = smoothstep(0, 1, x - fx);
    const double ty = smoothstep(0, 1, y - fy);
    const auto along = [&](int row) {
        const double left = latticeValue(x0, row, seed);
        return left + (latticeValue(x1, row, seed) - left) * tx;
    };
    const double top = along(y0);
    const double bottom = along(y1);
    return top + (bottom - top) * ty;
}

// Coordinates and period double together, so every octave still repeats over the original period.
// Dividing by the summed weights (1.75 for three octaves) keeps the result in 0..1; octaves must
// be at least 1.
double tilingFractal(double x, double y, int period, int octaves, std::uint32_t seed)
{
    double sum = 0;
    double weight = 1;
    double total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += weight * tilingNoise(x, y, period, seed + static_cast<std::uint32_t>(i) * 101u);
        total += weight;
        weight *= 0.5;
        x *= 2;
        y *= 2;
        period *= 2;
    }
    return sum / total;
}

double clamp01(double t)
{
    return std::clamp(t, 0.0, 1.0);
}

// The edges must differ, but may be given in falling order: edges 1 and 0 with x = 0.25 give t =
// 0.75 and a result of about 0.84.
double smoothstep(double edge0, double edge1, double x)
{
    const double t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

}  // namespace art
