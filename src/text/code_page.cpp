#include "text/code_page.h"

// 8-bit forms of the 6-bit DAC levels 0, 21, 42, 63; brown's green is the
// half level that tells it from dark yellow.
constexpr std::array<ConsoleRgb, 16> consoleRgb = {{
    {0x00, 0x00, 0x00},  // black
    {0x00, 0x00, 0xaa},  // blue
    {0x00, 0xaa, 0x00},  // green
    {0x00, 0xaa, 0xaa},  // cyan
    {0xaa, 0x00, 0x00},  // red
    {0xaa, 0x00, 0xaa},  // magenta
    {0xaa, 0x55, 0x00},  // brown
    {0xaa, 0xaa, 0xaa},  // light grey
    {0x55, 0x55, 0x55},  // dark grey
    {0x55, 0x55, 0xff},  // light blue
    {0x55, 0xff, 0x55},  // light green
    {0x55, 0xff, 0xff},  // light cyan
    {0xff, 0x55, 0x55},  // light red
    {0xff, 0x55, 0xff},  // light magenta
    {0xff, 0xff, 0x55},  // yellow
    {0xff, 0xff, 0xff},  // white
}};

constexpr std::array<char32_t, 256> cp437ToUnicode = {
    // 0x00: NUL shows blank; the rest of the control codes as the console draws them.
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20-0x7e: ASCII; 0x7f: house.
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80: accented letters and currency.
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 0xb0: shades, then box drawing; 0xdb-0xdf: full and half blocks.
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xe0: Greek and mathematics; 0xff: no-break space.
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00a0',
};
