// Trigonometry for the generators, built from +, -, * and / alone.
// IEEE arithmetic rounds those the same way on every machine, while the C
// library's sin and cos may differ in the last bit between versions; a
// last-bit difference can flip a rounded coordinate or palette index, and
// the generated files must come out the same byte for byte everywhere.
#pragma once

namespace art {

constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2 * pi;

double exactSin(double x);
double exactCos(double x);

// Angle of (x, y) in -pi..pi, 0 for the origin; like std::atan2.
double exactAtan2(double y, double x);

// Natural logarithm (x > 0) and exponential.
double exactLog(double x);
double exactExp(double x);

// Rounds half away from zero, to the nearest int.
int roundToInt(double x);

}  // namespace art
