/*
 * Feeds terminal output through libvterm and reads the resulting screen back in forms that tests
 * can compare. Bytes passed to feed() update libvterm's cells, while termProp() copies title,
 * cursor and alternate-screen changes into the object's public fields. The readers fetch one cell
 * and translate it: foreground(), background() and look() speak console colour numbers, while
 * halves() keeps the colours as they were sent.
 */
#include "vterm_screen.h"

#include <array>

namespace {

// ANSI colour order is red-green-blue in bits 0-2, the console's
// blue-green-red; the exchange of 1 and 4, 3 and 6 is its own inverse.
constexpr std::array<int, 8> consoleColour = {0, 4, 2, 6, 1, 5, 3, 7};

int termProp(VTermProp prop, VTermValue* value, void* user)
{
    auto& self = *static_cast<VtermScreen*>(user);
    switch (prop) {
    case VTERM_PROP_ALTSCREEN:
        self.alternateScreen = value->boolean;
        break;
    case VTERM_PROP_CURSORVISIBLE:
        self.cursorVisible = value->boolean;
        break;
    case VTERM_PROP_TITLE:
        self.title = value->string;
        break;
    default:
        break;
    }
    // Non-zero tells libvterm that the property was handled.
    return 1;
}

int colourIndex(const VTermColor& colour, bool background)
{
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour))
        return -1;
    if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15)
        return -2;  // something the show never sends
    // Bit 3, the bright bit, is the same in both orders: ANSI 9, bright red, becomes 4 | 8 = 12.
    return consoleColour[colour.indexed.idx & 7] | (colour.indexed.idx & 8);
}

}  // namespace

VtermScreen::VtermScreen(int columns, int rows) : terminal(vterm_new(rows, columns))
{
    vterm_set_utf8(terminal, 1);
    screen = vterm_obtain_screen(terminal);
    static const VTermScreenCallbacks callbacks = {
        nullptr, nullptr, nullptr, termProp, nullptr, nullptr, nullptr, nullptr,
    };
    // Set before the reset, so that the properties the reset announces reach this object too;
    // `this` comes back as termProp's `user`.
    vterm_screen_set_callbacks(screen, &callbacks, this);
    // Without an alternate buffer libvterm's screen turns the switch down, and alternateScreen
    // would stay false.
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
}

VtermScreen::~VtermScreen()
{
    vterm_free(terminal);
}

void VtermScreen::feed(std::string_view bytes)
{
    vterm_input_write(terminal, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen);
}

void VtermScreen::resize(int columns, int rows)
{
    vterm_set_size(terminal, rows, columns);
}

VTermScreenCell VtermScreen::cell(int column, int row) const
{
    VTermScreenCell result{};
    // libvterm puts the row first, this class the column.
    vterm_screen_get_cell(screen, VTermPos{row, column}, &result);
    return result;
}

char32_t VtermScreen::character(int column, int row) const
{
    return cell(column, row).chars[0];
}

int VtermScreen::foreground(int column, int row) const
{
    return colourIndex(cell(column, row).fg, false);
}

int VtermScreen::background(int column, int row) const
{
    return colourIndex(cell(column, row).bg, true);
}

// The order matters: blank cells and equal colours go first, so the shades below have two
// different colours to swap. Medium shade covers half the cell, so 7 on 1 and 1 on 7 look the same
// and both become 1 on 7.
VtermScreen::Look VtermScreen::lookOf(char32_t character, int foreground, int background)
{
    constexpr char32_t lightShade = U'\u2591', mediumShade = U'\u2592', darkShade = U'\u2593', fullBlock = U'\u2588';
    if (character == 0 || character == U' ')
        return {U' ', background, background};
    if (character == fullBlock || foreground == background)
        return {U' ', foreground, foreground};
    if (character == darkShade)
        return {lightShade, background, foreground};
    if (character == mediumShade && foreground > background)
        return {mediumShade, background, foreground};
    return {character, foreground, background};
}

namespace {

long colourOf(const VTermColor& colour, bool background)
{
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&colour) : VTERM_COLOR_IS_DEFAULT_FG(&colour))
        return -1;
    // Bit 24 keeps palette numbers apart from 24-bit colours: palette 1 is 0x1000001, while red 1
    // alone is 0x000001.
    if (VTERM_COLOR_IS_INDEXED(&colour))
        return VtermScreen::paletteColour | colour.indexed.idx;
    return colour.rgb.red | colour.rgb.green << 8 | static_cast<long>(colour.rgb.blue) << 16;
}

}  // namespace

VtermScreen::Halves VtermScreen::halves(int column, int row) const
{
    const VTermScreenCell c = cell(column, row);
    const long ink = colourOf(c.fg, false), paper = colourOf(c.bg, true);
    switch (c.chars[0]) {
    case U'\u2580':
        return {ink, paper};
    case U'\u2584':
        return {paper, ink};
    case U'\u2588':
        return {ink, ink};
    case 0:
    case U' ':
        return {paper, paper};
    default:
        return {-2, -2};
    }
}

VtermScreen::Look VtermScreen::look(int column, int row) const
{
    return lookOf(character(column, row), foreground(column, row), background(column, row));
}
