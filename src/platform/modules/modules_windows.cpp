// The modules' platform half on Windows. The .exe is the whole show, so
// the window's module is linked into it rather than opened as a DLL
// (window_module.cpp, built into the program), and its entry is found here
// by name. There is no video recorder: FFmpeg is not built for Windows, and
// the terminal recording (.cast) needs none.
#include "platform/modules/module_boundary.h"
#include "platform/modules/module_loader.h"
#include "platform/modules/modules.h"

#include <string_view>

extern "C" const WindowModule* quorvalentiWindow();

void* moduleEntry(const char* file, const char* entry, std::string& where, std::string& problem)
{
    where = std::string(file) + " (built in)";
    if (std::string_view(entry) == windowModule.entry)
        return reinterpret_cast<void*>(quorvalentiWindow);
    if (std::string_view(entry) == videoModule.entry)
        problem = "this build records only .cast";
    else
        problem = where + " has no " + entry;
    return nullptr;
}

// A Windows session always has a desktop to open a window on.
bool displayAvailable()
{
    return true;
}

bool videoRecordingBuilt()
{
    return false;
}
