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

    bool alternateScreen = false;
    bool cursorVisible = true;
    std::string title;

private:
    VTermScreenCell cell(int column, int row) const;
    VTerm* terminal;
    VTermScreen* screen;
};
