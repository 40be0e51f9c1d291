// Measures a song without listening to it. Usage:
//     songreport SONG.it [OTHER-RENDER.wav ...]
//     songreport --parts SONG.it
// Renders SONG with libopenmpt (44.1 kHz, 16-bit stereo) and prints, per
// order: its pattern's rows, the notes of each instrument, its duration, RMS
// and peak, and its energy in low, mid and high bands; then how many onsets
// of the render fall on a row, and the notes' pitch classes; then the mix's
// figures: integrated loudness and true peak (ITU-R BS.1770), the climax's
// short-term loudness against the first drop's, the jumps at the drops, the
// 500 Hz-2 kHz share of each order with drums, the energy below 150 Hz,
// side against mid, DC offset, and how varied the drum bars are. Each further
// WAV (16-bit stereo, another player's render) is cut at the same order
// times and compared with libopenmpt's render, order by order. With
// --parts, each instrument is rendered alone and its loudness, bands and DC
// offset over the whole song are printed: the mix, part by part.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <complex>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>

namespace {

// Turns a module into samples and draws the figures from that render. renderSong plays the song
// through and records, in frames, where orders and rows first start; the measuring functions take
// those spans, so the table, the figures of the mix and the comparison with other renders cut at
// the same places. main reads the pattern data for notes and drum rhythms, then renders, prints
// the table and onsets, calls reportFigures and compares further WAVs. With --parts, reportParts
// renders once per instrument instead. Levels are in dB, with -999 standing for silence or for
// nothing to measure.
constexpr int rate = 44100;
constexpr double pi = 3.14159265358979323846;

struct Stereo {
    std::vector<float> left, right;
};

// Takes an amplitude, not a power: 0.5 gives -6.0. Zero has no logarithm, so it becomes -999,
// which still compares and prints as a very low level.
double dB(double x) { return x > 0 ? 20 * std::log10(x) : -999; }

class Biquad {
public:
    // A second-order section with Q 0.7071, its coefficients already divided by a0. The double
    // zero lies at 0 Hz for a high-pass and at half the sample rate for a low-pass, hence b0 = b2
    // and b1 = minus or plus twice b0.
    Biquad(bool highPass, double frequency)
    {
        const double w = 2 * pi * frequency / rate, cw = std::cos(w), alpha = std::sin(w) / (2 * 0.7071);
        const double a0 = 1 + alpha;
        b0 = b2 = (highPass ? (1 + cw) : (1 - cw)) / 2 / a0;
        b1 = (highPass ? -(1 + cw) : (1 - cw)) / a0;
        a1 = -2 * cw / a0;
        a2 = (1 - alpha) / a0;
    }
    // Keeps the last two inputs and outputs between calls, so samples must come in order and each
    // signal needs its own object.
    double operator()(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }

private:
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Half open: end is the first frame after the span. While renderSong runs, an end of 0 marks a
// span not yet closed.
struct Span {
    std::size_t begin, end;  // frames
};

struct Loudness {
    double rms, peak, low, mid, high;  // band figures are RMS too
};

// RMS and peak use both channels, but the bands are taken from the mono mix, so sound that is
// opposite in left and right counts in the RMS and in no band. Frames beyond the end of the audio
// count as silence, because the division uses the span's full length.
Loudness measure(const Stereo& s, Span span)
{
    // Two equal sections in series give each edge 24 dB per octave and -6 dB at the corner. They
    // are new in each call, so nothing rings over from another span.
    Biquad lowA(false, 200), lowB(false, 200), highA(true, 4000), highB(true, 4000);
    double sum = 0, peak = 0, low = 0, high = 0, mid = 0;
    for (std::size_t i = span.begin; i < span.end && i < s.left.size(); ++i) {
        const double l = s.left[i], r = s.right[i];
        sum += (l * l + r * r) / 2;
        peak = std::max({peak, std::fabs(l), std::fabs(r)});
        const double m = (l + r) / 2;
        const double lo = lowB(lowA(m)), hi = highB(highA(m));
        low += lo * lo;
        high += hi * hi;
        // Mid is what is left of each sample after low and high are subtracted. The filters shift
        // phase as well as level, so the three band energies need not add up to that of m.
        mid += (m - lo - hi) * (m - lo - hi);
    }
    // At least 1, so that the empty span of an order never played gives -999 instead of a division
    // by zero.
    const double frames = static_cast<double>(std::max<std::size_t>(span.end - span.begin, 1));
    return {dB(std::sqrt(sum / frames)), dB(peak), dB(std::sqrt(low / frames)), dB(std::sqrt(mid / frames)),
            dB(std::sqrt(high / frames))};
}

struct Rendered {
    Stereo audio;
    std::vector<Span> spans;       // per order, its first pass
    std::vector<double> rowStarts;  // seconds
    std::vector<std::vector<std::size_t>> rowFrames;  // per order, the first frame of each row
};

// Renders one pass of the song, remembering where each order and row starts.
Rendered renderSong(openmpt::module& mod)
{
    // An order that is never reached keeps the span {0, 0} and an empty list of rows.
    const int orders = mod.get_num_orders();
    Rendered out{{}, std::vector<Span>(orders, {0, 0}), {}, std::vector<std::vector<std::size_t>>(orders)};
    std::vector<bool> seen(orders, false);
    int lastOrder = -1, lastRow = -1;
    std::vector<std::int16_t> buffer(2 * 256);
    for (;;) {
        // The position is read once per block of 256 frames, so starts are known to about 5.8 ms
        // and no finer.
        const int order = mod.get_current_order(), row = mod.get_current_row();
        const std::size_t now = out.audio.left.size();
        if (order != lastOrder || row != lastRow) {
            out.rowStarts.push_back(static_cast<double>(now) / rate);
            if (order != lastOrder && order >= 0 && order < orders && !seen[order]) {
                out.spans[order].begin = now;
                seen[order] = true;
            }
            // A row is stored only if it is the next one expected, which keeps the index equal to
            // the row number: with rows 0 to 15 stored, only row 16 is added. Once the order's
            // span is closed, a later visit adds nothing.
            if (order >= 0 && order < orders && out.spans[order].end == 0 && static_cast<int>(out.rowFrames[order].size()) == row)
                out.rowFrames[order].push_back(now);
            // The order just left ends where the new one begins, so neighbouring spans meet
            // without a gap. An end already set is kept, which limits the span to the first pass.
            if (lastOrder >= 0 && order != lastOrder && out.spans[lastOrder].end == 0)
                out.spans[lastOrder].end = now;
            lastOrder = order, lastRow = row;
        }
        const std::size_t frames = mod.read_interleaved_stereo(rate, 256, buffer.data());
        // No frames means the song is over. No further order will come to close the last one, so
        // it is closed here.
        if (frames == 0) {
            if (out.spans[lastOrder].end == 0)
                out.spans[lastOrder].end = now;
            return out;
        }
        for (std::size_t i = 0; i < frames; ++i) {
            // Maps samples to -1 up to 32767/32768, so positive full scale is just under 1.
            out.audio.left.push_back(buffer[2 * i] / 32768.0f);
            out.audio.right.push_back(buffer[2 * i + 1] / 32768.0f);
        }
    }
}

// Walks the chunks up to the audio data and appends it to out. The file's sample rate is not read:
// frames are taken to be at 44.1 kHz, like the spans they are later cut by. Returns false if there
// is no data chunk or the format is another.
bool readWav(const std::string& path, Stereo& out)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12)
        return false;
    auto u32 = [&](std::size_t at) {
        // Each byte passes through unsigned char, since a negative char would set all the higher
        // bits. The top byte is widened to unsigned before its shift by 24, which could otherwise
        // reach the sign bit of an int.
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8 |
                                          static_cast<unsigned char>(bytes[at + 2]) << 16 |
                                          static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24);
    };
    int channels = 2, bits = 16;
    // The RIFF header takes 12 bytes; after it, each chunk has a four-letter name, a four-byte
    // length and its content from at + 8.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(&bytes[at], 4);
        const std::size_t size = u32(at + 4);
        if (id == "fmt ") {
            channels = static_cast<unsigned char>(bytes[at + 10]);
            bits = static_cast<unsigned char>(bytes[at + 22]);
        } else if (id == "data") {
            if (bits != 16 || channels != 2) {
                std::fprintf(stderr, "%s: only 16-bit stereo is read\n", path.c_str());
                return false;
            }
            // The stated length is limited to the bytes present, so a truncated file still yields
            // its audio. Dividing by 4 drops an incomplete last frame.
            const std::size_t frames = std::min(size, bytes.size() - at - 8) / 4;
            for (std::size_t f = 0; f < frames; ++f) {
                const std::size_t p = at + 8 + 4 * f;
                const auto sample = [&](std::size_t q) {
                    // The two bytes are joined as a number from 0 to 65535 and then narrowed to
                    // signed: FF FF becomes -1.
                    return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[q]) | static_cast<unsigned char>(bytes[q + 1]) << 8);
                };
                out.left.push_back(sample(p) / 32768.0f);
                out.right.push_back(sample(p + 2) / 32768.0f);
            }
            return true;
        }
        // Chunks are padded to an even length: one of 5 bytes moves on by 8 + 5 + 1 = 14. Without
        // the pad byte, the next name would be read one byte too early.
        at += 8 + size + (size & 1);
    }
    return false;
}

// Each instrument alone: its RMS per order, and its loudness and bands over
// the whole song.
int reportParts(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    openmpt::module full(bytes);
    const int instruments = full.get_num_instruments(), orders = full.get_num_orders();
    std::vector<std::vector<double>> perOrder;
    std::printf("instrument           RMS   peak    low    mid   high      DC\n");
    for (int solo = 0; solo < instruments; ++solo) {
        // A new module for each instrument, because rendering plays it to its end. The file's
        // bytes stay in memory for this.
        openmpt::module_ext mod(bytes);
        mod.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 8);
        auto* interactive = static_cast<openmpt::ext::interactive*>(mod.get_interface(openmpt::ext::interactive_id));
        // Instruments count from 0 here and true means muted: with solo = 2, all but the third are
        // silenced.
        for (int i = 0; i < instruments; ++i)
            interactive->set_instrument_mute_status(i, i != solo);
        const Rendered r = renderSong(mod);
        const Loudness l = measure(r.audio, {0, r.audio.left.size()});
        // Both channels are summed; the printed offset divides by 2 and by the frames, which gives
        // the mean sample value.
        double sum = 0;
        for (std::size_t i = 0; i < r.audio.left.size(); ++i)
            sum += r.audio.left[i] + r.audio.right[i];
        std::printf("%2d %-15s %6.1f %6.1f %6.1f %6.1f %6.1f %+.4f\n", solo + 1, full.get_instrument_names()[solo].c_str(), l.rms, l.peak,
                    l.low, l.mid, l.high, sum / 2 / static_cast<double>(r.audio.left.size()));
        perOrder.emplace_back();
        // Stored by instrument, then order, and cut at the order times of this solo render. The
        // table below swaps the two, with one line per order.
        for (int o = 0; o < orders; ++o)
            perOrder.back().push_back(measure(r.audio, r.spans[o]).rms);
    }
    std::printf("\nRMS per order and instrument (dB, blank below -60)\norder");
    for (int i = 0; i < instruments; ++i)
        std::printf(" %4d", i + 1);
    std::printf("\n");
    for (int o = 0; o < orders; ++o) {
        std::printf("%5d", o);
        // The blank is five characters wide like the number, which keeps the columns aligned. The
        // -999 of a silent order falls under this limit too.
        for (int i = 0; i < instruments; ++i)
            perOrder[i][o] < -60 ? std::printf("     ") : std::printf(" %4.0f", perOrder[i][o]);
        std::printf("\n");
    }
    return 0;
}

// ---- Loudness as ITU-R BS.1770-4 defines it

// The K-weighting: a high shelf of +4 dB round 1.7 kHz, then a high-pass at
// 38 Hz; the analogue prototypes' poles and zeros, put through the bilinear
// transform for any sample rate.
class KWeighting {
public:
    // The tangents are the bilinear transform's frequency warping, which puts both corners at
    // their intended places for this rate. vh is the gain above the shelf, about 1.58 or +4 dB,
    // and vb shapes the slope between.
    KWeighting()
    {
        const double shelfK = std::tan(pi * 1681.974450955533 / rate), shelfQ = 0.7071752369554196;
        const double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1 + shelfK / shelfQ + shelfK * shelfK;
        // At 0 Hz the numerator and denominator both sum to 4 * shelfK * shelfK / a0, so the lows
        // pass with gain 1; at half the sample rate the gain is vh.
        shelf = {(vh + vb * shelfK / shelfQ + shelfK * shelfK) / a0, 2 * (shelfK * shelfK - vh) / a0,
                 (vh - vb * shelfK / shelfQ + shelfK * shelfK) / a0, 2 * (shelfK * shelfK - 1) / a0,
                 (1 - shelfK / shelfQ + shelfK * shelfK) / a0};
        const double highK = std::tan(pi * 38.13547087602444 / rate), highQ = 0.5003270373238773;
        const double h0 = 1 + highK / highQ + highK * highK;
        // 1 - 2 + 1 = 0, so a constant offset is removed and does not count as loudness.
        high = {1, -2, 1, 2 * (highK * highK - 1) / h0, (1 - highK / highQ + highK * highK) / h0};
    }
    double operator()(double x) { return high(shelf(x)); }

private:
    struct Section {
        // The order matters: the constructor assigns the five coefficients by position, and the
        // four delays after them start at 0.
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double operator()(double x)
        {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            return y;
        }
    };
    Section shelf, high;
};

// The mean square of the K-weighted channels, summed, over each 100 ms step:
// every window of the standard (400 ms gating blocks, 3 s short-term) is a
// run of whole steps.
std::vector<double> weightedSteps(const Stereo& s)
{
    // One filter per channel, kept running across all steps. Restarting them at each step would
    // add a transient every 100 ms.
    KWeighting left, right;
    constexpr std::size_t step = rate / 10;
    std::vector<double> steps;
    // Step n covers frames 4410 * n to 4410 * n + 4409. A shorter remainder at the end is dropped.
    for (std::size_t at = 0; at + step <= s.left.size(); at += step) {
        double sum = 0;
        for (std::size_t i = at; i < at + step; ++i) {
            const double l = left(s.left[i]), r = right(s.right[i]);
            sum += l * l + r * r;
        }
        steps.push_back(sum / step);
    }
    return steps;
}

// Takes a power, hence 10 and not 20 times the logarithm. The constant offsets the K-weighting's
// gain near 1 kHz: 0.04 gives -14.0 - 0.7 = -14.7.
double lufs(double meanSquare) { return meanSquare > 0 ? -0.691 + 10 * std::log10(meanSquare) : -999; }

// The mean square of `count` steps ending before step `end`.
double windowPower(const std::vector<double>& steps, std::size_t end, std::size_t count)
{
    // end must be at least count, as the subtraction is unsigned, and at most the number of steps.
    // The callers start their loops at 4 and at first + 30 for this reason.
    double sum = 0;
    for (std::size_t i = end - count; i < end; ++i)
        sum += steps[i];
    return sum / static_cast<double>(count);
}

// Gated over 400 ms blocks that overlap by three quarters: blocks below
// -70 LUFS are silence, then blocks 10 LU below the rest's mean are left out.
double integratedLoudness(const std::vector<double>& steps)
{
    std::vector<double> blocks;
    // A block is four steps and moves on by one, which makes the overlap of three quarters.
    for (std::size_t end = 4; end <= steps.size(); ++end)
        if (const double p = windowPower(steps, end, 4); lufs(p) > -70)
            blocks.push_back(p);
    // Averages the powers, not their decibels, over the blocks above the floor. With no such block
    // it returns 0, which lufs turns into -999.
    const auto gatedMean = [&](double floor) {
        double sum = 0;
        int count = 0;
        for (double p : blocks)
            if (lufs(p) > floor)
                sum += p, ++count;
        return count ? sum / count : 0.0;
    };
    // The inner mean sets the second gate. With equally many blocks at -12 and -30 LUFS, it is
    // about -15, the gate is -25, and the result is -12.
    return lufs(gatedMean(lufs(gatedMean(-70)) - 10));
}

// The mean of the short-term (3 s) loudness of every window inside the span.
double meanShortTerm(const std::vector<double>& steps, Span span)
{
    constexpr std::size_t step = rate / 10;
    // The start is rounded up and the end down to whole steps, so no window reaches into a
    // neighbouring order. A span beginning at frame 10000 starts with step 3, at frame 13230.
    const std::size_t first = (span.begin + step - 1) / step, last = std::min(span.end / step, steps.size());
    double sum = 0;
    int count = 0;
    // A window is 30 steps, or 3 s. The decibel values themselves are averaged here, and a span
    // too short for one window gives -999.
    for (std::size_t end = first + 30; end <= last; ++end)
        sum += lufs(windowPower(steps, end, 30)), ++count;
    return count ? sum / count : -999;
}

// The peak between the samples too: each channel upsampled four times by a
// windowed sinc of 48 taps per phase.
double truePeak(const Stereo& s)
{
    constexpr int factor = 4, taps = 48;
    std::array<std::array<double, taps>, factor> phases{};
    for (int p = 0; p < factor; ++p)
        for (int k = 0; k < taps; ++k) {
            // For phase 0 the distance is 0 at k = 23, where the weight is 1, and whole elsewhere,
            // where the sinc vanishes: that phase returns the sample itself, so sample peaks are
            // included. Phases 1 to 3 fall a quarter, a half and three quarters of a sample
            // earlier.
            const double x = k - taps / 2 + 1 - static_cast<double>(p) / factor;  // distance to the input sample, in samples
            const double sinc = x == 0 ? 1 : std::sin(pi * x) / (pi * x);
            // A Hann window that reaches zero 24 samples from the centre, so the cut-off sinc
            // fades out instead of ending abruptly.
            const double window = 0.5 + 0.5 * std::cos(pi * x / (taps / 2));
            phases[p][k] = sinc * window;
        }
    double peak = 0;
    for (const std::vector<float>* channel : {&s.left, &s.right}) {
        const std::vector<float>& c = *channel;
        // Starting at taps keeps c[i - k] inside the channel for every k. Audio of 48 frames or
        // fewer gives -999.
        for (std::size_t i = taps; i < c.size(); ++i)
            for (int p = 0; p < factor; ++p) {
                double y = 0;
                for (int k = 0; k < taps; ++k)
                    y += phases[p][k] * c[i - k];
                peak = std::max(peak, std::fabs(y));
            }
    }
    return dB(peak);
}

// ---- Spectra

void fft(std::vector<std::complex<double>>& a)
{
    // Transforms in place and without scaling. The size must be a power of two, since both loops
    // below work by halving and doubling.
    const std::size_t size = a.size();
    // j counts along with i but with its bits reversed, the carry running downwards: for size 8, i
    // = 1, 2, 3 gives j = 4, 2, 6. The butterflies need their input in that order.
    for (std::size_t i = 1, j = 0; i < size; ++i) {
        std::size_t bit = size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Each pair is met twice, once from either side; swapping both times would undo it.
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t length = 2; length <= size; length <<= 1) {
        // Joins transforms of half the length into one of this length, with w stepping round the
        // circle from 1 by one turn per bin.
        const std::complex<double> turn = std::polar(1.0, -2 * pi / static_cast<double>(length));
        for (std::size_t i = 0; i < size; i += length) {
            std::complex<double> w = 1;
            for (std::size_t k = 0; k < length / 2; ++k, w *= turn) {
                const std::complex<double> u = a[i + k], v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
            }
        }
    }
}

// Energy by frequency: Hann windows of 4096 frames every 1024, whose squares
// add up to a constant, so each window's bins split the energy round its
// centre among the frequencies.
struct Spectrum {
    // With a hop of a quarter window, four windows overlap on each frame away from the ends, which
    // is what makes the squares' sum constant.
    static constexpr std::size_t size = 4096, hop = size / 4;
    std::vector<std::size_t> centres;          // frames
    std::vector<std::vector<double>> power;    // per window, per bin, both channels
    // The lower limit is included and the upper is not, so adjoining bands never share a bin. Bins
    // are about 10.8 Hz apart, so limits are met only to that accuracy.
    double between(std::size_t window, double low, double high) const
    {
        double sum = 0;
        for (std::size_t bin = 0; bin <= size / 2; ++bin) {
            const double f = static_cast<double>(bin) * rate / size;
            if (f >= low && f < high)
                sum += power[window][bin];
        }
        return sum;
    }
};

// Gives one entry per full window. Audio shorter than 4096 frames gives none, and the last frames
// may lie in fewer windows than the rest.
Spectrum spectrum(const Stereo& s)
{
    Spectrum out;
    std::vector<double> hann(Spectrum::size);
    // Divided by the size and not by size - 1, which makes the window periodic; the constant sum
    // of squares depends on it.
    for (std::size_t i = 0; i < Spectrum::size; ++i)
        hann[i] = 0.5 - 0.5 * std::cos(2 * pi * static_cast<double>(i) / Spectrum::size);
    std::vector<std::complex<double>> l(Spectrum::size), r(Spectrum::size);
    for (std::size_t at = 0; at + Spectrum::size <= s.left.size(); at += Spectrum::hop) {
        for (std::size_t i = 0; i < Spectrum::size; ++i)
            l[i] = s.left[at + i] * hann[i], r[i] = s.right[at + i] * hann[i];
        fft(l);
        fft(r);
        std::vector<double> bins(Spectrum::size / 2 + 1);
        // The input is real, so each bin between the ends has a mirror image of equal energy in
        // the upper half, which is not stored; it is counted by doubling. The first and last bins
        // have none.
        for (std::size_t bin = 0; bin < bins.size(); ++bin)
            bins[bin] = (std::norm(l[bin]) + std::norm(r[bin])) * (bin == 0 || bin == Spectrum::size / 2 ? 1 : 2);
        out.centres.push_back(at + Spectrum::size / 2);
        out.power.push_back(std::move(bins));
    }
    return out;
}

// The figures of the mix, each against its goal.
struct DrumBars {
    // A key reads like "0:1 4:2 ", row in the bar and instrument number. Two bars share an entry
    // only if the whole text is the same.
    std::map<std::string, int> rhythms;  // the hits of a bar's drums, and how many bars play them
    // Bars without a drum hit are not counted. A kick is off the beat if its row is not a multiple
    // of 4.
    int bars = 0, offBeatKicks = 0;
    std::set<int> orders;  // orders where a drum plays
};

// Tied to this song's layout: orders 0 to 22 must exist, the drops listed below must have been
// reached as rows, and each needs a second of audio before it. A change to the order list means
// changing these numbers too.
void reportFigures(const Rendered& rendered, const DrumBars& drums)
{
    const Stereo& s = rendered.audio;
    const std::vector<Span>& spans = rendered.spans;
    std::printf("\nfigures of the mix (goal in brackets)\n");

    const std::vector<double> steps = weightedSteps(s);
    std::printf("integrated loudness %.1f LUFS (-14 +-1), true peak %.1f dBTP (<= -1)\n", integratedLoudness(steps), truePeak(s));
    // Runs from the start of one order to the end of another, which assumes that they play in
    // ascending order without a jump.
    const auto over = [&](int first, int last) { return Span{spans[first].begin, spans[last].end}; };
    std::printf("climax (orders 18-21) minus first drop (2-3), mean short-term loudness: %+.1f LU (>= +2)\n",
                meanShortTerm(steps, over(18, 21)) - meanShortTerm(steps, over(2, 3)));

    std::printf("jump across the drops, RMS 0.4-1.4 s after against the second before (>= +6 dB):");
    const auto rms = [&](std::size_t from, std::size_t to) {
        double sum = 0;
        for (std::size_t i = from; i < to; ++i)
            sum += (s.left[i] * s.left[i] + s.right[i] * s.right[i]) / 2;
        return std::sqrt(sum / static_cast<double>(to - from));
    };
    // The first drop lies inside a long pattern, at row 64; the others are at the start of their
    // order.
    constexpr std::pair<int, int> drops[] = {{1, 64}, {5, 0}, {18, 0}, {22, 0}};  // order, row
    for (const auto& [order, row] : drops) {
        const std::size_t at = rendered.rowFrames[order][row];
        // Both windows are one second long. The ratio is of amplitudes, so going from 0.1 to 0.2
        // prints +6.0.
        std::printf(" %d/%d %+.1f dB", order, row, dB(rms(at + rate * 4 / 10, at + rate * 14 / 10) / rms(at - rate, at)));
    }
    std::printf("\n");

    const Spectrum bands = spectrum(s);
    // The energy of a band as a fraction of the whole, in dB: -11 dB is about 8%. A window belongs
    // to the span that holds its centre, so no window counts in two orders.
    const auto share = [&](Span span, double low, double high) {
        double part = 0, all = 0;
        for (std::size_t w = 0; w < bands.centres.size(); ++w)
            if (bands.centres[w] >= span.begin && bands.centres[w] < span.end)
                part += bands.between(w, low, high), all += bands.between(w, 0, rate);
        return all > 0 ? 10 * std::log10(part / all) : -999;
    };
    std::printf("500 Hz-2 kHz share of the orders with drums (>= -11 dB):");
    for (int order : drums.orders)
        std::printf(" %d:%.1f", order, share(spans[order], 500, 2000));
    const double low = share({0, s.left.size()}, 0, 150);
    // Turns the decibels back into a percentage: -4 dB is 40%.
    std::printf("\nenergy below 150 Hz %.1f dB, %.0f%% of all (-4 +-1)\n", low, 100 * std::pow(10, low / 10));

    double mid = 0, side = 0, sumL = 0, sumR = 0;
    for (std::size_t i = 0; i < s.left.size(); ++i) {
        // Half the sum and half the difference: equal channels give no side at all, opposite ones
        // no mid.
        const double m = (s.left[i] + s.right[i]) / 2, d = (s.left[i] - s.right[i]) / 2;
        mid += m * m, side += d * d, sumL += s.left[i], sumR += s.right[i];
    }
    const double frames = static_cast<double>(s.left.size());
    std::printf("side against mid %.1f dB (-12 to -14)\nDC offset %.4f left, %.4f right (within +-0.001)\n", 10 * std::log10(side / mid),
                sumL / frames, sumR / frames);

    int most = 0;
    for (const auto& [rhythm, count] : drums.rhythms)
        most = std::max(most, count);
    std::printf("drum bars: %zu distinct rhythms in %d bars (>= 25), the commonest in %d bars, %.0f%% (<= 30%%); kicks off the beat: %d\n",
                drums.rhythms.size(), drums.bars, most, drums.bars ? 100.0 * most / drums.bars : 0.0, drums.offBeatKicks);
}

}  // namespace

// The pattern data is read before renderSong plays the module, and reportFigures needs the results
// of both. Instrument numbers count from 1 here, as in the patterns, where 0 means that none is
// given.
int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--parts")
        return reportParts(argv[2]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: songreport SONG.it [OTHER-RENDER.wav ...]\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    openmpt::module mod(file);
    mod.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 8);

    // The pattern data: notes per instrument and order, and pitch classes.
    const int channels = mod.get_num_channels();
    const int orders = mod.get_num_orders();
    const int instruments = mod.get_num_instruments();
    std::vector<std::map<int, int>> notesPerOrder(orders);
    std::vector<std::string> bassPerBar(orders);  // the first bass note of each 16 rows: the chords' roots
    int bassInstrument = 0, kickInstrument = 0;
    std::set<int> drumInstruments;
    // Parts are recognised by their exact names, so renaming an instrument in the song takes it
    // out of the drum or bass figures.
    for (int i = 0; i < instruments; ++i) {
        const std::string name = mod.get_instrument_names()[i];
        if (name == "bass")
            bassInstrument = i + 1;
        if (name == "kick" || name == "clap" || name == "closed hat" || name == "open hat")
            drumInstruments.insert(i + 1);
        if (name == "kick")
            kickInstrument = i + 1;
    }
    DrumBars drums;
    std::array<int, 12> pitchClasses{};
    const char* names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    for (int o = 0; o < orders; ++o) {
        const int pattern = mod.get_order_pattern(o);
        // A note without an instrument number continues with the channel's last one, so that is
        // remembered per channel. It starts afresh with each order.
        std::vector<int> last(channels, 0);
        int bassBar = -1;
        std::string rhythm;  // this bar's drum hits, "row:instrument" each
        for (int row = 0; row < mod.get_pattern_num_rows(pattern); ++row) {
            // Each row that is a multiple of 16 closes the bar before it. At row 0 the text is
            // still empty, so nothing is counted.
            if (row % 16 == 0 && !rhythm.empty())
                ++drums.rhythms[rhythm], ++drums.bars, rhythm.clear();
            for (int ch = 0; ch < channels; ++ch) {
                const int note = mod.get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_note);
                const int ins = mod.get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_instrument);
                if (ins)
                    last[ch] = ins;
                // 0 is an empty cell, and values above 120 are not counted as notes. bassBar lets
                // through only the first bass note of each bar; its start value of -1 lets bar 0
                // have one too.
                if (note >= 1 && note <= 120 && last[ch] == bassInstrument && bassBar != row / 16) {
                    bassBar = row / 16;
                    // Note 1 is a C, so note 61 gives 60 % 12 = 0, again a C.
                    bassPerBar[o] += std::string(" ") + names[(note - 1) % 12];
                }
                if (note >= 1 && note <= 120 && drumInstruments.count(last[ch])) {
                    rhythm += std::to_string(row % 16) + ":" + std::to_string(last[ch]) + " ";
                    drums.orders.insert(o);
                    drums.offBeatKicks += last[ch] == kickInstrument && row % 4 != 0;
                }
                if (note >= 1 && note <= 120 && last[ch]) {
                    // The pitched parts are picked below by number, so reordering the song's
                    // instruments means changing that test.
                    ++notesPerOrder[o][last[ch]];
                    // Drums, the riser and cymbals are not in the key; the rest is.
                    if ((last[ch] >= 5 && last[ch] <= 10) || last[ch] == 14)
                        ++pitchClasses[(note - 1) % 12];
                }
            }
        }
        // No further row comes to close the pattern's last bar, so it is counted here.
        if (!rhythm.empty())
            ++drums.rhythms[rhythm], ++drums.bars;
    }

    const Rendered rendered = renderSong(mod);
    const Stereo& render = rendered.audio;
    const std::vector<Span>& spans = rendered.spans;
    const std::vector<double>& rowStarts = rendered.rowStarts;

    std::printf("length %.2f s, %d orders, %d channels\n\n", static_cast<double>(render.left.size()) / rate, orders, channels);
    std::printf("order rows   start   secs    RMS   peak    low    mid   high  notes (instrument:count)\n");
    for (int o = 0; o < orders; ++o) {
        const Loudness l = measure(render, spans[o]);
        std::printf("%5d %4d %7.2f %6.2f %6.1f %6.1f %6.1f %6.1f %6.1f  ", o, mod.get_pattern_num_rows(mod.get_order_pattern(o)),
                    static_cast<double>(spans[o].begin) / rate, static_cast<double>(spans[o].end - spans[o].begin) / rate, l.rms,
                    l.peak, l.low, l.mid, l.high);
        for (const auto& [ins, count] : notesPerOrder[o])
            std::printf("%d:%d ", ins, count);
        std::printf(" bass:%s\n", bassPerBar[o].c_str());
        // Long patterns in halves of 64 rows, where the show looks at row 64.
        const std::vector<std::size_t>& rows = rendered.rowFrames[o];
        // Runs only for patterns of more than 64 played rows: 128 rows give 0-63 and 64-127.
        for (std::size_t first = 0; rows.size() > 64 && first < rows.size(); first += 64) {
            // The last part has no following row to end at, so it ends with the order.
            const Span half{rows[first], first + 64 < rows.size() ? rows[first + 64] : spans[o].end};
            const Loudness h = measure(render, half);
            std::printf("  rows %3zu-%3zu %7.2f %6.2f %6.1f %6.1f %6.1f %6.1f %6.1f\n", first, std::min(first + 64, rows.size()) - 1,
                        static_cast<double>(half.begin) / rate, static_cast<double>(half.end - half.begin) / rate, h.rms, h.peak,
                        h.low, h.mid, h.high);
        }
    }
    const Loudness whole = measure(render, {0, render.left.size()});
    std::printf("whole                        %6.1f %6.1f %6.1f %6.1f %6.1f\n", whole.rms, whole.peak, whole.low, whole.mid, whole.high);
    std::size_t clipped = 0;
    // A frame counts once, even if both channels are at full scale.
    for (std::size_t i = 0; i < render.left.size(); ++i)
        clipped += std::fabs(render.left[i]) >= 32767 / 32768.0f || std::fabs(render.right[i]) >= 32767 / 32768.0f;
    std::printf("frames at full scale: %zu\n", clipped);

    // Onsets: rises of the 5 ms energy envelope well above its recent past.
    constexpr std::size_t hop = rate / 200;
    // One value per 220 frames, both channels' squares added and not averaged. The threshold below
    // is on this scale.
    std::vector<double> energy;
    for (std::size_t at = 0; at + hop <= render.left.size(); at += hop) {
        double e = 0;
        for (std::size_t i = at; i < at + hop; ++i)
            e += render.left[i] * render.left[i] + render.right[i] * render.right[i];
        energy.push_back(e);
    }
    int onsets = 0, onRow = 0;
    std::size_t nextRow = 0;
    // Starts at 8 because each value is compared with the mean of the eight before it, about 40
    // ms, and stops early because the next one is read too.
    for (std::size_t k = 8; k + 1 < energy.size(); ++k) {
        double past = 0;
        for (std::size_t j = k - 8; j < k; ++j)
            past += energy[j];
        past /= 8;
        // The energy must exceed four times the recent mean plus a small floor that keeps
        // near-silence out: a mean of 0.01 needs 0.041. It must also be at least half of the next
        // value, so the foot of a steeper rise is passed over, and the value before must not have
        // been above four times the mean.
        if (energy[k] > 4 * past + 1e-3 && energy[k] >= energy[k + 1] * 0.5 && energy[k - 1] <= 4 * past) {
            const double t = static_cast<double>(k * hop) / rate;
            // Onsets and row starts both ascend, so the index only moves forward. It stops at the
            // last row that starts at or before t.
            while (nextRow + 1 < rowStarts.size() && rowStarts[nextRow + 1] <= t)
                ++nextRow;
            // The distance to the nearer of the rows on either side. After the last row there is
            // no next one, and 1e9 leaves the choice to the row before.
            const double distance = std::min(t - rowStarts[nextRow],
                                             nextRow + 1 < rowStarts.size() ? rowStarts[nextRow + 1] - t : 1e9);
            ++onsets;
            // 12 ms leaves room for the two grids: row starts are known to 5.8 ms and onsets to 5
            // ms.
            onRow += distance <= 0.012;
            // With the loop's own step, the search resumes five values later, about 25 ms, so that
            // one hit is not counted again at once.
            k += 4;
        }
    }
    std::printf("onsets: %d, within 12 ms of a row start: %d (%.0f%%)\n", onsets, onRow, onsets ? 100.0 * onRow / onsets : 0.0);

    std::printf("pitch classes of the pitched parts:");
    for (int pc = 0; pc < 12; ++pc)
        std::printf(" %s:%d", names[pc], pitchClasses[pc]);
    std::printf("\n");
    reportFigures(rendered, drums);

    for (int a = 2; a < argc; ++a) {
        Stereo other;
        // The first file that cannot be read ends the program, and those after it are not
        // compared.
        if (!readWav(argv[a], other))
            return 1;
        std::printf("\n%s: %.2f s (libopenmpt %.2f s)\norder   RMS  (diff)   peak  (diff)\n", argv[a],
                    static_cast<double>(other.left.size()) / rate, static_cast<double>(render.left.size()) / rate);
        double worst = 0;
        for (int o = 0; o < orders; ++o) {
            // The same frame numbers cut both renders, so the other must start at the same moment.
            // If it is shorter, its missing frames count as silence.
            const Loudness mine = measure(render, spans[o]), theirs = measure(other, spans[o]);
            std::printf("%5d %6.1f (%+5.1f) %6.1f (%+5.1f)\n", o, theirs.rms, theirs.rms - mine.rms, theirs.peak, theirs.peak - mine.peak);
            worst = std::max(worst, std::fabs(theirs.rms - mine.rms));
        }
        // The envelopes' shape, 100 ms windows, after matching levels.
        const auto envelope = [](const Stereo& s) {
            std::vector<double> env;
            for (std::size_t at = 0; at + rate / 10 <= s.left.size(); at += rate / 10) {
                double e = 0;
                for (std::size_t i = at; i < at + rate / 10; ++i)
                    e += s.left[i] * s.left[i] + s.right[i] * s.right[i];
                env.push_back(std::sqrt(e / (rate / 10) / 2));
            }
            return env;
        };
        const std::vector<double> x = envelope(render), y = envelope(other);
        // Only the time that both renders cover is compared.
        const std::size_t count = std::min(x.size(), y.size());
        double mx = 0, my = 0;
        for (std::size_t i = 0; i < count; ++i)
            mx += x[i], my += y[i];
        mx /= count, my /= count;
        // Subtracting the means and dividing by the spreads removes level: a render at half the
        // amplitude differs by -6.0 dB in each order that sounds, yet its envelope correlates at
        // 1.000. Shifted timing or other dynamics lower the value.
        double sxy = 0, sxx = 0, syy = 0;
        for (std::size_t i = 0; i < count; ++i)
            sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx), syy += (y[i] - my) * (y[i] - my);
        std::printf("largest per-order RMS difference %.1f dB; 100 ms envelope correlation %.3f\n", worst, sxy / std::sqrt(sxx * syy));
    }
    return 0;
}
