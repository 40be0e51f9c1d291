// Writes the show's mesh: a trefoil knot swept with a round tube, one
// textured object whose faces are wound so that the side toward the viewer
// runs clockwise on the screen. Usage: meshgen OUTPUT
#include "art/exact_math.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using art::exactCos;
using art::exactSin;

// Steps along the knot and around the tube: 96 x 10 quads, 1920 triangles.
constexpr int stepsAlong = 96;
constexpr int stepsAround = 10;

// Model units; the knot's outer edge stays within about 100 of the origin,
// which fills the 50 rows of the screen at the camera distance of 1000.
constexpr double knotScale = 28.5;
constexpr double tubeRadius = 20.0;

struct Vec {
    double x, y, z;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec normalized(Vec a) { return (1.0 / std::sqrt(dot(a, a))) * a; }

// The trefoil as a (2, 3) torus knot: twice round the axis while three
// times round the torus's core ring, whose section is stretched in depth
// so the crossings stand apart when the knot is seen face on.
Vec knotPoint(double t)
{
    const double ring = 2.0 + 0.8 * exactCos(3 * t);
    return knotScale * Vec{ring * exactCos(2 * t), ring * exactSin(2 * t), -1.2 * exactSin(3 * t)};
}

Vec knotTangent(double t)
{
    const double h = 1e-4;
    return normalized(knotPoint(t + h) - knotPoint(t - h));
}

struct Frame {
    Vec tangent, normal, binormal;
};

// A frame carried along the knot without twisting (each step rotates the
// previous normal by the least rotation that follows the tangent). Round
// the closed curve the carried normal comes back turned by some angle; that
// angle is spread evenly over the steps so the tube's seams meet.
std::vector<Frame> sweepFrames(int steps)
{
    std::vector<Frame> frames(steps + 1);
    Vec t = knotTangent(0);
    Vec n = normalized(cross(t, Vec{0, 0, 1}));
    frames[0] = {t, n, cross(t, n)};
    for (int i = 1; i <= steps; ++i) {
        const Vec next = knotTangent(art::twoPi * i / steps);
        n = normalized(n - dot(n, next) * next);
        frames[i] = {next, n, cross(next, n)};
    }
    const Frame& last = frames[steps];
    const double closing = art::exactAtan2(dot(frames[0].normal, last.binormal),
                                           dot(frames[0].normal, last.normal));
    for (int i = 0; i < steps; ++i) {
        const double a = closing * i / steps;
        Frame& f = frames[i];
        const Vec turned = exactCos(a) * f.normal + exactSin(a) * f.binormal;
        f.binormal = cross(f.tangent, turned);
        f.normal = turned;
    }
    return frames;
}

struct Triangle {
    int a, b, c;
};

int vertexIndex(int along, int around)
{
    return (along % stepsAlong) * stepsAround + (around % stepsAround);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: meshgen OUTPUT\n");
        return 2;
    }

    const std::vector<Frame> frames = sweepFrames(stepsAlong);
    std::vector<std::array<int, 3>> positions;
    std::vector<std::array<int, 2>> texels;
    for (int i = 0; i < stepsAlong; ++i) {
        const Vec centre = knotPoint(art::twoPi * i / stepsAlong);
        for (int j = 0; j < stepsAround; ++j) {
            const double a = art::twoPi * j / stepsAround;
            const Vec radial = exactCos(a) * frames[i].normal + exactSin(a) * frames[i].binormal;
            const Vec p = centre + tubeRadius * radial;
            positions.push_back({art::roundToInt(p.x), art::roundToInt(p.y), art::roundToInt(p.z)});
            texels.push_back({i * 256 / stepsAlong, j * 256 / stepsAround});
        }
    }

    // The radial direction r turns about the tangent t as the angle grows,
    // dr = t x r, so (around) x (along) = (t x r) x t = r: the triangles
    // below list their corners around, then along, and face outward.
    std::vector<Triangle> triangles;
    for (int i = 0; i < stepsAlong; ++i) {
        for (int j = 0; j < stepsAround; ++j) {
            const int p = vertexIndex(i, j);
            const int q = vertexIndex(i, j + 1);
            const int r = vertexIndex(i + 1, j);
            const int s = vertexIndex(i + 1, j + 1);
            triangles.push_back({p, q, r});
            triangles.push_back({q, s, r});
        }
    }

    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "1\n1\n");
    std::fprintf(out, "1 chrome\n255\n255\n255\nchrome.pcx\n");
    std::fprintf(out, "%d\n", static_cast<int>(positions.size()));
    for (const auto& p : positions) std::fprintf(out, "%d\n%d\n%d\n", p[0], p[1], p[2]);
    std::fprintf(out, "o\n");
    for (const auto& t : texels) std::fprintf(out, "%d\n%d\n", t[0], t[1]);
    std::fprintf(out, "%d\n", static_cast<int>(triangles.size()));
    for (const Triangle& t : triangles) std::fprintf(out, "%d\n%d\n%d\n", t.a, t.b, t.c);
    std::fprintf(out, "1 chrome\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
