#include "text/shade_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "index_echo.h"

namespace {

constexpr std::uint16_t cell(int character, int attribute)
{
    return static_cast<std::uint16_t>(attribute << 8 | character);
}

// The shade rule worked the slow way, as the oracle the converter is held
// to: every candidate the rule allows is listed with its colour and cell (the
// 16 solid colours; then, with s the first nearest of them, the half, the
// three-quarter and the quarter blend of s with each entry j, every term
// truncated on its own), and the first of the smallest distance wins.
// Entry 8 is far off the 0-63 scale, so neither it nor a blend with it wins.
std::uint16_t ruleCell(int red, int green, int blue)
{
    constexpr int palette[16][3] = {
        {0, 0, 0},     {0, 0, 42},    {0, 42, 0},    {0, 42, 42},   {42, 0, 0},    {42, 0, 42},
        {42, 21, 0},   {42, 42, 42},  {9999, 9999, 9999},           {21, 21, 63},  {21, 63, 21},
        {21, 63, 63},  {63, 21, 21},  {63, 21, 63},  {63, 63, 21},  {63, 63, 63},
    };
    struct Candidate {
        std::array<int, 3> colour;
        int character, foreground, background;
    };
    const auto distance = [&](const std::array<int, 3>& c) {
        const long long r = c[0] - red, g = c[1] - green, b = c[2] - blue;
        return r * r + g * g + b * b;
    };
    const auto mix = [&](int j, int s, auto weigh) {
        return std::array<int, 3>{weigh(palette[j][0], palette[s][0]), weigh(palette[j][1], palette[s][1]),
                                  weigh(palette[j][2], palette[s][2])};
    };
    std::vector<Candidate> candidates;
    for (int i = 0; i < 16; ++i)
        candidates.push_back({{palette[i][0], palette[i][1], palette[i][2]}, 219, i, 0});
    int s = 0;
    for (int i = 1; i < 16; ++i)
        if (distance(candidates[i].colour) < distance(candidates[s].colour))
            s = i;
    for (int j = 0; j < 16; ++j) {
        const int high = std::max(s, j), low = std::min(s, j);
        candidates.push_back({mix(j, s, [](int cj, int cs) { return (cj + cs) / 2; }), 177, high, low});
        // The character is the share of the higher index's colour: 178 for
        // three quarters, 176 for one; on j == s both are s, at 176.
        candidates.push_back({mix(j, s, [](int cj, int cs) { return 3 * cj / 4 + cs / 4; }), j > s ? 178 : 176,
                              high, low});
        candidates.push_back({mix(j, s, [](int cj, int cs) { return cj / 4 + 3 * cs / 4; }), s > j ? 178 : 176,
                              high, low});
    }
    const Candidate* best = &candidates[0];
    for (const Candidate& c : candidates)
        if (distance(c.colour) < distance(best->colour))
            best = &c;
    return cell(best->character, best->foreground + 16 * best->background);
}

// Builds the converter's table and the oracle's once; the builds are the
// expensive part.
class ShadeTable : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        converter = new ShadeConverter;
        converter->buildTable(0xffff);
        ruleTable = new std::vector<std::uint16_t>(262144);
        for (int r = 0; r < 64; ++r)
            for (int g = 0; g < 64; ++g)
                for (int b = 0; b < 64; ++b)
                    (*ruleTable)[r * 4096 + g * 64 + b] = ruleCell(r, g, b);
    }
    static void TearDownTestSuite()
    {
        delete converter;
        converter = nullptr;
        delete ruleTable;
        ruleTable = nullptr;
    }

    // How many cells of `table` differ from the oracle's, the first few
    // reported with their colour.
    static int differencesFromTheRule(std::span<const std::uint16_t> table, const char* what)
    {
        int wrong = 0;
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i] != (*ruleTable)[i] && ++wrong <= 10)
                ADD_FAILURE() << (i >> 12) << "," << (i >> 6 & 63) << "," << (i & 63) << ": " << what << " "
                              << std::hex << table[i] << ", the rule " << (*ruleTable)[i];
        return wrong;
    }

    static std::uint16_t convertPixel(std::uint32_t pixel)
    {
        std::uint16_t out = 0xdead;
        converter->convert1x1(&pixel, {0, 0, 1, 1}, 1, 0, 0, &out);
        return out;
    }

    static ShadeConverter* converter;
    static std::vector<std::uint16_t>* ruleTable;
};

ShadeConverter* ShadeTable::converter = nullptr;
std::vector<std::uint16_t>* ShadeTable::ruleTable = nullptr;

TEST_F(ShadeTable, CellForPicksTheNearestSolidOrBlend)
{
    struct Case {
        int red, green, blue;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {0, 0, 0, cell(219, 0x00)},      {63, 63, 63, cell(219, 0x0f)},
        {42, 42, 42, cell(219, 0x07)},   {48, 0, 0, cell(219, 0x04)},
        {21, 21, 21, cell(177, 0x36)},   {63, 0, 0, cell(177, 0x4c)},
        {0, 0, 63, cell(177, 0x19)},     {32, 32, 32, cell(178, 0x07)},
        {63, 63, 0, cell(178, 0x6e)},    {0, 0, 32, cell(178, 0x01)},
        {10, 10, 10, cell(176, 0x07)},   {17, 17, 17, cell(176, 0x0f)},
        {5, 5, 5, cell(176, 0x06)},      {15, 0, 0, cell(176, 0x04)},
        {10, 20, 30, cell(176, 0x1a)},
        // The truncated quarter mixes of light grey with itself come out at 41.
        {40, 40, 40, cell(176, 0x77)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.red) + "," + std::to_string(c.green) + "," +
                     std::to_string(c.blue));
        EXPECT_EQ(converter->cellFor(c.red, c.green, c.blue), c.expected);
        EXPECT_EQ(ruleCell(c.red, c.green, c.blue), c.expected);  // the oracle works them out alike
    }
}

// Every colour's cell, as built and as cellFor gives it, is the rule's;
// the cells keep to what the rule implies everywhere.
TEST_F(ShadeTable, EveryCellIsTheRules)
{
    const std::span<const std::uint16_t> table = converter->lookupTable();
    ASSERT_EQ(table.size(), 262144u);
    EXPECT_EQ(differencesFromTheRule(table, "built"), 0);
    std::vector<std::uint16_t> cellFors(table.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        cellFors[i] = converter->cellFor(static_cast<int>(i >> 12), static_cast<int>(i >> 6 & 63),
                                         static_cast<int>(i & 63));
    EXPECT_EQ(differencesFromTheRule(cellFors, "cellFor"), 0);

    int characters[256] = {};
    int sameColourShades = 0;
    for (std::size_t i = 0; i < ruleTable->size(); ++i) {
        const std::uint16_t c = (*ruleTable)[i];
        const int character = c & 0xff, foreground = (c >> 8) & 0xf, background = c >> 12;
        ++characters[character];
        sameColourShades += character != 219 && foreground == background;
        if (foreground == 8 || background == 8 || foreground < background)
            ADD_FAILURE() << "index " << i << " cell " << std::hex << c;
    }
    // The figures published with the rule for the whole cube, which hold the
    // oracle itself to the rule.
    EXPECT_EQ(characters[176], 91931);
    EXPECT_EQ(characters[177], 84047);
    EXPECT_EQ(characters[178], 84083);
    EXPECT_EQ(characters[219], 2083);
    EXPECT_EQ(sameColourShades, 3598);
}

// A converter derived from the shade converter that answers with the cell
// of its colour's channels turned round: red as green, green as blue, blue
// as red.
class TurnedShades : public ShadeConverter {
public:
    std::uint16_t cellFor(int red, int green, int blue) const override
    {
        return ShadeConverter::cellFor(blue, red, green);
    }
};

// Its table is built from its own cellFor, not the shade converter's.
TEST_F(ShadeTable, DerivedConverterFillsItsTableFromItsOwnCellFor)
{
    TurnedShades turned;
    turned.buildTable(0xffff);
    const std::span<const std::uint16_t> table = turned.lookupTable();
    const std::span<const std::uint16_t> plain = converter->lookupTable();
    ASSERT_EQ(table.size(), 262144u);
    int wrong = 0;
    int differentFromPlain = 0;
    for (int r = 0; r < 64; ++r)
        for (int g = 0; g < 64; ++g)
            for (int b = 0; b < 64; ++b) {
                const int index = r * 4096 + g * 64 + b;
                const std::uint16_t expected = converter->cellFor(b, r, g);
                if (table[index] != expected && ++wrong <= 10)
                    ADD_FAILURE() << r << "," << g << "," << b << ": built " << std::hex << table[index]
                                  << ", its cellFor " << expected;
                differentFromPlain += expected != plain[index];
            }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(differentFromPlain, 100000);
}

// A second build replaces the table with one that is again the rule's.
TEST_F(ShadeTable, RebuildGivesTheRulesTableAgain)
{
    converter->buildTable(0);
    const std::span<const std::uint16_t> rebuilt = converter->lookupTable();
    ASSERT_EQ(rebuilt.size(), ruleTable->size());
    EXPECT_EQ(differencesFromTheRule(rebuilt, "rebuilt"), 0);
}

TEST_F(ShadeTable, PixelsIndexByTheirTopSixBitsPerChannel)
{
    EXPECT_EQ(convertPixel(0x00ffffff), cell(219, 0x0f));
    EXPECT_EQ(convertPixel(0x000000ff), converter->cellFor(63, 0, 0));
    EXPECT_EQ(convertPixel(0x00ff0000), converter->cellFor(0, 0, 63));
    EXPECT_EQ(convertPixel(0xff000000), cell(219, 0x00));
    EXPECT_EQ(convertPixel(0x00c08040), converter->cellFor(0x40 >> 2, 0x80 >> 2, 0xc0 >> 2));
    EXPECT_EQ(convertPixel(0x00030303), converter->cellFor(0, 0, 0));
}

TEST_F(ShadeTable, BlockOfOneRedPixelAveragesDown)
{
    const std::uint32_t block[4] = {0x0000ff, 0, 0, 0};
    std::uint16_t out = 0;
    converter->convert2x2(block, {0, 0, 2, 2}, 2, 0, 0, &out);
    EXPECT_EQ(out, cell(176, 0x04));  // red mean 63 is level 15
}

// The block means sum two channels per word; each must floor on its own and
// carry nothing into its neighbour, whatever bits 24-31 hold.
TEST(ShadeBlockMeans, EachChannelFloorsOnItsOwn)
{
    ShadeIndexEcho low(0);
    ShadeIndexEcho high(16);
    low.buildTable(0);
    high.buildTable(0);
    const auto index = [&](int blockSize, std::uint32_t fill, std::uint32_t corner) {
        std::vector<std::uint32_t> block(blockSize * blockSize, fill);
        block[0] = corner;
        std::uint16_t lowCell = 0;
        std::uint16_t highCell = 0;
        const ConvertRect rect{0, 0, blockSize, blockSize};
        if (blockSize == 2) {
            low.convert2x2(block.data(), rect, 2, 0, 0, &lowCell);
            high.convert2x2(block.data(), rect, 2, 0, 0, &highCell);
        } else {
            low.convert4x4(block.data(), rect, 4, 0, 0, &lowCell);
            high.convert4x4(block.data(), rect, 4, 0, 0, &highCell);
        }
        return static_cast<std::uint32_t>(highCell) << 16 | lowCell;
    };
    const auto colourIndex = [](int r, int g, int b) {
        return static_cast<std::uint32_t>((r >> 2) * 4096 + (g >> 2) * 64 + (b >> 2));
    };

    struct Case {
        const char* name;
        int blockSize;
        std::uint32_t fill, corner;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"white 2x2", 2, 0xffffffff, 0xffffffff, colourIndex(255, 255, 255)},
        {"white 4x4", 4, 0xffffffff, 0xffffffff, colourIndex(255, 255, 255)},
        {"red 4x4", 4, 0x000000ff, 0xff0000ff, colourIndex(255, 0, 0)},
        {"green 4x4", 4, 0x0000ff00, 0x0000ff00, colourIndex(0, 255, 0)},
        {"blue 4x4", 4, 0xffff0000, 0x00ff0000, colourIndex(0, 0, 255)},
        // 3 * 255 / 4 = 191 and 15 * 255 / 16 = 239 in every channel.
        {"one black in white 2x2", 2, 0x00ffffff, 0x00000000, colourIndex(191, 191, 191)},
        {"one black in white 4x4", 4, 0x00ffffff, 0x00000000, colourIndex(239, 239, 239)},
        // Red 3 * 4 / 4 = 3 stays in level 0; blue (252 + 3 * 255) / 4 = 254.
        {"mixed 2x2", 2, 0x00ff0004, 0x00fc0000, colourIndex(3, 0, 254)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(index(c.blockSize, c.fill, c.corner), c.expected);
    }
}

}  // namespace
