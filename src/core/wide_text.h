// Windows names files and gives the command line in UTF-16, through its
// wide calls; inside the program all text is UTF-8. These cross between the
// two (wide_text_windows.cpp, built for Windows alone).
#pragma once

#include <string>
#include <string_view>

// `utf8` as UTF-16; a byte that is no part of a character becomes U+FFFD.
std::wstring wideText(std::string_view utf8);

// `wide` as UTF-8; half a surrogate pair becomes U+FFFD.
std::string utf8Text(std::wstring_view wide);
