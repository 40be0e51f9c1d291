// The show as a video file with its song: every grid presented becomes one
// frame of the console as a screenshot draws it, and the song's own samples,
// handed over by the fixed-step output as they are rendered, become the
// sound track, in step sample for sample: frame n of the recording shows
// the moment n/fps s of its sound. Made with FFmpeg's libraries, in a
// module of its own that the program opens only to record (modules.h).
#pragma once

#include <memory>
#include <string>

#include "platform/surfaces/presenter.h"
#include "platform/recording/recording_file.h"

constexpr int recordingSampleRate = 48000;

struct VideoSetup {
    std::string path;
    RecordingFormat format = RecordingFormat::mp4;  // mp4, mkv or webm
    int scale = 1;          // each console pixel as a scale x scale square
    bool lossless = false;  // .mkv only: FFV1 in RGB and FLAC
    int fps = 60;           // frames presented per second of song
    // The show's frame the recording begins with. The song is heard from its
    // start all the same, and its sound from that frame's moment on is kept.
    long firstFrame = 0;
};

// Where the recorder's time went, in seconds on the calling thread.
struct RecordingTimes {
    double paintingCells = 0.0;      // the font's pixels, in the 16 colours, enlarged
    double convertingColours = 0.0;  // RGB to the video's pixel format
    double encodingVideo = 0.0;      // the video encoder and the muxer
    double encodingAudio = 0.0;      // resampling, the audio encoder and the muxer
};

// What the program sees of a video recorder. The recorder's code is in the
// module, so the program reaches it only through these virtual functions.
class VideoRecording : public Presenter {
public:
    // Ends the sound track at the last frame's end (the song must have been
    // heard that far), drains the encoders and completes the file under its
    // name. False with problem() saying why; then no file is left.
    virtual bool finish() = 0;
    // Where the recorder's time went so far.
    virtual const RecordingTimes& times() const = 0;
};

class VideoRecorder final : public VideoRecording {
public:
    explicit VideoRecorder(VideoSetup setup);
    ~VideoRecorder() override;

    // Creates the file under a temporary name, opens the encoders, writes
    // the header and starts taking the fixed-step output's sound. False
    // with problem() naming what is missing or where it cannot write.
    bool setUp(void (*say)(const std::string& line)) override;
    bool present(const CellGrid& cells) override;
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
    PartialFile file;
    std::unique_ptr<Session> session;
    RecordingTimes spent;
};
