// The show without a terminal and without a sound card: the song advances
// by a fixed step per frame and frames run as fast as the machine allows.
// Used to time the scenes, to picture the console at any moment of the
// song, and to record the show.
// Both run after loading, in a fixed-step sound session of `fps` steps per
// second; the song has not been started yet.
#pragma once

#include <cstdint>
#include <string>

#include "core/frame.h"
#include "text/converters.h"

// --bench: the whole show, one frame per step, each converted into cellGrid
// but not presented. Prints, for every scene routine, the frames it ran and
// the median and maximum time it took per frame, the same for the grey remap
// and the conversion, a digest of every converted grid, and why the show
// ended. Returns the exit status: 0 when the show ended by the song's wrap
// to order 0 after the end was armed.
int runBench(int fps, CellMode mode);

// --screenshot: the show up to `seconds` of song time, then the console as it
// would look then, written to `path` as a PNG. Returns the exit status.
int runScreenshot(int fps, CellMode mode, double seconds, const char* path);

// --record: the show, or the song time from `from` to `to` seconds when
// `to` is not negative, recorded as it runs into `file`, whose ending says
// what kind of file to make: a video with the song, or a terminal
// recording. Shows its progress on standard error. Ctrl-C (a quit request)
// stops it; then, as after any failure, no file is left. Returns the exit status.
struct RecordRequest {
    std::string file;
    double from = 0.0;
    double to = -1.0;
    int scale = 1;
    bool lossless = false;
    bool fast = false;
    bool upload = false;
};
int runRecord(int fps, CellMode mode, const RecordRequest& request);

// The digest --bench prints: 64-bit FNV-1a over the cells of every converted
// grid in turn, starting from gridDigestStart.
constexpr std::uint64_t gridDigestStart = 14695981039346656037ull;
std::uint64_t gridDigest(std::uint64_t digest, const CellGrid& cells);
