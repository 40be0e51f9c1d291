#include "art/exact_math.h"

#include <cmath>

namespace art {
namespace {

constexpr double ln2 = 0.69314718055994530942;

// Taylor series of sin on |x| <= pi/4; the terms run out below 1e-19.
double sinKernel(double x)
{
    const double x2 = x * x;
    double term = x;
    double sum = x;
    for (int n = 1; n <= 9; ++n) {
        term = -term * x2 / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

double cosKernel(double x)
{
    const double x2 = x * x;
    double term = 1;
    double sum = 1;
    for (int n = 1; n <= 9; ++n) {
        term = -term * x2 / ((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

// Arctangent on 0 <= x <= 1. Two halvings of the angle,
// atan x = 2 atan(x / (1 + sqrt(1 + x^2))), bring x below 0.2 where the
// series converges quickly; sqrt is exactly rounded by IEEE too.
double atanUnit(double x)
{
    for (int i = 0; i < 2; ++i) x = x / (1 + std::sqrt(1 + x * x));
    const double x2 = x * x;
    double power = x;
    double sum = x;
    for (int n = 1; n <= 14; ++n) {
        power = -power * x2;
        sum += power / (2 * n + 1);
    }
    return 4 * sum;
}

}  // namespace

double exactSin(double x)
{
    // Quarter turns: x = q * pi/2 + r with |r| <= pi/4.
    const double quarter = pi / 2;
    const double q = std::floor(x / quarter + 0.5);
    const double r = x - q * quarter;
    const long long k = static_cast<long long>(q);
    switch (((k % 4) + 4) % 4) {
    case 0: return sinKernel(r);
    case 1: return cosKernel(r);
    case 2: return -sinKernel(r);
    default: return -cosKernel(r);
    }
}

double exactCos(double x)
{
    return exactSin(x + pi / 2);
}

double exactAtan2(double y, double x)
{
    if (x == 0 && y == 0) return 0;
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    double a = ay <= ax ? atanUnit(ay / ax) : pi / 2 - atanUnit(ax / ay);
    if (x < 0) a = pi - a;
    return y < 0 ? -a : a;
}

double exactLog(double x)
{
    // x = m * 2^e with m in [0.5, 1), exactly; then
    // log m = 2 atanh(s) with s = (m - 1) / (m + 1), |s| <= 1/3.
    int e = 0;
    const double m = std::frexp(x, &e);
    const double s = (m - 1) / (m + 1);
    const double s2 = s * s;
    double power = s;
    double sum = s;
    for (int n = 1; n <= 20; ++n) {
        power *= s2;
        sum += power / (2 * n + 1);
    }
    return 2 * sum + e * ln2;
}

double exactExp(double x)
{
    // x = k ln 2 + r with |r| <= ln 2 / 2; e^x = 2^k e^r, and ldexp is exact.
    const double k = std::floor(x / ln2 + 0.5);
    const double r = x - k * ln2;
    double term = 1;
    double sum = 1;
    for (int n = 1; n <= 18; ++n) {
        term = term * r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

int roundToInt(double x)
{
    return static_cast<int>(std::lround(x));
}

}  // namespace art
