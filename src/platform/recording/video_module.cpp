// The video module's entry (module_boundary.h).
#include "platform/modules/module_boundary.h"
#include "platform/recording/video_recorder.h"

namespace {

// The recorder keeps both lent functions and calls the listener setter even from its destructor,
// so they must outlive it.
VideoRecording* openRecorder(const ProgramLends& lent, const VideoSetup& setup)
{
    return new VideoRecorder(setup, lent.setFixedStepListener, lent.quitRequested);
}

}  // namespace

extern "C" QUORVALENTI_MODULE_EXPORT const VideoModule* quorvalentiVideo()
{
    // Static, so the returned pointer stays valid after the call.
    static const VideoModule table = {moduleVersion, openRecorder};
    return &table;
}
