// A module built for the next version of the module boundary, with both
// modules' entries: the program must refuse it by its version alone, never
// calling anything else in its table.
#include <cstdlib>

#include "platform/modules/module_boundary.h"

namespace {

Presenter* openWindow(const ProgramLends&, bool, ScaleMode)
{
    std::abort();
}

VideoRecording* openRecorder(const ProgramLends&, const VideoSetup&)
{
    std::abort();
}

}  // namespace

extern "C" QUORVALENTI_MODULE_EXPORT const WindowModule* quorvalentiWindow()
{
    static const WindowModule table = {moduleVersion + 1, openWindow};
    return &table;
}

extern "C" QUORVALENTI_MODULE_EXPORT const VideoModule* quorvalentiVideo()
{
    static const VideoModule table = {moduleVersion + 1, openRecorder};
    return &table;
}
