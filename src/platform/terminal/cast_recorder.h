// The show as a terminal recording: an asciicast v2 file, the format
// terminal-session players replay. A header line, then one output event per
// frame holding exactly the bytes the terminal would be sent for it (only
// the cells that changed), stamped with the frame's song time.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/recording/recording.h"
#include "platform/recording/recording_file.h"
#include "platform/terminal/terminal_encoder.h"

class CastRecorder final : public Recording {
public:
    // Frames are stamped 1/fps s apart, the first at 0.
    CastRecorder(std::string path, std::string title, int fps);
    ~CastRecorder() override;

    // Creates the file under a temporary name and writes the header.
    bool setUp(void (*say)(const std::string& line)) override;
    bool present(const CellGrid& cells, const FrameBuffer& drawn) override;
    PresenterInput poll() override { return PresenterInput::none; }
    // Without finish first, removes the partial file.
    void shutDown() override;

    bool finish() override;

private:
    bool fail(const std::string& what);

    PartialFile file;
    std::string title;
    int fps;
    std::FILE* out = nullptr;
    std::unique_ptr<char[]> buffer;
    TerminalEncoder encoder;
    std::string line;  // one event, reused
    long frames = 0;
};
