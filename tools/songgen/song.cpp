// A stand-in song: plain synthesised sounds over one chord loop, laid out
// so that every stretch of the show has its music. Its shape is what the
// show relies on: 23 orders, the opening's pattern at order 1 longer than
// 64 rows (the opening arms the end there), the logo's instrument 9 at
// orders 9 and 10, the bar's instrument 8 at orders 12 to 16, and a fade
// before the song comes back to order 0, where the show ends. The real
// song will be composed here in its place.
#include "song.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "art/exact_math.h"

namespace {

using itw::Cell;
using itw::Pattern;

// Single-cycle waveforms of this many frames play C-5 at 523.25 Hz.
constexpr int cycleFrames = 64;
constexpr std::uint32_t cycleC5Speed = 33488;  // 523.2511 Hz x 64
constexpr std::uint32_t oneShotRate = 22050;  // one-shots sound as recorded at C-5

enum Instrument : int { kick = 1, snare, hihat, bass, pad, lead, arp, barHit, logoBell };
static_assert(barHit == barInstrument && logoBell == logoInstrument);

enum Channel : int { kickCh, snareCh, hihatCh, bassCh, padCh0, padCh1, padCh2, arpCh, leadCh, bellCh, barCh, channelCount };

// ---- Sounds

std::int16_t toPcm(double v)
{
    return static_cast<std::int16_t>(art::roundToInt(std::clamp(v, -1.0, 1.0) * 32767.0));
}

// Sum of harmonics 1..n with the given amplitude rule, one cycle, normalised.
template <class Amplitude>
std::vector<std::int16_t> cycle(int harmonics, Amplitude amplitude)
{
    std::vector<double> wave(cycleFrames);
    double peak = 0;
    for (int i = 0; i < cycleFrames; ++i) {
        for (int k = 1; k <= harmonics; ++k)
            wave[i] += amplitude(k) * art::exactSin(art::twoPi * k * i / cycleFrames);
        peak = std::max(peak, wave[i] < 0 ? -wave[i] : wave[i]);
    }
    std::vector<std::int16_t> pcm;
    for (double v : wave)
        pcm.push_back(toPcm(0.9 * v / peak));
    return pcm;
}

// A deterministic noise source: the same bytes on every machine.
class Noise {
public:
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }

private:
    std::uint32_t state = 0x2545F491u;
};

template <class Voice>
std::vector<std::int16_t> oneShot(double seconds, Voice voice)
{
    std::vector<std::int16_t> pcm;
    const int frames = static_cast<int>(seconds * oneShotRate);
    for (int i = 0; i < frames; ++i)
        pcm.push_back(toPcm(voice(static_cast<double>(i) / oneShotRate)));
    return pcm;
}

std::vector<std::int16_t> kickDrum()
{
    double phase = 0;
    return oneShot(0.25, [&](double t) {
        const double freq = 45 + 85 * art::exactExp(-t * 30);
        phase += art::twoPi * freq / oneShotRate;
        return 0.95 * art::exactExp(-t * 12) * art::exactSin(phase);
    });
}

std::vector<std::int16_t> snareDrum()
{
    Noise noise;
    return oneShot(0.2, [&](double t) {
        return 0.6 * noise.next() * art::exactExp(-t * 20) + 0.4 * art::exactSin(art::twoPi * 185 * t) * art::exactExp(-t * 30);
    });
}

std::vector<std::int16_t> hiHat()
{
    Noise noise;
    double previous = 0;
    return oneShot(0.06, [&](double t) {
        const double n = noise.next();
        const double highPassed = n - previous;  // only the hiss
        previous = n;
        return 0.45 * highPassed * art::exactExp(-t * 60);
    });
}

// A falling tom with a click: the bar's hit.
std::vector<std::int16_t> barThump()
{
    Noise noise;
    double phase = 0;
    return oneShot(0.3, [&](double t) {
        const double freq = 110 + 140 * art::exactExp(-t * 18);
        phase += art::twoPi * freq / oneShotRate;
        return 0.8 * art::exactExp(-t * 9) * art::exactSin(phase) + 0.3 * noise.next() * art::exactExp(-t * 80);
    });
}

// Inharmonic partials ringing out: the logo's bell, C-5 at 523.25 Hz.
std::vector<std::int16_t> bell()
{
    constexpr double base = 523.2511;
    constexpr double ratios[] = {1.0, 2.76, 5.40, 8.93};
    constexpr double levels[] = {0.5, 0.25, 0.15, 0.08};
    constexpr double decays[] = {3.0, 5.0, 8.0, 12.0};
    return oneShot(0.8, [&](double t) {
        double v = 0;
        for (int p = 0; p < 4; ++p)
            v += levels[p] * art::exactExp(-t * decays[p]) * art::exactSin(art::twoPi * base * ratios[p] * t);
        return v;
    });
}

itw::Sample looped(const char* name, std::vector<std::int16_t> pcm, int globalVolume)
{
    const auto frames = static_cast<std::uint32_t>(pcm.size());
    return {.name = name, .pcm = std::move(pcm), .c5Speed = cycleC5Speed, .globalVolume = globalVolume,
            .loop = itw::SampleLoop{0, frames}};
}

itw::Sample once(const char* name, std::vector<std::int16_t> pcm, int globalVolume, int bits = 16)
{
    return {.name = name, .pcm = std::move(pcm), .bits = bits, .c5Speed = oneShotRate, .globalVolume = globalVolume};
}

// ---- Instruments: instrument n plays sample n

itw::Instrument instrument(const char* name, int sample)
{
    return {.name = name, .sample = sample};
}

void addSounds(itw::Module& song)
{
    song.samples = {
        once("kick", kickDrum(), 64),
        once("snare", snareDrum(), 44),
        once("hihat", hiHat(), 30, 8),
        looped("bass", cycle(10, [](int k) { return 1.0 / k; }), 40),
        looped("pad", cycle(9, [](int k) { return k % 2 ? 1.0 / k : 0.0; }), 18),
        looped("lead", cycle(4, [](int k) { return k == 1 ? 1.0 : 0.3 / k; }), 30),
        looped("arp", cycle(6, [](int k) { return k % 2 ? 1.0 / (k * k) : 0.2 / k; }), 22),
        once("bar thump", barThump(), 52),
        once("logo bell", bell(), 40),
    };

    song.instruments = {
        instrument("kick", kick),
        instrument("snare", snare),
        instrument("hihat", hihat),
        instrument("bass", bass),
        instrument("pad", pad),
        instrument("lead", lead),
        instrument("arp", arp),
        instrument("bar thump", barHit),
        instrument("logo bell", logoBell),
    };
    itw::Instrument& padSound = song.instruments[pad - 1];
    padSound.newNoteAction = itw::NewNoteAction::fade;  // chords cross-fade
    padSound.fadeOut = 10;
    padSound.volumeEnvelope = {.nodes = {{0, 0}, {14, 64}, {40, 46}}, .sustain = std::array<int, 2>{2, 2}};

    itw::Instrument& bassSound = song.instruments[bass - 1];
    bassSound.volumeEnvelope = {.nodes = {{0, 64}, {6, 44}, {20, 36}}, .sustain = std::array<int, 2>{2, 2}};

    itw::Instrument& leadSound = song.instruments[lead - 1];
    leadSound.newNoteAction = itw::NewNoteAction::fade;
    leadSound.fadeOut = 24;
    leadSound.volumeEnvelope = {.nodes = {{0, 40}, {3, 64}, {24, 44}}, .sustain = std::array<int, 2>{2, 2}};

    itw::Instrument& arpSound = song.instruments[arp - 1];
    arpSound.volumeEnvelope = {.nodes = {{0, 64}, {6, 28}, {20, 0}}};

    song.instruments[logoBell - 1].newNoteAction = itw::NewNoteAction::keepPlaying;  // bells ring on
}

// ---- Score: one chord loop, Am F C G, four beats of four rows each

struct Chord {
    int root;           // the pad's lowest note
    int third, fifth;   // semitones above it
};

const Chord progression[4] = {
    {itw::note('A', 4), 3, 7},
    {itw::note('F', 4), 4, 7},
    {itw::note('C', 5), 4, 7},
    {itw::note('G', 4), 4, 7},
};

struct Parts {
    int kick = 0;  // 0 none; 1 every other beat; 2 every beat
    bool snare = false;
    bool hats = false;
    bool bass = false;
    bool pad = false;
    bool arp = false;
    bool lead = false;
    int bells = 0;  // 0 none; 1 once a chord; 2 every beat
    int barHits = 0;  // 0 none; 1 once a chord; 2 on the back beats
    int fade = 0;     // 1 fades in over the pattern; -1 fades out
};

int chordTone(const Chord& chord, int index)
{
    const int offsets[3] = {0, chord.third, chord.fifth};
    return chord.root + offsets[index % 3] + 12 * (index / 3);
}

// The tune the lead plays over each chord: (row within the chord, tone).
constexpr int melody[][2] = {{0, 3}, {4, 2}, {6, 4}, {10, 1}, {12, 2}};

Pattern compose(int rows, const Parts& parts)
{
    Pattern p(rows);
    for (int row = 0; row < rows; ++row) {
        const Chord& chord = progression[row / 16 % 4];
        const int inChord = row % 16;
        // Fades scale every volume the pattern sets.
        const double level = parts.fade > 0 ? 0.25 + 0.75 * row / rows : parts.fade < 0 ? 1.0 - static_cast<double>(row) / rows : 1.0;
        const auto vol = [&](int v) { return itw::volume(static_cast<int>(v * level)); };

        if ((parts.kick == 2 && row % 4 == 0) || (parts.kick == 1 && row % 8 == 0))
            p.at(row, kickCh) = {.note = itw::note('C', 5), .instrument = kick, .volume = vol(64)};
        if (parts.snare && row % 8 == 4)
            p.at(row, snareCh) = {.note = itw::note('C', 5), .instrument = snare, .volume = vol(64)};
        if (parts.hats && row % 2 == 0)
            p.at(row, hihatCh) = {.note = itw::note('C', 5), .instrument = hihat, .volume = vol(row % 4 ? 36 : 60)};
        if (parts.bass && row % 2 == 0)
            p.at(row, bassCh) = {.note = chord.root - (row % 4 ? 12 : 24), .instrument = bass, .volume = vol(64)};
        if (parts.pad && inChord == 0)
            for (int v = 0; v < 3; ++v)
                p.at(row, padCh0 + v) = {.note = chordTone(chord, v), .instrument = pad, .volume = vol(64)};
        if (parts.arp) {
            constexpr int walk[4] = {0, 1, 2, 1};
            p.at(row, arpCh) = {.note = chordTone(chord, walk[row % 4] + (row / 4 % 2) * 3) + 12, .instrument = arp,
                                .volume = vol(row % 4 ? 40 : 56)};
        }
        if (parts.lead)
            for (const auto& [at, tone] : melody)
                if (inChord == at)
                    p.at(row, leadCh) = {.note = chordTone(chord, tone), .instrument = lead, .volume = vol(64)};
        if ((parts.bells == 2 && row % 4 == 0) || (parts.bells == 1 && inChord == 0))
            p.at(row, bellCh) = {.note = chordTone(chord, 2 + row / 4 % 2) + 12, .instrument = logoBell, .volume = vol(64)};
        if ((parts.barHits == 2 && (row % 8 == 4 || inChord == 14)) || (parts.barHits == 1 && inChord == 8))
            p.at(row, barCh) = {.note = itw::note('C', 5), .instrument = barHit, .volume = vol(64)};
    }
    return p;
}

void addScore(itw::Module& song)
{
    const Parts drums{.kick = 2, .snare = true, .hats = true, .bass = true};
    auto with = [](Parts parts, auto change) {
        change(parts);
        return parts;
    };
    song.patterns = {
        // 0-3: the opening
        compose(64, {.pad = true, .arp = true, .fade = 1}),
        compose(96, {.kick = 1, .hats = true, .pad = true, .arp = true}),
        compose(64, {.kick = 1, .hats = true, .bass = true, .pad = true, .arp = true}),
        compose(64, with(drums, [](Parts& p) { p.pad = p.arp = true; })),
        // 4-6: the tunnel, then with the logo on the bells
        compose(64, with(drums, [](Parts& p) { p.arp = true; })),
        compose(64, with(drums, [](Parts& p) { p.arp = p.pad = true; })),
        compose(64, with(drums, [](Parts& p) { p.arp = p.pad = true; p.bells = 2; })),
        // 7: the mesh, a breakdown
        compose(64, {.kick = 1, .bass = true, .pad = true, .lead = true, .bells = 1}),
        // 8-10: the bar, kicked by its thumps
        compose(64, with(drums, [](Parts& p) { p.arp = true; p.barHits = 2; })),
        compose(64, with(drums, [](Parts& p) { p.arp = p.lead = true; p.barHits = 2; })),
        compose(64, {.kick = 1, .hats = true, .bass = true, .pad = true, .lead = true, .barHits = 2}),
        // 11: the finale's first stretch
        compose(64, with(drums, [](Parts& p) { p.snare = false; p.pad = p.lead = p.arp = true; p.bells = 1; })),
        // 12-13: the second tunnel
        compose(64, with(drums, [](Parts& p) { p.arp = p.lead = true; })),
        compose(64, with(drums, [](Parts& p) { p.arp = p.lead = p.pad = true; p.barHits = 1; })),
        // 14: the finale fades out
        compose(64, {.hats = true, .bass = true, .pad = true, .arp = true, .lead = true, .bells = 1, .fade = -1}),
    };
    song.orders = {0, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 9, 10, 11, 12, 12, 13, 13, 14};
}

}  // namespace

itw::Module composeSong()
{
    itw::Module song;
    song.name = "Vornik (stand-in)";
    song.channels = channelCount;
    song.channelPan = {32, 32, 44, 32, 16, 32, 48, 40, 24, 36, 28};
    song.initialSpeed = 6;
    song.initialTempo = 125;
    addSounds(song);
    addScore(song);
    return song;
}
