// "Vornik": the show's song, in A minor at 130 BPM, speed 6, sixteen rows to
// a bar. Its order list is the show's script, one pattern per order:
//
//   0      intro under the fade from black: pads, plucks, the theme on bells
//   1      128 rows: a build, then the drop on row 64, where the opening
//          flashes and arms the end
//   2-3    the drop goes on with the theme on the lead, held back so
//          that the second tunnel tops it
//   4      32 rows leading out while the picture fades to black
//   5-8    the tunnel: a rolling groove, then a second theme from order 7
//   9-10   the logo: the stab (instrument 9) plays the theme's rhythm alone
//   11     the mesh: no drums, slow chords, the theme on bells at half speed
//   12-15  the twisted bar: a descending cadence driven by the bar hit
//          (instrument 8), the theme sequenced down it from order 14
//   16-17  the finale fades in: the bar's last hits, then a calm stretch
//   18-21  the second tunnel, the song's peak: the theme with a second
//          voice under the lead and bells above it, then the second
//   22-23  the finale's ending: the theme once more, a last chord, silence
//
// Orders 5, 7, 12, 14, 18 and 20 open with a white flash on screen, so they
// open with a crash here; the song then wraps to order 0, which ends the show.
// The drops (order 1 row 64, orders 5, 18 and 22) land after two beats in
// which only the riser or the swell sounds.
#include "song.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "sounds.h"

namespace {

using itw::Pattern;
using namespace song;

static_assert(barHit == barInstrument && stab == logoInstrument);

enum Channel : int {
    kickCh,
    clapCh,
    hatCh,
    openHatCh,
    bassCh,
    padCh,  // four voices
    pluckCh = padCh + 4,
    pluckEchoCh,
    leadCh,
    leadEchoCh,
    stabCh,
    barHitCh,
    fxCh,     // crashes
    riserCh,  // risers and swells, and the booms on the rows they lead to
    bellCh,
    bellEchoCh,
    riffCh,     // the middle register's riff
    counterCh,  // a second voice under the lead
    channelCount
};

constexpr int barRows = 16;

// "A4", "C#5", "Bb3": a note as a tracker writes it.
constexpr int n(const char* name)
{
    const int shift = name[1] == '#' ? 1 : name[1] == 'b' ? -1 : 0;
    return itw::note(name[0], name[shift ? 2 : 1] - '0') + shift;
}

// ---- Harmony

struct Chord {
    int bass;               // root, low in the bass's range
    std::array<int, 4> pad;  // the pad's voicing
    std::array<int, 4> arp;  // rising chord tones for the plucks, round A4
};

constexpr Chord Am{n("A1"), {n("A3"), n("C4"), n("E4"), n("A4")}, {n("A4"), n("C5"), n("E5"), n("A5")}};
constexpr Chord F{n("F1"), {n("A3"), n("C4"), n("F4"), n("A4")}, {n("A4"), n("C5"), n("F5"), n("A5")}};
constexpr Chord C{n("C2"), {n("G3"), n("C4"), n("E4"), n("G4")}, {n("G4"), n("C5"), n("E5"), n("G5")}};
constexpr Chord G{n("G1"), {n("G3"), n("B3"), n("D4"), n("G4")}, {n("G4"), n("B4"), n("D5"), n("G5")}};
constexpr Chord Em{n("E1"), {n("G3"), n("B3"), n("E4"), n("G4")}, {n("G4"), n("B4"), n("E5"), n("G5")}};
constexpr Chord E{n("E1"), {n("G#3"), n("B3"), n("E4"), n("G#4")}, {n("G#4"), n("B4"), n("E5"), n("G#5")}};
constexpr Chord Fmaj7{n("F1"), {n("F3"), n("A3"), n("C4"), n("E4")}, {n("F4"), n("A4"), n("C5"), n("E5")}};
constexpr Chord Em7{n("E1"), {n("G3"), n("B3"), n("D4"), n("E4")}, {n("E4"), n("G4"), n("B4"), n("D5")}};
constexpr Chord Dm7{n("D2"), {n("F3"), n("A3"), n("C4"), n("D4")}, {n("D4"), n("F4"), n("A4"), n("C5")}};
constexpr Chord Esus4{n("E1"), {n("A3"), n("B3"), n("E4"), n("A4")}, {n("E4"), n("A4"), n("B4"), n("E5")}};

// Whether the note is one of the chord's, in any octave.
bool inChord(const Chord& chord, int note)
{
    for (const std::array<int, 4>& tones : {chord.pad, chord.arp})
        for (int tone : tones)
            if ((tone - note) % 12 == 0)
                return true;
    return false;
}

// The highest tone of the chord at least a minor third below `note`: a
// second voice under a tune that never leaves the harmony.
int toneBelow(const Chord& chord, int note)
{
    int below = note - 3;
    while (!inChord(chord, below))
        --below;
    return below;
}

const std::vector<Chord> mainChords{Am, F, C, G};      // i VI III VII
const std::vector<Chord> tunnelChords{Am, Em, F, G};
const std::vector<Chord> meshChords{Fmaj7, Em7, Dm7, Esus4, Fmaj7, E};
const std::vector<Chord> barChords{Am, G, F, E};       // the descending cadence
const std::vector<Chord> leadOutChords{F, G};
const std::vector<Chord> outroChords{F, G, Am, Am};

// ---- Tunes, a bar to a string: a note, "." to hold or rest, "=" to let go

// The main theme: a rising 3-3-4 figure, answered by a fall.
constexpr const char* themeA[] = {
    "E5 . . A5 . . B5 . . . C6 . B5 . . .",
    "A5 . . . . . . . G5 . F5 . E5 . . .",
    "E5 . . G5 . . A5 . . . C6 . D6 . . .",
    "B5 . . . . . A5 . G5 . . . D5 . . .",
};
constexpr const char* themeAReply[] = {
    "E5 . . A5 . . B5 . . . C6 . B5 . . .",
    "A5 . . . . . C6 . . . A5 . G5 . F5 .",
    "E5 . . G5 . . A5 . . . C6 . E6 . . .",
    "D6 . . . . . B5 . . . G5 . A5 . B5 .",
};
// The tunnel's theme, driven by its syncopation.
constexpr const char* themeB[] = {
    "A5 . . C6 . . E6 . D6 . . C6 . . B5 .",
    "B5 . . G5 . . E5 . . . . . G5 . A5 .",
    "A5 . . C6 . . F6 . E6 . . C6 . . A5 .",
    "B5 . . . . . D6 . . . . . B5 . G5 .",
};
constexpr const char* themeBReply[] = {
    "A5 . . C6 . . E6 . D6 . . C6 . . B5 .",
    "B5 . . G5 . . E5 . . . G5 . B5 . E6 .",
    "F6 . . E6 . . C6 . A5 . . C6 . . F6 .",
    "D6 . . . . . B5 . . . G5 . A5 . B5 .",
};
// The main theme's figure sequenced down the bar's cadence.
constexpr const char* themeC[] = {
    "E5 . . A5 . . B5 . . . C6 . B5 . . .",
    "D5 . . G5 . . A5 . . . B5 . A5 . . .",
    "C5 . . F5 . . G5 . . . A5 . G5 . . .",
    "B4 . . E5 . . G#5 . . . B5 . G#5 . . .",
};
constexpr const char* themeCReply[] = {
    "A5 . . E6 . . D6 . . . C6 . B5 . . .",
    "G5 . . D6 . . C6 . . . B5 . A5 . . .",
    "F5 . . C6 . . B5 . . . A5 . G5 . . .",
    "E5 . . G#5 . . B5 . . . D6 . E6 . . .",
};
// The main theme at half speed, for the mesh.
// Every note a tone of its chord (Fmaj7 Em7 Dm7 Esus4 Fmaj7 E), but the
// passing D over Esus4 and E.
constexpr const char* meshTheme[] = {
    "E5 . . . . . A5 . . . . . C6 . . .",
    ". . . . B5 . . . D6 . . . . . . .",
    "A5 . . . . . D6 . . . . . E6 . . .",
    ". . . . A5 . . . B5 . . . . . . .",
    "E5 . . . . . A5 . . . . . C6 . . .",
    ". . . . B5 . . . D6 . . . G#5 . . .",
};
constexpr const char* restBar = ". . . . . . . . . . . . . . . .";

// ---- Writing patterns

// A volume that moves evenly from `from` to `to` across a layer's rows.
struct Ramp {
    Ramp(int level) : from(level), to(level) {}  // a plain number is a steady level
    Ramp(int start, int end) : from(start), to(end) {}
    int at(int step, int steps) const { return from + (to - from) * step / std::max(steps, 1); }
    int from, to;
};

struct Bars {
    int first, last;  // last is one past the end
};

// One pattern and the chord of each of its bars.
class Section {
public:
    // The lead holds its notes until told to let go: a pattern lets go of the
    // previous one's last note unless its own tune starts on the first row.
    Section(int bars, const std::vector<Chord>& progression) : pattern(bars * barRows), chords(progression)
    {
        release(0, leadCh);
        release(0, leadEchoCh);
        release(0, counterCh);
    }

    int rows() const { return pattern.rows; }
    const Chord& chord(int row) const { return chords[static_cast<std::size_t>(row / barRows) % chords.size()]; }

    void play(int row, int channel, int note, int instrument, int volume)
    {
        if (row < 0 || row >= rows())
            return;
        pattern.at(row, channel) = {.note = note, .instrument = instrument, .volume = itw::volume(std::clamp(volume, 0, 64))};
    }
    bool sameChord(int a, int b) const { return chord(a).pad == chord(b).pad; }

    // The echo of a note played on row `from`, `delay` rows later, only where
    // the channel is free (echoes never hide the original) and not into a
    // chord that lacks the note: a delay would smear the change.
    void echo(int from, int delay, int channel, int note, int instrument, int volume)
    {
        const int row = from + delay;
        if (row < rows() && pattern.at(row, channel).empty() && (sameChord(from, row) || inChord(chord(row), note)))
            play(row, channel, note, instrument, volume);
    }
    void release(int row, int channel)
    {
        if (row >= 0 && row < rows())
            pattern.at(row, channel) = {.note = itw::noteOff};
    }
    void clear(int row, int channel) { pattern.at(row, channel) = {}; }
    // Silences a channel within two rows: a volume slide (D) on each, then a
    // cut, so that nothing clicks.
    void fade(int row, int channel)
    {
        for (int r = row; r < row + 2; ++r)
            if (r < rows() && pattern.at(r, channel).note == itw::noNote)
                effect(r, channel, 'D', 0x08);
        if (row + 2 < rows())
            pattern.at(row + 2, channel) = {.note = itw::noteCut};
    }
    void effect(int row, int channel, char letter, std::uint8_t param)
    {
        if (row < rows()) {
            pattern.at(row, channel).effect = letter;
            pattern.at(row, channel).param = param;
        }
    }

    // The pattern, each echo let go where the chord changes under a note
    // the new chord lacks.
    Pattern finished()
    {
        for (int channel : {int{pluckEchoCh}, int{leadEchoCh}, int{bellEchoCh}}) {
            int sounding = -1;
            for (int row = 0; row < rows(); ++row) {
                itw::Cell& cell = pattern.at(row, channel);
                if (row > 0 && !sameChord(row - 1, row) && sounding >= 0 && !inChord(chord(row), sounding) && cell.empty())
                    cell = {.note = itw::noteOff};
                if (cell.note >= 0 && cell.note < 120)
                    sounding = cell.note;
                else if (cell.note == itw::noteOff || cell.note == itw::noteCut)
                    sounding = -1;
            }
        }
        return pattern;
    }

    Pattern pattern;

private:
    std::vector<Chord> chords;
};

// Calls f(row, step, steps) for every row of the bars whose place in its bar
// is one of `at`.
template <class Each>
void onRows(const Section& s, Bars bars, std::initializer_list<int> at, Each each)
{
    const int first = bars.first * barRows;
    const int last = std::min(bars.last * barRows, s.rows());
    for (int row = first; row < last; ++row)
        if (std::find(at.begin(), at.end(), row % barRows) != at.end())
            each(row, row - first, last - first);
}

constexpr std::initializer_list<int> beats = {0, 4, 8, 12};
constexpr std::initializer_list<int> backBeats = {4, 12};
constexpr std::initializer_list<int> offBeats = {2, 6, 10, 14};
constexpr std::initializer_list<int> eighths = {0, 2, 4, 6, 8, 10, 12, 14};
constexpr std::initializer_list<int> sixteenths = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// ---- Drums

void kicks(Section& s, Bars bars, Ramp volume)
{
    onRows(s, bars, beats, [&](int row, int i, int steps) { s.play(row, kickCh, n("C5"), kick, volume.at(i, steps)); });
}

void claps(Section& s, Bars bars, Ramp volume)
{
    onRows(s, bars, backBeats, [&](int row, int i, int steps) { s.play(row, clapCh, n("C5"), clap, volume.at(i, steps)); });
}

// Closed hats on the off-beats, and ghost notes between them when busy.
void hats(Section& s, Bars bars, Ramp volume, bool busy)
{
    onRows(s, bars, busy ? sixteenths : offBeats, [&](int row, int i, int steps) {
        const int v = volume.at(i, steps);
        s.play(row, hatCh, n("C5"), closedHat, row % 4 == 2 ? v : row % 2 ? v / 2 : v * 2 / 3);
    });
}

void openHats(Section& s, Bars bars, Ramp volume)
{
    onRows(s, bars, offBeats, [&](int row, int i, int steps) { s.play(row, openHatCh, n("C5"), openHat, volume.at(i, steps)); });
}

// A snare roll on the clap, every `step` rows from `from` up to `to`.
void roll(Section& s, int from, int to, int step, Ramp volume)
{
    for (int row = from; row < to; row += step)
        s.play(row, clapCh, n("C5"), clap, volume.at(row - from, to - from));
}

// A hit where the drum's channel is free, so that rolls and fills stay.
void hit(Section& s, int row, int channel, int instrument, int volume)
{
    if (row < s.rows() && s.pattern.at(row, channel).empty())
        s.play(row, channel, n("C5"), instrument, volume);
}

// The groove played a little differently in each bar of a four-bar phrase:
// the first bar plain, then ghost claps, a kick off the beat, the open hat
// moved, and a fill to close the phrase. `flavour` (the order's number)
// picks which of three ways each bar takes, so neighbouring orders differ.
void vary(Section& s, Bars bars, int flavour, int level)
{
    const int ghost = level * 2 / 5;
    for (int bar = bars.first; bar < bars.last; ++bar) {
        const int top = bar * barRows;
        const int way = (flavour + bar / 4) % 3;
        switch (bar % 4) {
        case 0:
            if (way == 2)
                hit(s, top + 15, clapCh, clap, ghost);
            break;
        case 1:
            if (way == 0) {
                hit(s, top + 7, clapCh, clap, ghost);
                hit(s, top + 15, clapCh, clap, ghost);
            } else if (way == 1) {
                hit(s, top + 11, clapCh, clap, ghost);
                hit(s, top + 14, kickCh, kick, level * 3 / 4);
            } else {
                hit(s, top + 10, kickCh, kick, level * 3 / 4);
                hit(s, top + 7, clapCh, clap, ghost);
            }
            break;
        case 2:
            if (way == 0) {
                for (int row : {2, 6, 10})
                    s.clear(top + row, openHatCh);
                hit(s, top + 7, kickCh, kick, level * 2 / 3);
            } else if (way == 1) {
                hit(s, top + 3, clapCh, clap, ghost);
                hit(s, top + 9, clapCh, clap, ghost);
                hit(s, top + 15, openHatCh, openHat, level / 2);
            } else {
                hit(s, top + 14, kickCh, kick, level * 3 / 4);
                s.clear(top + 14, openHatCh);
            }
            break;
        case 3:
            if (way == 0) {
                for (int row : {13, 14, 15})
                    hit(s, top + row, clapCh, clap, level * (row - 6) / 10);
            } else if (way == 1) {
                hit(s, top + 10, kickCh, kick, level * 3 / 4);
                hit(s, top + 14, clapCh, clap, ghost);
                hit(s, top + 15, clapCh, clap, level * 3 / 4);
                s.clear(top + 14, openHatCh);
                hit(s, top + 15, openHatCh, openHat, level / 2);
            } else {
                for (int row : {11, 13, 14, 15})
                    hit(s, top + row, clapCh, clap, level * (row - 4) / 12);
                hit(s, top + 14, kickCh, kick, level * 2 / 3);
            }
            break;
        }
    }
}

// Everything but the riser (or the swell) stops two beats before a drop, so
// that the drop lands on near silence; held sounds fade within two rows.
void hushBefore(Section& s, int row)
{
    for (int ch = 0; ch < channelCount; ++ch) {
        if (ch == riserCh)
            continue;
        for (int r = row - 8; r < row; ++r)
            s.clear(r, ch);
        if (ch == bassCh || (ch >= padCh && ch <= leadEchoCh) || ch >= bellCh)
            s.fade(row - 8, ch);
    }
}

// ---- Bass, pads and plucks

enum class BassStyle { held, offBeat, rolling, pumping };

void bassLine(Section& s, Bars bars, BassStyle style, Ramp volume)
{
    switch (style) {
    case BassStyle::held:
        onRows(s, bars, {0}, [&](int row, int i, int steps) { s.play(row, bassCh, s.chord(row).bass, bass, volume.at(i, steps)); });
        break;
    case BassStyle::offBeat:
        onRows(s, bars, offBeats, [&](int row, int i, int steps) {
            s.play(row, bassCh, s.chord(row).bass + 12, bass, volume.at(i, steps));
        });
        break;
    case BassStyle::rolling:  // three sixteenths after every kick, the last an octave up
        onRows(s, bars, {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15}, [&](int row, int i, int steps) {
            const int v = volume.at(i, steps);
            const int root = s.chord(row).bass + 12;
            s.play(row, bassCh, row % 4 == 3 ? root + 12 : root, bass, row % 4 == 2 ? v : v * 4 / 5);
        });
        break;
    case BassStyle::pumping:  // eighths, the root under the kick and its octave between
        onRows(s, bars, eighths, [&](int row, int i, int steps) {
            const int v = volume.at(i, steps);
            s.play(row, bassCh, s.chord(row).bass + (row % 4 ? 24 : 12), bass, row % 4 ? v : v * 3 / 4);
        });
        break;
    }
    if (style == BassStyle::held)
        s.release(bars.last * barRows - 1, bassCh);
    // Each note starts on a rising zero crossing, so that its first half
    // cycle pushes the mix one way; every other note starts half a cycle
    // into the loop (sample offset O02, 512 of its 1024 frames) and pushes
    // the other, and the song keeps no DC offset.
    int count = 0;
    for (int row = bars.first * barRows; row < std::min(bars.last * barRows, s.rows()); ++row) {
        const itw::Cell& cell = s.pattern.at(row, bassCh);
        if (cell.note >= 0 && cell.note < 120 && count++ % 2)
            s.effect(row, bassCh, 'O', 0x02);
    }
}

// Chords on the pad, changed only where the harmony changes; let go at the end.
void pads(Section& s, Bars bars, Ramp volume)
{
    std::array<int, 4> previous{};
    onRows(s, bars, {0}, [&](int row, int i, int steps) {
        const Chord& chord = s.chord(row);
        if (chord.pad == previous)
            return;
        previous = chord.pad;
        for (int v = 0; v < 4; ++v)
            s.play(row, padCh + v, chord.pad[v], pad, volume.at(i, steps));
    });
    for (int v = 0; v < 4; ++v)
        s.release(bars.last * barRows, padCh + v);
}

enum class ArpShape { rising, skipping, slow };

// Plucked chord tones in sixteenths (or eighths), echoed a dotted eighth later.
void arpeggio(Section& s, Bars bars, ArpShape shape, Ramp volume)
{
    constexpr int rising[8] = {0, 1, 2, 3, 4, 3, 2, 1};  // 4 = the first tone an octave up
    constexpr int skipping[8] = {0, 2, 1, 3, 2, 4, 3, 1};
    onRows(s, bars, shape == ArpShape::slow ? eighths : sixteenths, [&](int row, int i, int steps) {
        const int step = shape == ArpShape::slow ? rising[row / 2 % 8] : shape == ArpShape::rising ? rising[row % 8] : skipping[row % 8];
        const Chord& chord = s.chord(row);
        const int note = chord.arp[step % 4] + 12 * (step / 4);
        const int v = volume.at(i, steps) + (row % 4 == 0 ? 6 : 0);
        s.play(row, pluckCh, note, pluck, v);
        s.echo(row, 3, pluckEchoCh, note, pluck, v * 2 / 5);
    });
}

// The middle register's riff: each step a tone of the chord's pad voicing
// (0-3, 4 the second an octave up) or a rest (-1), in sixteenths.
using RiffShape = std::array<int, barRows>;
constexpr RiffShape rollingRiff = {0, -1, 2, 3, -1, 2, 0, -1, 2, 3, -1, 2, 0, -1, 4, -1};
constexpr RiffShape offBeatRiff = {-1, -1, 1, -1, -1, -1, 2, -1, -1, -1, 3, -1, -1, 2, 4, -1};
constexpr RiffShape drivingRiff = {0, -1, 3, 0, -1, 3, 2, -1, 0, -1, 3, 0, -1, 4, 2, -1};

void riffLine(Section& s, Bars bars, const RiffShape& shape, Ramp volume)
{
    onRows(s, bars, sixteenths, [&](int row, int i, int steps) {
        const int step = shape[static_cast<std::size_t>(row % barRows)];
        if (step < 0)
            return;
        const Chord& chord = s.chord(row);
        const int note = step == 4 ? chord.pad[1] + 12 : chord.pad[static_cast<std::size_t>(step)];
        s.play(row, riffCh, note, riff, volume.at(i, steps) + (row % 4 == 0 ? 4 : 0));
    });
}

// ---- Tunes

struct Echo {
    int channel = -1;  // none
    int delay = 3;
    int transpose = 0;
    int percent = 40;
};

// A held note starts to waver after a dotted eighth, as a singer's would:
// vibrato (H) of speed 6 and depth 3, about five times a second, from its
// fourth row on.
constexpr int vibratoAfter = 3;
constexpr std::uint8_t vibrato = 0x63;

enum class Voice { tune, below };  // the tune itself, or the chord's tones under it

// Writes one tune bar after bar from `firstBar`, with an optional echo.
void tune(Section& s, int channel, int instrument, int firstBar, std::initializer_list<const char*> bars, Ramp volume,
          Echo echo = {}, int transpose = 0, bool waver = false, Voice voice = Voice::tune)
{
    const int first = firstBar * barRows;
    const int steps = static_cast<int>(bars.size()) * barRows;
    int row = first;
    int held = -1;  // the row of the note that sounds, or -1
    for (const char* bar : bars) {
        const std::string text = bar;
        std::size_t at = 0;
        for (int column = 0; column < barRows; ++column, ++row) {
            while (at < text.size() && text[at] == ' ')
                ++at;
            const std::size_t end = std::min(text.find(' ', at), text.size());
            const std::string token = text.substr(at, end - at);
            at = end;
            if (token.empty())
                throw std::logic_error(std::string("a tune bar needs 16 steps: ") + bar);
            if (token == ".") {
                if (waver && held >= 0 && row - held >= vibratoAfter)
                    s.effect(row, channel, 'H', vibrato);
                continue;
            }
            held = token == "=" ? -1 : row;
            if (token == "=") {
                s.release(row, channel);
                if (echo.channel >= 0)
                    s.release(row + echo.delay, echo.channel);
                continue;
            }
            const int v = volume.at(row - first, steps);
            const int note = voice == Voice::below ? toneBelow(s.chord(row), n(token.c_str())) + transpose : n(token.c_str()) + transpose;
            s.play(row, channel, note, instrument, v);
            if (echo.channel >= 0)
                s.echo(row, echo.delay, echo.channel, note + echo.transpose, instrument, v * echo.percent / 100);
        }
        if (at != text.size())
            throw std::logic_error(std::string("a tune bar needs 16 steps: ") + bar);
    }
}

void leadTune(Section& s, int firstBar, std::initializer_list<const char*> bars, Ramp volume)
{
    tune(s, leadCh, lead, firstBar, bars, volume, {.channel = leadEchoCh}, 0, true);
}

void bellTune(Section& s, int firstBar, std::initializer_list<const char*> bars, Ramp volume, int transpose = 0)
{
    tune(s, bellCh, bell, firstBar, bars, volume, {.channel = bellEchoCh, .delay = 6}, transpose);
}

// The lead's second voice: the tones of each chord under the tune's notes.
void counterTune(Section& s, int firstBar, std::initializer_list<const char*> bars, Ramp volume)
{
    tune(s, counterCh, lead, firstBar, bars, volume, {}, 0, true, Voice::below);
}

// ---- The show's two watched parts

// Power chords on each bar's root, at the places of `at`; the first of
// every bar is accented.
void stabs(Section& s, Bars bars, std::initializer_list<int> at, Ramp volume)
{
    onRows(s, bars, at, [&](int row, int i, int steps) {
        const int v = volume.at(i, steps);
        s.play(row, stabCh, s.chord(row).bass + 24, stab, row % barRows == 0 ? v + 6 : v);
    });
}

// The bar's riff: 3 + 3 + 2 + 3 + 3 + 2 sixteenths on a tuned hit, low on
// the root and high on its fifth; a rising run closes the last bar when
// `fill` is set.
void barRiff(Section& s, Bars bars, Ramp volume, bool fill)
{
    onRows(s, bars, {0, 3, 6, 8, 11, 14}, [&](int row, int i, int steps) {
        const int low = s.chord(row).bass + 36;
        const int place = row % barRows;
        const bool high = place == 6 || place == 14;
        s.play(row, barHitCh, high ? low + 7 : low, barHit, volume.at(i, steps) + (place == 0 ? 4 : 0));
    });
    if (fill) {
        const int start = (bars.last - 1) * barRows + 12;
        constexpr int run[4] = {0, 3, 5, 7};
        for (int k = 0; k < 4; ++k)
            s.play(start + k, barHitCh, s.chord(start).bass + 36 + run[k], barHit, volume.to - 8 + 4 * k);
    }
}

// ---- Effects

void crashOn(Section& s, int row, int volume) { s.play(row, fxCh, n("C5"), crash, volume); }
void boomOn(Section& s, int row, int volume) { s.play(row, riserCh, n("C5"), boom, volume); }
// A riser lasts 32 rows and a swell 16: both end on `row`.
void riserTo(Section& s, int row, int volume) { s.play(row - 32, riserCh, n("C5"), riser, volume); }
void swellTo(Section& s, int row, int volume) { s.play(row - 16, riserCh, n("C5"), swell, volume); }

// ---- The orders

// Under the fade from black: pads and plucks grow, the theme's first bars ring on bells.
Pattern intro()
{
    Section s(4, mainChords);
    boomOn(s, 0, 40);
    pads(s, {0, 4}, {18, 40});
    bassLine(s, {0, 4}, BassStyle::held, {22, 40});
    arpeggio(s, {0, 4}, ArpShape::rising, {8, 28});
    bellTune(s, 0, {themeA[0], restBar, themeA[2], restBar}, {30, 38});
    swellTo(s, 64, 40);
    return s.finished();
}

// Four bars of build, two beats of nothing but the riser, then the drop on
// row 64. The drop holds back (a softer lead and pads, no bells): the
// second tunnel is to be the song's peak.
Pattern buildAndDrop()
{
    Section s(8, mainChords);
    crashOn(s, 0, 32);
    pads(s, {0, 4}, {34, 44});
    arpeggio(s, {0, 4}, ArpShape::rising, {26, 38});
    kicks(s, {0, 4}, {40, 56});
    bassLine(s, {0, 4}, BassStyle::offBeat, {34, 48});
    hats(s, {1, 4}, {36, 54}, false);
    claps(s, {2, 3}, 40);
    vary(s, {1, 3}, 1, 50);
    roll(s, 40, 48, 2, {20, 34});
    roll(s, 48, 56, 1, {34, 56});
    riserTo(s, 64, 48);
    hushBefore(s, 64);

    crashOn(s, 64, 64);
    boomOn(s, 64, 56);
    stabs(s, {4, 5}, {0}, 58);
    pads(s, {4, 8}, 30);
    arpeggio(s, {4, 8}, ArpShape::skipping, 34);
    kicks(s, {4, 8}, 60);
    claps(s, {4, 8}, 52);
    hats(s, {4, 8}, 52, true);
    openHats(s, {4, 8}, 30);
    vary(s, {4, 8}, 1, 56);
    bassLine(s, {4, 8}, BassStyle::rolling, 52);
    riffLine(s, {4, 8}, rollingRiff, 24);
    leadTune(s, 4, {themeA[0], themeA[1], themeA[2], themeA[3]}, 40);
    return s.finished();
}

Pattern dropReply()
{
    Section s(4, mainChords);
    crashOn(s, 0, 40);
    pads(s, {0, 4}, 30);
    arpeggio(s, {0, 4}, ArpShape::skipping, 34);
    kicks(s, {0, 4}, 60);
    claps(s, {0, 4}, 52);
    hats(s, {0, 4}, 52, true);
    openHats(s, {0, 4}, 30);
    vary(s, {0, 4}, 2, 56);
    bassLine(s, {0, 4}, BassStyle::rolling, 52);
    riffLine(s, {0, 4}, rollingRiff, 24);
    leadTune(s, 0, {themeAReply[0], themeAReply[1], themeAReply[2], themeAReply[3]}, 40);
    return s.finished();
}

// The theme again; a roll leads out.
Pattern dropAgain()
{
    Section s(4, mainChords);
    crashOn(s, 0, 40);
    stabs(s, {0, 1}, {0}, 52);
    pads(s, {0, 4}, 30);
    arpeggio(s, {0, 4}, ArpShape::rising, 32);
    kicks(s, {0, 4}, 60);
    claps(s, {0, 3}, 52);
    hats(s, {0, 4}, 52, true);
    openHats(s, {0, 3}, 30);
    vary(s, {0, 3}, 3, 56);
    s.clear(60, kickCh);
    bassLine(s, {0, 4}, BassStyle::rolling, 52);
    riffLine(s, {0, 4}, rollingRiff, 24);
    leadTune(s, 0, {themeA[0], themeA[1], themeA[2], themeA[3]}, 40);
    roll(s, 48, 56, 2, {28, 40});
    roll(s, 56, 64, 1, {40, 56});
    return s.finished();
}

// The picture fades to black: held chords, a last phrase on the chords'
// tones, then the riser alone into the tunnel.
Pattern leadOut()
{
    Section s(2, leadOutChords);
    crashOn(s, 0, 48);
    boomOn(s, 0, 36);
    pads(s, {0, 2}, {46, 38});
    bassLine(s, {0, 2}, BassStyle::held, 40);
    arpeggio(s, {0, 2}, ArpShape::slow, {30, 14});
    leadTune(s, 0, {"C6 . . . . . . . A5 . . . . . . .", "B5 . . . . . . . = . . . . . . ."}, {44, 36});
    roll(s, 8, 24, 1, {10, 50});
    riserTo(s, 32, 50);
    hushBefore(s, 32);
    return s.finished();
}

Pattern tunnelGroove(bool build)
{
    Section s(4, tunnelChords);
    crashOn(s, 0, build ? 40 : 60);
    if (!build)
        boomOn(s, 0, 52);
    pads(s, {0, 4}, 44);
    arpeggio(s, {0, 4}, ArpShape::skipping, 42);
    kicks(s, {0, 4}, 60);
    claps(s, {0, 4}, 52);
    hats(s, {0, 4}, build ? 52 : 46, true);
    bassLine(s, {0, 4}, BassStyle::rolling, 52);
    if (build) {
        openHats(s, {0, 4}, 30);
        vary(s, {0, 4}, 6, 56);
        riffLine(s, {0, 4}, offBeatRiff, 46);
        bellTune(s, 0, {themeB[0], themeB[1]}, 26);
        s.clear(60, kickCh);
        roll(s, 56, 64, 1, {28, 54});
    } else {
        openHats(s, {2, 4}, 26);
        vary(s, {0, 4}, 5, 56);
        riffLine(s, {0, 4}, rollingRiff, 46);
    }
    return s.finished();
}

Pattern tunnelTheme(bool reply)
{
    Section s(4, tunnelChords);
    crashOn(s, 0, reply ? 40 : 60);
    pads(s, {0, 4}, 42);
    arpeggio(s, {0, 4}, ArpShape::rising, 32);
    kicks(s, {0, 4}, 60);
    claps(s, {0, 4}, 52);
    hats(s, {0, 4}, 52, true);
    openHats(s, {0, 4}, 30);
    vary(s, {0, 4}, reply ? 8 : 7, 56);
    bassLine(s, {0, 4}, BassStyle::rolling, 52);
    riffLine(s, {0, 4}, offBeatRiff, 36);
    if (!reply) {
        leadTune(s, 0, {themeB[0], themeB[1], themeB[2], themeB[3]}, 50);
    } else {
        leadTune(s, 0, {themeBReply[0], themeBReply[1], themeBReply[2], themeBReply[3]}, 50);
        // The groove breaks for the logo: the drums stop two beats early and a cymbal swells.
        for (int row = 56; row < 64; ++row)
            for (int ch : {kickCh, clapCh, hatCh, openHatCh, bassCh, riffCh})
                s.clear(row, ch);
        s.release(56, bassCh);
        swellTo(s, 64, 46);
    }
    return s.finished();
}

// The logo: the stab alone carries the tune's rhythm over the main chords;
// the riff answers between its hits.
constexpr RiffShape logoRiff = {-1, -1, 1, -1, 2, -1, -1, -1, -1, 3, -1, -1, -1, 2, -1, -1};

Pattern logoStabs(bool second)
{
    Section s(4, mainChords);
    crashOn(s, 0, second ? 36 : 56);
    pads(s, {0, 4}, 44);
    arpeggio(s, {0, 4}, ArpShape::slow, 30);
    kicks(s, {0, 4}, 60);
    claps(s, {0, 4}, 50);
    riffLine(s, {0, 4}, logoRiff, 44);
    if (!second) {
        stabs(s, {0, 3}, {0, 3, 6, 10, 12}, 56);
        stabs(s, {3, 4}, {0, 3, 6, 10, 12, 14}, 56);
        hats(s, {0, 4}, 48, false);
        vary(s, {0, 4}, 9, 56);
        bassLine(s, {0, 4}, BassStyle::offBeat, 52);
    } else {
        stabs(s, {0, 3}, {0, 3, 6, 8, 11, 14}, 58);
        stabs(s, {3, 4}, eighths, {56, 62});
        hats(s, {0, 4}, 52, true);
        openHats(s, {0, 3}, 28);
        vary(s, {0, 4}, 10, 56);
        bassLine(s, {0, 4}, BassStyle::rolling, 52);
        // Everything but the stab stops for the last two beats: the mood turns.
        for (int row = 56; row < 64; ++row)
            for (int ch : {kickCh, clapCh, hatCh, openHatCh, bassCh, pluckCh, riffCh})
                s.clear(row, ch);
        s.release(56, bassCh);
    }
    return s.finished();
}

// The mesh: no drums until a heartbeat grows under the riser of the last two bars.
Pattern meshInterlude()
{
    Section s(6, meshChords);
    boomOn(s, 0, 30);
    pads(s, {0, 6}, 40);
    bassLine(s, {0, 6}, BassStyle::held, 40);
    arpeggio(s, {2, 6}, ArpShape::slow, {14, 24});
    bellTune(s, 0, {meshTheme[0], meshTheme[1], meshTheme[2], meshTheme[3], meshTheme[4], meshTheme[5]}, 44);
    riserTo(s, 96, 44);
    kicks(s, {4, 6}, {26, 50});
    roll(s, 80, 88, 2, {16, 32});
    roll(s, 88, 96, 1, {32, 56});
    return s.finished();
}

// The twisted bar: the cadence driven by the bar's riff; the theme from order 14.
Pattern barDrive(int part)
{
    Section s(4, barChords);
    crashOn(s, 0, part == 1 ? 40 : 46);
    if (part != 1)
        boomOn(s, 0, 32);
    barRiff(s, {0, 4}, 52, part != 0);
    pads(s, {0, 4}, 42);
    kicks(s, {0, 4}, 54);
    claps(s, {0, 4}, 48);
    hats(s, {0, 4}, 50, true);
    if (part >= 1) {
        openHats(s, {0, 4}, 28);
        arpeggio(s, {0, 4}, ArpShape::skipping, 30);
    }
    vary(s, {0, 4}, 12 + part, 56);
    bassLine(s, {0, 4}, part >= 2 ? BassStyle::rolling : BassStyle::pumping, part >= 2 ? 48 : 42);
    riffLine(s, {0, 4}, drivingRiff, part >= 2 ? 32 : 54);
    if (part == 2)
        leadTune(s, 0, {themeC[0], themeC[1], themeC[2], themeC[3]}, 50);
    if (part == 3) {
        leadTune(s, 0, {themeCReply[0], themeCReply[1], themeCReply[2], themeCReply[3]}, 50);
        s.clear(60, kickCh);
        roll(s, 56, 64, 1, {30, 52});
    }
    return s.finished();
}

// The finale fades in over the bar's last hits; then the credits roll to a calm theme.
Pattern finaleIn()
{
    Section s(4, mainChords);
    crashOn(s, 0, 52);
    barRiff(s, {0, 1}, 52, false);
    kicks(s, {0, 1}, 56);
    claps(s, {0, 1}, 44);
    pads(s, {0, 4}, 46);
    bassLine(s, {0, 4}, BassStyle::held, 44);
    arpeggio(s, {1, 4}, ArpShape::rising, 30);
    hats(s, {2, 4}, 40, false);
    bellTune(s, 0, {themeA[0], themeA[1], themeA[2], themeA[3]}, 48);
    return s.finished();
}

Pattern credits()
{
    Section s(4, mainChords);
    pads(s, {0, 4}, 46);
    bassLine(s, {0, 2}, BassStyle::held, 44);
    bassLine(s, {2, 4}, BassStyle::offBeat, {40, 50});
    arpeggio(s, {0, 4}, ArpShape::rising, {30, 38});
    hats(s, {0, 4}, {40, 52}, false);
    kicks(s, {1, 4}, {40, 56});
    vary(s, {1, 4}, 17, 50);
    bellTune(s, 0, {themeAReply[0], themeAReply[1], themeAReply[2], themeAReply[3]}, 48);
    riserTo(s, 64, 50);
    roll(s, 40, 48, 2, {22, 34});
    roll(s, 48, 56, 1, {34, 56});
    hushBefore(s, 64);
    return s.finished();
}

// The second tunnel, the song's peak: the themes with a second voice under
// the lead, doubled on bells, off-beat stabs and the riff.
Pattern climax(int part)
{
    const bool themeOfTunnel = part >= 2;
    Section s(4, themeOfTunnel ? tunnelChords : mainChords);
    const bool opensFlash = part == 0 || part == 2;
    crashOn(s, 0, opensFlash ? 48 : 40);
    if (opensFlash)
        boomOn(s, 0, 36);
    stabs(s, {0, 4}, offBeats, 30);
    if (opensFlash)
        stabs(s, {0, 1}, {0}, 46);
    pads(s, {0, 4}, 42);
    arpeggio(s, {0, 4}, ArpShape::skipping, 36);
    kicks(s, {0, 4}, 54);
    claps(s, {0, 4}, 48);
    hats(s, {0, 4}, 54, true);
    openHats(s, {0, 4}, 32);
    vary(s, {0, 4}, 18 + part, 58);
    bassLine(s, {0, 4}, BassStyle::rolling, 52);
    riffLine(s, {0, 4}, themeOfTunnel ? offBeatRiff : rollingRiff, 34);
    const char* const* theme = part == 0 ? themeA : part == 1 ? themeAReply : part == 2 ? themeB : themeBReply;
    leadTune(s, 0, {theme[0], theme[1], theme[2], theme[3]}, 56);
    counterTune(s, 0, {theme[0], theme[1], theme[2], theme[3]}, 40);
    bellTune(s, 0, {theme[0], theme[1], theme[2], theme[3]}, 34, 12);
    if (part == 1) {
        s.clear(60, kickCh);
        roll(s, 56, 64, 1, {30, 54});
    }
    if (part == 3) {
        swellTo(s, 64, 48);
        hushBefore(s, 64);
    }
    return s.finished();
}

// The finale's ending: the theme one last time, full.
Pattern lastTheme()
{
    Section s(4, mainChords);
    crashOn(s, 0, 52);
    boomOn(s, 0, 46);
    stabs(s, {0, 4}, {0}, 54);
    pads(s, {0, 4}, 44);
    arpeggio(s, {0, 4}, ArpShape::rising, 36);
    kicks(s, {0, 4}, 56);
    claps(s, {0, 4}, 48);
    hats(s, {0, 4}, 54, true);
    openHats(s, {0, 4}, 32);
    vary(s, {0, 4}, 22, 58);
    s.clear(60, kickCh);
    bassLine(s, {0, 4}, BassStyle::rolling, 52);
    riffLine(s, {0, 4}, rollingRiff, 32);
    leadTune(s, 0, {themeAReply[0], themeAReply[1], themeAReply[2], themeAReply[3]}, 54);
    counterTune(s, 0, {themeAReply[0], themeAReply[1], themeAReply[2], themeAReply[3]}, 36);
    bellTune(s, 0, {themeAReply[0], themeAReply[1], themeAReply[2], themeAReply[3]}, 28, 12);
    roll(s, 56, 64, 1, {30, 50});
    return s.finished();
}

// Two bars of cadence, a last chord struck on row 32, then it dies away to
// silence before the song wraps and the show ends.
Pattern outro()
{
    Section s(4, outroChords);
    crashOn(s, 0, 48);
    pads(s, {0, 2}, 44);
    kicks(s, {0, 2}, 58);
    claps(s, {0, 2}, 50);
    hats(s, {0, 2}, 52, true);
    vary(s, {0, 2}, 23, 56);
    bassLine(s, {0, 2}, BassStyle::rolling, 52);
    arpeggio(s, {0, 2}, ArpShape::rising, {34, 26});
    riffLine(s, {0, 2}, rollingRiff, {32, 24});
    leadTune(s, 0, {"A5 . . . . . C6 . . . A5 . G5 . F5 .", "E5 . . G5 . . A5 . . . B5 . D6 . . .",
                    "E6 . . . . . . . . . . . = . . .", restBar}, {52, 48});

    crashOn(s, 32, 50);
    boomOn(s, 32, 46);
    s.play(32, kickCh, n("C5"), kick, 58);
    s.play(32, stabCh, Am.bass + 24, stab, 52);
    // The final chord is let go after half a bar, so that it has died away
    // by the end of the pattern, where the show ends.
    pads(s, {2, 3}, 48);
    bassLine(s, {2, 3}, BassStyle::held, 48);
    for (int ch : {int{padCh}, padCh + 1, padCh + 2, padCh + 3, int{bassCh}})
        s.release(40, ch);
    s.play(32, bellCh, n("A5"), bell, 40);
    return s.finished();
}

}  // namespace

itw::Module composeSong()
{
    itw::Module song;
    song.name = "Vornik";
    song.channels = channelCount;
    // The drums and bass in the middle; pads, echoes and the second voices
    // spread wide.
    song.channelPan = {32, 32, 46, 18, 32, 12, 52, 22, 42, 46, 14, 30, 54, 32, 32, 32, 32, 24, 50, 40, 22};
    song.initialSpeed = speed;
    song.initialTempo = tempo;
    song.mixVolume = 96;
    addSounds(song);
    song.patterns = {
        intro(),          buildAndDrop(),     dropReply(),        dropAgain(),        leadOut(),
        tunnelGroove(false), tunnelGroove(true), tunnelTheme(false), tunnelTheme(true),
        logoStabs(false), logoStabs(true),    meshInterlude(),
        barDrive(0),      barDrive(1),        barDrive(2),        barDrive(3),        finaleIn(),
        credits(),        climax(0),          climax(1),          climax(2),          climax(3),
        lastTheme(),      outro(),
    };
    for (std::size_t order = 0; order < song.patterns.size(); ++order)
        song.orders.push_back(static_cast<std::uint8_t>(order));
    return song;
}
