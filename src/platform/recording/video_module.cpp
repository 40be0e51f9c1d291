// What the video module shows the program (see modules.h).
#include "platform/recording/video_recorder.h"

extern "C" __attribute__((visibility("default"))) VideoRecording* quorvalentiVideoRecorder(const VideoSetup* setup)
{
    return new VideoRecorder(*setup);
}
