// The show as a video file with its song: every grid presented becomes one
// frame of the console as a screenshot draws it, and the song's own samples,
// handed over by the fixed-step output as they are rendered, become the
// sound track, in step sample for sample: frame n of the recording shows
// the moment n/fps s of its sound. The recorder is made with FFmpeg's
// libraries in a module of its own, which the program opens only to record
// (modules.h); the program sees it only through this interface.
#pragma once

#include <string>

#include "platform/recording/recording.h"
#include "platform/recording/recording_file.h"

constexpr int recordingSampleRate = 48000;

// An upload's frame: the size at which video sites keep the most of a
// picture, which an even whole factor fills with 2x2 squares of one colour.
constexpr int uploadWidth = 2560;
constexpr int uploadHeight = 1440;
constexpr int uploadScale = 2;

struct VideoSetup {
    std::string path;
    RecordingFormat format = RecordingFormat::mp4;  // mp4, mkv or webm
    int scale = 1;          // each console pixel as a scale x scale square
    bool lossless = false;  // .mkv only: FFV1 in RGB and FLAC
    bool fast = false;      // the quickest settings, for a file several times bigger
    // .mp4 only: for a video site to code again, the picture enlarged by
    // uploadScale and centred on black in the upload's frame at about
    // 24 Mbit/s; `scale` is not used.
    bool upload = false;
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

// setUp creates the file under a temporary name, opens the encoders, writes
// the header and starts taking the fixed-step output's sound; it fails with
// problem() naming what is missing or where it cannot write. finish ends
// the sound track at the last frame's end (the song must have been heard
// that far), drains the encoders and completes the file.
class VideoRecording : public Recording {
public:
    // Where the recorder's time went so far.
    virtual const RecordingTimes& times() const = 0;
};
