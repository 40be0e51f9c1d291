// The video recorder itself, with FFmpeg's libraries behind it: the video
// module's own class, which the program never sees. The program reaches it
// through VideoRecording (video_recording.h), made by the module's entry.
#pragma once

#include <memory>
#include <string>

#include "platform/recording/recording_file.h"
#include "platform/recording/video_recording.h"
#include "platform/sound/audio_output.h"

class VideoRecorder final : public VideoRecording {
public:
    // `listenTo` sets the fixed-step output's listener, the program's own
    // (setFixedStepListener), lent to the module, as is `quitRequested`:
    // a quit request stops finish, and the file is not completed.
    VideoRecorder(VideoSetup setup, void (*listenTo)(AudioListener listener, void* context),
                  bool (*quitRequested)());
    ~VideoRecorder() override;

    bool setUp(void (*say)(const std::string& line)) override;
    bool present(const CellGrid& cells, const FrameBuffer& drawn) override;
    PresenterInput poll() override { return PresenterInput::none; }
    // Without finish first, stops and removes the partial file.
    void shutDown() override;
    bool finish() override;
    const RecordingTimes& times() const override { return spent; }

private:
    struct Session;
    // The fixed-step output's listener: every block of the song as rendered.
    static void hearSong(void* recorder, const float* samples, int frames);
    bool fail(const std::string& what);
    bool encodePicture();

    VideoSetup setup;
    void (*listenTo)(AudioListener listener, void* context);
    bool (*quitRequested)();
    PartialFile file;
    std::unique_ptr<Session> session;
    RecordingTimes spent;
};
