// One full turn in 1024 steps; index with an angle masked with 1023.
#pragma once

#include <array>
#include <cstdint>

constexpr int trigSteps = 1024;
constexpr int trigMask = trigSteps - 1;

extern std::array<float, trigSteps> sinTable;
extern std::array<float, trigSteps> cosTable;
extern std::array<std::int32_t, trigSteps> sinFixed;  // 16.16
extern std::array<std::int32_t, trigSteps> cosFixed;  // 16.16

void buildTrigTables();
