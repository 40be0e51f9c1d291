// A terminal emulator in the test: the bytes the show writes go in, and the
// screen a user would see comes out, cell by cell.
#pragma once

#include <vterm.h>

#include <string>
#include <string_view>

class VtermScreen {
public:
    VtermScreen(int columns, int rows);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void feed(std::string_view bytes);
    void resize(int columns, int rows);

    char32_t character(int column, int row) const;
    // Console colour 0-15 (attribute order) of a cell, or -1 for the
    // terminal's default colour.
    int foreground(int column, int row) const;
    int background(int column, int row) const;

    // What a person sees in a cell, written one way for every way of
    // showing it: a space, a full block or any character in one colour on
    // the same colour is that colour alone (character U' ', both colours the
    // same); a dark shade is a light shade with the colours swapped; a medium
    // shade has the lower colour number as its ink.
    struct Look {
        char32_t character;
        int foreground, background;
        bool operator==(const Look&) const = default;
    };
    Look look(int column, int row) const;
    // The look of a cell that holds `character` in those colours.
    static Look lookOf(char32_t character, int foreground, int background);

    // The colours a person sees in the upper and the lower half of a cell
    // drawn with a half block, a space or a full block: 24-bit colours as
    // 0xBBGGRR, palette colours as paletteColour | their number (0-255 as
    // sent), -1 for the terminal's default; -2 for any other character.
    static constexpr long paletteColour = 1L << 24;
    struct Halves {
        long upper, lower;
        bool operator==(const Halves&) const = default;
    };
    Halves halves(int column, int row) const;

    bool alternateScreen = false;
    bool cursorVisible = true;
    std::string title;

private:
    VTermScreenCell cell(int column, int row) const;
    VTerm* terminal;
    VTermScreen* screen;
};
