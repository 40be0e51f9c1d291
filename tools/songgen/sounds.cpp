#include "sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "art/exact_math.h"

namespace song {
namespace {

using Signal = std::vector<double>;

constexpr double c5Frequency = 523.2511306;  // every pitched sample sounds C-5 at its C-5 speed
constexpr int recordRate = 44100;            // one-shots play back as recorded on C-5

// ---- Oscillators, noise and filters

// One cycle of a band-limited wave, read with linear interpolation; the
// phase is in cycles.
class WaveTable {
public:
    template <class Amplitude>
    WaveTable(int harmonics, Amplitude amplitude)
    {
        for (int i = 0; i <= size; ++i)
            for (int k = 1; k <= harmonics; ++k)
                table[i] += amplitude(k) * art::exactSin(art::twoPi * k * i / size);
    }

    double operator()(double cycles) const
    {
        const double x = (cycles - std::floor(cycles)) * size;
        const int i = std::min(static_cast<int>(x), size - 1);  // x can round up to size itself
        return table[i] + (table[i + 1] - table[i]) * (x - i);
    }

private:
    static constexpr int size = 4096;
    std::array<double, size + 1> table{};
};

const WaveTable& sine()
{
    static const WaveTable wave(1, [](int) { return 1.0; });
    return wave;
}

// A 32-bit xorshift generator: the same noise on every machine.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state(seed) {}

    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }

private:
    std::uint32_t state;
};

// Second-order filter with the usual low-, high- and band-pass responses.
class Biquad {
public:
    enum class Pass { low, high, band };

    Biquad(Pass pass, double frequency, double q, double rate) { tune(pass, frequency, q, rate); }

    void tune(Pass pass, double frequency, double q, double rate)
    {
        const double w = art::twoPi * frequency / rate;
        const double cw = art::exactCos(w);
        const double alpha = art::exactSin(w) / (2 * q);
        const double a0 = 1 + alpha;
        switch (pass) {
        case Pass::low: b0 = b2 = (1 - cw) / 2; b1 = 1 - cw; break;
        case Pass::high: b0 = b2 = (1 + cw) / 2; b1 = -(1 + cw); break;
        case Pass::band: b0 = alpha; b1 = 0; b2 = -alpha; break;
        }
        b0 /= a0;
        b1 /= a0;
        b2 /= a0;
        a1 = -2 * cw / a0;
        a2 = (1 - alpha) / a0;
    }

    double operator()(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

private:
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

using Pass = Biquad::Pass;

// A square wave that is not band-limited: its aliases are welcome in cymbals.
double square(double cycles)
{
    return cycles - std::floor(cycles) < 0.5 ? 1.0 : -1.0;
}

// Soft clipping that keeps small signals linear, reaching +-1 at +-3.
double saturate(double x)
{
    x = std::clamp(x, -3.0, 3.0);
    return x * (27 + x * x) / (27 + 9 * x * x);
}

double decay(double t, double rate) { return art::exactExp(-t * rate); }
double rise(double t, double seconds) { return t < seconds ? t / seconds : 1.0; }

// Frames of voice(t), t in seconds; the last 4 ms fade out so that a cut-off
// tail does not click.
template <class Voice>
Signal render(double seconds, int rate, Voice voice)
{
    const int frames = static_cast<int>(seconds * rate);
    const int tail = rate / 250;
    Signal out(frames);
    for (int i = 0; i < frames; ++i) {
        out[i] = voice(static_cast<double>(i) / rate);
        if (i >= frames - tail)
            out[i] *= static_cast<double>(frames - i) / tail;
    }
    return out;
}

// Full-scale 16-bit frames, the loudest at `peak`.
std::vector<std::int16_t> toPcm(const Signal& signal, double peak = 0.95)
{
    double loudest = 0;
    for (double v : signal)
        loudest = std::max(loudest, std::fabs(v));
    const double scale = loudest > 0 ? peak * 32767 / loudest : 0;
    std::vector<std::int16_t> pcm;
    pcm.reserve(signal.size());
    for (double v : signal)
        pcm.push_back(static_cast<std::int16_t>(art::roundToInt(v * scale)));
    return pcm;
}

// ---- Drums

Signal kickDrum()
{
    Noise noise(0x1F2E3D4Cu);
    Biquad click(Pass::high, 2500, 0.7, recordRate);
    double phase = 0;
    return render(0.5, recordRate, [&](double t) {
        const double frequency = 46 + 115 * decay(t, 26) + 80 * decay(t, 170);
        phase += frequency / recordRate;
        const double body = sine()(phase) * decay(t, 5.5) * rise(t, 0.0008);
        return saturate(1.7 * body) + 0.45 * click(noise.next()) * decay(t, 320);
    });
}

// Three quick bursts of band-passed noise and a short room, over a snare's
// body. It lands `late` seconds after its row, a hair behind the kick on
// the same row, so that the two peaks do not add up.
Signal handClap(double late)
{
    Noise noise(0x5EED0002u);
    Biquad band(Pass::band, 1250, 1.1, recordRate);
    Biquad air(Pass::high, 5500, 0.7, recordRate);
    double phase = 0;
    return render(0.42 + late, recordRate, [&](double clock) {
        if (clock < late)
            return 0.0;
        const double t = clock - late;
        double envelope = 0;
        for (double start : {0.0, 0.010, 0.021})
            if (t >= start) envelope += decay(t - start, 230);
        if (t >= 0.03) envelope += 0.75 * decay(t - 0.03, 15);
        const double n = noise.next();
        phase += (180 + 40 * decay(t, 40)) / recordRate;
        return 2.6 * band(n) * envelope + 0.3 * air(n) * decay(t, 35) + 0.45 * sine()(phase) * decay(t, 30);
    });
}

// Six detuned squares and noise through a steep high-pass, as analogue hats do.
Signal hiHat(double seconds, double decayRate, std::uint32_t seed)
{
    constexpr double metal[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    Noise noise(seed);
    Biquad high1(Pass::high, 7000, 0.8, recordRate);
    Biquad high2(Pass::high, 7000, 0.8, recordRate);
    double phases[6] = {};
    return render(seconds, recordRate, [&](double t) {
        double m = 0;
        for (int i = 0; i < 6; ++i) {
            phases[i] += metal[i] * 2.1 / recordRate;
            m += square(phases[i]);
        }
        const double v = high2(high1(0.12 * m + 0.6 * noise.next()));
        return v * decay(t, decayRate) * rise(t, 0.0005);
    });
}

// The bar's hit: a falling tom, a crack of noise and a metal ring, pitched
// to C-5 so that the part can play a tuned riff.
Signal barThump()
{
    Noise noise(0xBA7B17u);
    Biquad crack(Pass::band, 1900, 0.9, recordRate);
    Biquad ring(Pass::band, 3100, 2.0, recordRate);
    double body = 0, metal1 = 0, metal2 = 0;
    return render(0.45, recordRate, [&](double t) {
        body += (130 + 150 * decay(t, 28)) / recordRate;
        metal1 += 540.0 / recordRate;
        metal2 += 845.0 / recordRate;
        const double tom = sine()(body) * decay(t, 11) * rise(t, 0.0006);
        const double snap = crack(noise.next()) * decay(t, 32);
        const double clang = ring(square(metal1) + square(metal2)) * decay(t, 14);
        return saturate(1.4 * tom + 2.2 * snap + 0.5 * clang);
    });
}

// ---- Cymbals and effects

Signal cymbal(double seconds, std::uint32_t seed)
{
    constexpr double metal[8] = {312.3, 427.9, 558.1, 703.4, 871.2, 1049.6, 1297.0, 1532.8};
    Noise noise(seed);
    Biquad high(Pass::high, 3800, 0.7, recordRate);
    Biquad sheen(Pass::high, 6500, 0.7, recordRate);
    double phases[8] = {};
    return render(seconds, recordRate, [&](double t) {
        double m = 0;
        for (int i = 0; i < 8; ++i) {
            phases[i] += metal[i] * 3.3 / recordRate;
            m += square(phases[i]);
        }
        const double v = high(0.5 * noise.next() + 0.07 * m) + 0.35 * sheen(noise.next());
        return v * (0.35 * decay(t, 1.5) + 0.65 * decay(t, 4.5)) * rise(t, 0.0015);
    });
}

// A cymbal played backwards, swelling for `rows` rows up to its strike.
Signal reversedCymbal(int rows)
{
    const auto frames = static_cast<std::size_t>(rows * rowSeconds * recordRate);
    Signal forward = cymbal(rows * rowSeconds + 0.01, 0xC0FFEEu);
    Signal out(forward.rend() - static_cast<std::ptrdiff_t>(frames), forward.rend());
    for (std::size_t i = 0; i < 400; ++i)
        out[i] *= static_cast<double>(i) / 400;  // fade in: the cymbal's tail was cut there
    return out;
}

// Band-passed noise sweeping up for `rows` rows, ending on the next bar.
Signal noiseRiser(int rows, int rate)
{
    const double seconds = rows * rowSeconds;
    const double octaves = 5;  // 250 Hz up to 8 kHz
    Noise noise(0x215E5u);
    Biquad band(Pass::band, 250, 2.2, rate);
    double tone = 0;
    int frame = 0;
    return render(seconds, rate, [&](double t) {
        const double x = t / seconds;
        const double frequency = 250 * art::exactExp(x * octaves * 0.6931471805599453);
        if (frame++ % 16 == 0)
            band.tune(Pass::band, frequency, 2.2, rate);
        tone += frequency / 4 / rate;
        return (band(noise.next()) + 0.08 * sine()(tone)) * x * x * (0.3 + 0.7 * x);
    });
}

Signal impact()
{
    constexpr int rate = 22050;
    Noise noise(0xB00Bu);
    Biquad low(Pass::low, 350, 0.7, rate);
    double phase = 0;
    return render(2.0, rate, [&](double t) {
        phase += (32 + 48 * decay(t, 3)) / rate;
        const double thump = sine()(phase) * decay(t, 2.2) * rise(t, 0.002);
        return saturate(1.3 * thump) + 0.6 * low(noise.next()) * decay(t, 10);
    });
}

// ---- Pitched sounds

// An FM electric bell: a warm 1:1 pair and a glassy 1:14 tine on the attack.
Signal fmBell()
{
    double carrier = 0, tine = 0;
    return render(2.2, recordRate, [&](double t) {
        carrier += c5Frequency / recordRate;
        tine += 14 * c5Frequency / recordRate;
        const double warmIndex = 1.1 * decay(t, 2.5) + 0.25;
        const double body = sine()(carrier + warmIndex / art::twoPi * sine()(carrier));
        const double glass = sine()(carrier + 0.9 * decay(t, 25) / art::twoPi * sine()(tine));
        return (0.75 * body * decay(t, 1.6) + 0.35 * glass * decay(t, 6)) * rise(t, 0.0015);
    });
}

// A power-chord stab: detuned saw pairs on the root an octave down, the
// root, the fifth and the octave, their upper harmonics dying first.
Signal powerStab()
{
    struct Voice { double ratio, level; };
    constexpr Voice voices[] = {{0.5, 0.5}, {0.998, 0.55}, {1.002, 0.55}, {1.498, 0.4}, {1.502, 0.4}, {2.0, 0.35}};
    constexpr double maxFrequency = 16000;
    double phases[6] = {0.0, 0.31, 0.57, 0.12, 0.83, 0.44};
    return render(0.8, recordRate, [&](double t) {
        const double dull = decay(t, 0.5);  // per harmonic: harmonic k falls as dull^k on top of the whole
        double v = 0;
        for (int i = 0; i < 6; ++i) {
            const double frequency = c5Frequency * voices[i].ratio;
            phases[i] += frequency / recordRate;
            double fall = 1;
            for (int k = 1; k * frequency < maxFrequency; ++k) {
                fall *= dull;
                v += voices[i].level * fall / k * sine()(k * phases[i]);
            }
        }
        return v * (0.8 * decay(t, 4.5) + 0.2 * decay(t, 1.2)) * rise(t, 0.002);
    });
}

// Karplus-Strong: a burst of noise recirculating through an averaging loop
// of 100 frames, half a frame of which the averaging itself adds.
constexpr int pluckPeriod = 100;
constexpr double pluckRate = c5Frequency * (pluckPeriod + 0.5);

Signal pluckedString()
{
    Noise noise(0x9106u);
    const int frames = static_cast<int>(0.9 * pluckRate);
    Signal out(frames);
    double smooth = 0, sum = 0;
    for (int i = 0; i < pluckPeriod; ++i) {
        smooth = 0.6 * smooth + 0.4 * noise.next();  // a softer pick than white noise
        out[i] = smooth;
        sum += smooth;
    }
    // The loop passes a constant unchanged but for its damping, so the
    // pick's mean would ring on as an offset: the pick is made to average 0.
    for (int i = 0; i < pluckPeriod; ++i)
        out[i] -= sum / pluckPeriod;
    for (int i = pluckPeriod; i < frames; ++i) {
        // The delay line is one period long: before its first sample comes
        // its last, so the first pass never reaches before out[0].
        const int previous = i == pluckPeriod ? pluckPeriod - 1 : i - pluckPeriod - 1;
        out[i] = 0.993 * 0.5 * (out[i - pluckPeriod] + out[previous]);
    }
    for (int i = 0; i < 400; ++i)
        out[frames - 1 - i] *= i / 400.0;
    return out;
}

// Two saws a few cents apart through a low-pass that closes as the note
// dies: bright on the pick, round after it, the middle register's riff.
Signal sawPluck(const WaveTable& saw)
{
    Biquad filterA(Pass::low, 6000, 0.9, recordRate), filterB(Pass::low, 6000, 0.9, recordRate);
    double phase1 = 0, phase2 = 0.5;
    int frame = 0;
    return render(0.5, recordRate, [&](double t) {
        phase1 += c5Frequency * 0.997 / recordRate;
        phase2 += c5Frequency * 1.003 / recordRate;
        if (frame++ % 16 == 0) {
            const double cutoff = 900 + 5200 * decay(t, 14);
            filterA.tune(Pass::low, cutoff, 0.9, recordRate);
            filterB.tune(Pass::low, cutoff, 0.9, recordRate);
        }
        const double v = filterB(filterA(saw(phase1) + saw(phase2)));
        return v * (0.7 * decay(t, 7) + 0.3 * decay(t, 2.5)) * rise(t, 0.001);
    });
}

// A loop of `frames` frames in which each voice completes a whole number of
// cycles, so that detuned voices beat and still loop without a seam.
struct LoopVoice {
    int cycles;
    double level;
    double phase;
    const WaveTable* wave;
};

Signal detunedLoop(int frames, std::initializer_list<LoopVoice> voices)
{
    Signal out(frames);
    for (const LoopVoice& v : voices)
        for (int i = 0; i < frames; ++i) {
            const long long turns = static_cast<long long>(v.cycles) * i % frames;  // exact, so the loop closes
            out[i] += v.level * (*v.wave)(static_cast<double>(turns) / frames + v.phase);
        }
    return out;
}

itw::Sample oneShot(const char* name, const Signal& signal, std::uint32_t rate = recordRate)
{
    return {.name = name, .pcm = toPcm(signal), .c5Speed = rate};
}

itw::Sample loop(const char* name, const Signal& signal, double cyclesPerC5)
{
    const auto frames = static_cast<std::uint32_t>(signal.size());
    const auto rate = static_cast<std::uint32_t>(art::roundToInt(c5Frequency * frames / cyclesPerC5));
    return {.name = name, .pcm = toPcm(signal), .c5Speed = rate, .loop = itw::SampleLoop{0, frames}};
}

std::vector<itw::Sample> makeSamples()
{
    // Saws for the pads lose their brightness faster than the lead's.
    const WaveTable padSaw(30, [](int k) { return 1.0 / (k * std::sqrt(k)); });
    const WaveTable leadSaw(18, [](int k) { return 1.0 / k; });
    const WaveTable leadSquare(17, [](int k) { return k % 2 ? 1.0 / k : 0.0; });
    const WaveTable bassWave(40, [](int k) { return (k == 1 ? 1.6 : 0.0) + 0.7 / k / (1.0 + (k / 9.0) * (k / 9.0)); });

    std::vector<itw::Sample> samples(instrumentCount);
    samples[kick - 1] = oneShot("kick", kickDrum());
    samples[clap - 1] = oneShot("clap", handClap(0.006));
    samples[closedHat - 1] = oneShot("closed hat", hiHat(0.12, 55, 0x4A7u));
    samples[openHat - 1] = oneShot("open hat", hiHat(0.55, 7, 0x0BE4u));
    samples[bass - 1] = loop("bass", detunedLoop(1024, {{1, 1.0, 0.0, &bassWave}}), 1);
    // Five saws spread over about +-25 cents, the pad's chorus.
    samples[pad - 1] = loop("pad", detunedLoop(131072, {{505, 0.7, 0.00, &padSaw}, {509, 0.85, 0.37, &padSaw},
                                                        {512, 1.0, 0.71, &padSaw}, {515, 0.85, 0.13, &padSaw},
                                                        {519, 0.7, 0.52, &padSaw}}), 512);
    samples[pluck - 1] = {.name = "pluck", .pcm = toPcm(pluckedString()),
                          .c5Speed = static_cast<std::uint32_t>(art::roundToInt(pluckRate))};
    samples[barHit - 1] = oneShot("bar hit", barThump());
    samples[stab - 1] = oneShot("stab", powerStab());
    // Two saws about 13 cents apart over a square an octave down.
    samples[lead - 1] = loop("lead", detunedLoop(32768, {{127, 1.0, 0.0, &leadSaw}, {129, 1.0, 0.5, &leadSaw},
                                                          {64, 0.45, 0.25, &leadSquare}}), 128);
    samples[crash - 1] = oneShot("crash", cymbal(2.4, 0xC5A54u));
    samples[riser - 1] = oneShot("riser", noiseRiser(32, 32000), 32000);
    samples[boom - 1] = oneShot("boom", impact(), 22050);
    samples[bell - 1] = oneShot("bell", fmBell());
    samples[swell - 1] = oneShot("swell", reversedCymbal(16));
    samples[riff - 1] = oneShot("riff", sawPluck(leadSaw));
    return samples;
}

// ---- Instruments: how each sound starts, holds and lets go, and its level
// in the mix (the instrument's global volume is the fader).

itw::Envelope envelope(std::vector<itw::EnvelopeNode> nodes, std::optional<int> sustainNode = {})
{
    itw::Envelope e{.nodes = std::move(nodes)};
    if (sustainNode)
        e.sustain = std::array<int, 2>{*sustainNode, *sustainNode};
    return e;
}

std::vector<itw::Instrument> makeInstruments(const std::vector<itw::Sample>& samples)
{
    std::vector<itw::Instrument> instruments(instrumentCount);
    for (int i = 0; i < instrumentCount; ++i)
        instruments[i] = {.name = samples[i].name, .sample = i + 1};

    const auto set = [&](int which, int fader, itw::NewNoteAction action, int fadeOut) {
        itw::Instrument& ins = instruments[which - 1];
        ins.globalVolume = fader;
        ins.newNoteAction = action;
        ins.fadeOut = fadeOut;
        return &ins;
    };
    using itw::NewNoteAction;
    set(kick, 80, NewNoteAction::cut, 0);
    set(clap, 128, NewNoteAction::cut, 0);
    set(closedHat, 100, NewNoteAction::cut, 0);
    set(openHat, 100, NewNoteAction::cut, 0);
    set(bass, 58, NewNoteAction::cut, 64)->volumeEnvelope = envelope({{0, 64}, {3, 54}, {18, 44}}, 2);
    set(pad, 40, NewNoteAction::fade, 10)->volumeEnvelope = envelope({{0, 0}, {10, 44}, {36, 64}}, 2);
    set(pluck, 72, NewNoteAction::fade, 40);
    set(barHit, 92, NewNoteAction::cut, 0);
    set(stab, 84, NewNoteAction::fade, 24);
    set(lead, 58, NewNoteAction::off, 20)->volumeEnvelope = envelope({{0, 40}, {2, 64}, {24, 52}}, 2);
    set(crash, 100, NewNoteAction::fade, 6);
    set(riser, 52, NewNoteAction::fade, 64);
    set(boom, 96, NewNoteAction::fade, 8);
    set(bell, 72, NewNoteAction::fade, 10);
    set(swell, 50, NewNoteAction::cut, 0);
    set(riff, 64, NewNoteAction::cut, 0);
    return instruments;
}

}  // namespace

void addSounds(itw::Module& module)
{
    module.samples = makeSamples();
    module.instruments = makeInstruments(module.samples);
}

}  // namespace song
