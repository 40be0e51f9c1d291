// What screenshot.cpp and the platform's file of screenshots share: writing
// the PNG is the same everywhere, putting it in place under its name is the
// platform's (screenshot_file_posix.cpp, screenshot_file_windows.cpp).
#pragma once

#include <string>

#include "platform/surfaces/screenshot.h"

// Where libpng writes, and the first error it met there.
struct PngFile {
    int fd;
    int error = 0;
};

// The pixels as an 8-bit RGB PNG. Returns "" when written, else why not.
std::string writePng(PngFile& file, const ScreenshotPixels& pixels);
