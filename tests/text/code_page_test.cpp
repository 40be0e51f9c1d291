/*
 * Checks the code page 437 table and the sixteen console colours against known values. Both tests
 * combine a rule that covers a run of entries with a list of single entries, some of them outside
 * the rule's reach.
 */
#include "text/code_page.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(CodePage, MapsTheTextModeCharacters)
{
    for (int c = 32; c <= 126; ++c)
        EXPECT_EQ(cp437ToUnicode[c], static_cast<char32_t>(c)) << c;

    struct Case {
        int code;
        char32_t unicode;
    };
    const Case cases[] = {
        {0, U' '},      {1, U'☺'},      {3, U'♥'},      {15, U'☼'},     {31, U'▼'},
        {127, U'⌂'},    {128, U'Ç'},    {158, U'₧'},    {176, U'░'},    {177, U'▒'},
        {178, U'▓'},    {179, U'│'},    {196, U'─'},    {201, U'╔'},    {219, U'█'},
        {220, U'▄'},    {221, U'▌'},    {222, U'▐'},    {223, U'▀'},    {224, U'α'},
        {227, U'π'},    {254, U'■'},    {255, U'\u00a0'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp437ToUnicode[c.code], c.unicode) << c.code;

    // Every code but 0, which shows as a space, has a character of its own.
    const std::set<char32_t> distinct(cp437ToUnicode.begin() + 1, cp437ToUnicode.end());
    // A set drops duplicates, so fewer than 255 means that two codes share a character.
    EXPECT_EQ(distinct.size(), 255u);
}

TEST(CodePage, ConsoleColoursAreTheVgaLevels)
{
    struct Case {
        int index;
        ConsoleRgb rgb;
    };
    const Case cases[] = {
        {0, {0, 0, 0}},        {1, {0, 0, 170}},      {6, {170, 85, 0}},
        {7, {170, 170, 170}},  {8, {85, 85, 85}},     {9, {85, 85, 255}},
        {14, {255, 255, 85}},  {15, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(consoleRgb[c.index].red, c.rgb.red);
        EXPECT_EQ(consoleRgb[c.index].green, c.rgb.green);
        EXPECT_EQ(consoleRgb[c.index].blue, c.rgb.blue);
    }
    // Bits 0, 1 and 2 of the index are blue, green and red; bit 3 brightens.
    for (int i = 1; i < 16; ++i) {
        // The list above covers these: 6 is brown, with green at 85 where the rule would give 170.
        if (i == 6 || i == 8)
            continue;
        SCOPED_TRACE(i);
        // For 12, bits 3 and 2 are set: red is 255, green and blue are 85.
        const int on = i & 8 ? 255 : 170;
        const int off = i & 8 ? 85 : 0;
        EXPECT_EQ(consoleRgb[i].blue, i & 1 ? on : off);
        EXPECT_EQ(consoleRgb[i].green, i & 2 ? on : off);
        EXPECT_EQ(consoleRgb[i].red, i & 4 ? on : off);
    }
}

}  // namespace
