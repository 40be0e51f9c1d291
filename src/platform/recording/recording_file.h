// What the recorders share: the kinds of file they write, told by the name's
// ending, and a file that exists under the name asked for only once it is
// complete.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

enum class RecordingFormat {
    mp4,   // H.264 and AAC
    mkv,   // H.264 and FLAC, or FFV1 and FLAC when lossless
    webm,  // VP9 and Opus
    cast,  // the terminal's bytes as an asciicast v2 recording
};

// For messages: every ending a recording may have.
constexpr const char* recordingEndings = ".mp4, .mkv, .webm or .cast";

// The format the ending of `path` asks for (in any letter case); false when
// the ending is none of recordingEndings.
bool recordingFormatOf(std::string_view path, RecordingFormat& format);

// A file written under a temporary name beside its target (so that the
// final rename stays on one file system) and renamed to the target when
// complete. Until then, and if anything fails, nothing is under the target's
// name; the temporary file goes when the object does, unless committed, or
// when a signal ends the process. From the first one on, a write beyond
// the file size limit fails (EFBIG) instead of ending the process.
class PartialFile {
public:
    explicit PartialFile(std::string target) : targetPath(std::move(target)) {}
    ~PartialFile() { abandon(); }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Makes the empty temporary file; "" or one line naming the place and
    // what is wrong with it.
    std::string create();
    // The file create() made, opened for writing from its start; null with
    // errno set when it cannot be.
    std::FILE* openStream() const;
    // Renames it to the target; "" or one line.
    std::string commit();
    // Removes it, if it is still there.
    void abandon();

    const std::string& path() const { return partialPath; }
    const std::string& target() const { return targetPath; }

private:
    std::string targetPath;
    std::string partialPath;
};
