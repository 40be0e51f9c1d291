// Writes Impulse Tracker modules (.it, format 2.14, instrument mode).
//
// A module is described as plain data (samples, instruments, patterns and
// the order list) and turned into the bytes of a file by writeIt(). Numbers
// are those a tracker shows: instruments and samples count from 1 in cells
// and key maps, notes are 0..119 with C-5 = 60, effects are letters.
//
//     #include "itwriter/it_writer.h"
//
//     itw::Module song;
//     song.samples.push_back({.name = "sine", .pcm = makeSine(), .loop = itw::SampleLoop{0, 256}});
//     song.instruments.push_back({.name = "lead", .sample = 1});
//     itw::Pattern& p = song.patterns.emplace_back(64);
//     p.at(0, 0) = {.note = itw::note('C', 5), .instrument = 1, .volume = 48};
//     song.orders = {0};
//     std::vector<std::uint8_t> bytes = itw::writeIt(song);
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace itw {

constexpr int maxChannels = 64;
constexpr int minRows = 32;
constexpr int maxRows = 200;
constexpr int maxEnvelopeNodes = 25;

// Special note values of a cell; 0..119 are notes.
constexpr int noNote = -1;
constexpr int noteOff = 255;
constexpr int noteCut = 254;
constexpr int noteFade = 246;

// Order list entries besides pattern numbers.
constexpr std::uint8_t orderSkip = 254;  // "+++", passed over in playback

// Note number from a letter ('C'..'B'), an octave (0..9) and a sharp.
constexpr int note(char letter, int octave, bool sharp = false)
{
    constexpr int semitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    return octave * 12 + semitones[letter - 'A'] + (sharp ? 1 : 0);
}

// Volume-column values (the column holds one of these or nothing).
constexpr int volume(int v) { return v; }              // 0..64
constexpr int panning(int p) { return 128 + p; }       // 0..64, 32 = centre
constexpr int volumeSlideUp(int x) { return 85 + x; }  // 0..9
constexpr int volumeSlideDown(int x) { return 95 + x; }

struct Cell {
    int note = noNote;    // 0..119, noteOff, noteCut, noteFade or noNote
    int instrument = 0;   // 1-based; 0 = none
    int volume = -1;      // raw volume-column byte (see volume(), panning()); -1 = none
    char effect = 0;      // 'A'..'Z'; 0 = none
    std::uint8_t param = 0;

    bool empty() const { return note == noNote && instrument == 0 && volume < 0 && effect == 0; }
};

struct Pattern {
    explicit Pattern(int rowCount = 64) : rows(rowCount), cells(static_cast<std::size_t>(rowCount) * maxChannels) {}

    Cell& at(int row, int channel) { return cells.at(static_cast<std::size_t>(row) * maxChannels + channel); }
    const Cell& at(int row, int channel) const { return cells.at(static_cast<std::size_t>(row) * maxChannels + channel); }

    int rows;
    std::vector<Cell> cells;  // row-major, maxChannels per row
};

struct SampleLoop {
    std::uint32_t begin = 0;  // first frame of the loop
    std::uint32_t end = 0;    // one past its last frame
    bool pingPong = false;
};

struct Sample {
    std::string name{};
    std::vector<std::int16_t> pcm{};  // mono, full 16-bit scale
    int bits = 16;                  // 8 stores only the high byte of each value
    std::uint32_t c5Speed = 8363;   // playback rate of C-5, in Hz
    int defaultVolume = 64;         // 0..64
    int globalVolume = 64;          // 0..64
    std::optional<int> defaultPan{};  // 0..64; none = the instrument's or channel's
    std::optional<SampleLoop> loop{};
    std::optional<SampleLoop> sustainLoop{};
};

struct EnvelopeNode {
    std::uint16_t tick = 0;
    int value = 0;  // volume 0..64; panning and pitch -32..32
};

struct Envelope {
    std::vector<EnvelopeNode> nodes{};  // empty = envelope off; at most 25
    std::optional<std::array<int, 2>> loop{};     // first and last node of the loop
    std::optional<std::array<int, 2>> sustain{};  // first and last node of the sustain loop
    bool filter = false;                         // pitch envelope drives the filter instead
};

enum class NewNoteAction : std::uint8_t { cut = 0, keepPlaying = 1, off = 2, fade = 3 };
enum class DuplicateCheck : std::uint8_t { off = 0, note = 1, sample = 2, instrument = 3 };
enum class DuplicateAction : std::uint8_t { cut = 0, off = 1, fade = 2 };

// Notes firstNote..lastNote play `sample` instead of the instrument's own.
struct KeySplit {
    int firstNote = 0;
    int lastNote = 119;
    int sample = 0;  // 1-based
};

struct Instrument {
    std::string name{};
    int sample = 0;  // 1-based sample for every note not in `splits`; 0 = silent
    std::vector<KeySplit> splits{};
    NewNoteAction newNoteAction = NewNoteAction::cut;
    DuplicateCheck duplicateCheck = DuplicateCheck::off;
    DuplicateAction duplicateAction = DuplicateAction::cut;
    int fadeOut = 0;         // 0..256: volume lost per tick once fading, in 1/1024 of full
    int globalVolume = 128;  // 0..128
    std::optional<int> defaultPan{};  // 0..64; none = the channel's
    int randomVolume = 0;    // 0..100 %
    int randomPan = 0;       // 0..64
    Envelope volumeEnvelope{};
    Envelope panEnvelope{};
    Envelope pitchEnvelope{};
};

struct Module {
    std::string name{};
    int channels = 4;                  // channels in use, 1..64
    std::vector<int> channelPan{};     // 0..64 each; missing = centre
    int initialSpeed = 6;              // ticks per row
    int initialTempo = 125;            // BPM: a tick lasts 2.5 / tempo s
    int globalVolume = 128;            // 0..128
    int mixVolume = 48;                // 0..128
    int separation = 128;              // 0..128
    std::array<std::uint8_t, 2> highlight = {4, 16};
    std::vector<std::uint8_t> orders{};// pattern numbers or orderSkip; the end marker is added
    std::vector<Sample> samples{};
    std::vector<Instrument> instruments{};
    std::vector<Pattern> patterns{};
};

// A module that cannot be written as it stands (a value out of range).
struct WriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The bytes of an .it file; throws WriteError naming the offending field.
std::vector<std::uint8_t> writeIt(const Module& module);

}  // namespace itw
