#include "core/trig_tables.h"

#include <cmath>

std::array<float, trigSteps> sinTable;
std::array<float, trigSteps> cosTable;
std::array<std::int32_t, trigSteps> sinFixed;
std::array<std::int32_t, trigSteps> cosFixed;

void buildTrigTables()
{
    // The turn is the float 6.2831855, a hair more than 2*pi, so the angles
    // run slightly ahead: sinFixed[256] is 65535, not 65536. The show's
    // motion was tuned on these values, so they are kept.
    constexpr float turn = 6.2831855f;
    for (int i = 0; i < trigSteps; ++i) {
        const double angle = i * static_cast<double>(turn) * 0.0009765625;
        const double s = std::sin(angle);
        const double c = std::cos(angle);
        sinTable[i] = static_cast<float>(s);
        cosTable[i] = static_cast<float>(c);
        // The fixed entries come from the doubles, not from the floats.
        sinFixed[i] = static_cast<std::int32_t>(s * 65536);
        cosFixed[i] = static_cast<std::int32_t>(c * 65536);
    }
}
