// Converters whose table holds each index as its own cell, so that what a
// conversion writes shows exactly which index it formed. Only buildTable is
// replaced; the conversions under test are the real ones.
#pragma once

#include <cstdint>

#include "text/glyph_converter.h"
#include "text/shade_converter.h"

class GlyphIndexEcho : public GlyphConverter {
public:
    void buildTable(int) override
    {
        table.reset(new std::uint16_t[tableCells]);
        for (int i = 0; i < tableCells; ++i)
            table[i] = static_cast<std::uint16_t>(i);
    }
};

// A shade index has 18 bits: one echo shows bits 0-15, the other bits 16-17.
class ShadeIndexEcho : public ShadeConverter {
public:
    explicit ShadeIndexEcho(int echoShift) : shift(echoShift) {}

    void buildTable(int) override
    {
        table.reset(new std::uint16_t[tableCells]);
        for (int i = 0; i < tableCells; ++i)
            table[i] = static_cast<std::uint16_t>(i >> shift);
    }

private:
    int shift;
};
