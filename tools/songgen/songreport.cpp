// Measures a song without listening to it. Usage:
//     songreport SONG.it [OTHER-RENDER.wav ...]
//     songreport --parts SONG.it
// Renders SONG with libopenmpt (44.1 kHz, 16-bit stereo) and prints, per
// order: its pattern's rows, the notes of each instrument, its duration, RMS
// and peak, and its energy in low, mid and high bands; then how many onsets
// of the render fall on a row, and the notes' pitch classes. Each further
// WAV (16-bit stereo, another player's render) is cut at the same order
// times and compared with libopenmpt's render, order by order. With
// --parts, each instrument is rendered alone and its loudness and bands
// over the whole song are printed: the mix, part by part.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>

namespace {

constexpr int rate = 44100;
constexpr double pi = 3.14159265358979323846;

struct Stereo {
    std::vector<float> left, right;
};

double dB(double x) { return x > 0 ? 20 * std::log10(x) : -999; }

class Biquad {
public:
    Biquad(bool highPass, double frequency)
    {
        const double w = 2 * pi * frequency / rate, cw = std::cos(w), alpha = std::sin(w) / (2 * 0.7071);
        const double a0 = 1 + alpha;
        b0 = b2 = (highPass ? (1 + cw) : (1 - cw)) / 2 / a0;
        b1 = (highPass ? -(1 + cw) : (1 - cw)) / a0;
        a1 = -2 * cw / a0;
        a2 = (1 - alpha) / a0;
    }
    double operator()(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }

private:
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

struct Span {
    std::size_t begin, end;  // frames
};

struct Loudness {
    double rms, peak, low, mid, high;  // band figures are RMS too
};

Loudness measure(const Stereo& s, Span span)
{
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
        mid += (m - lo - hi) * (m - lo - hi);
    }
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
    const int orders = mod.get_num_orders();
    Rendered out{{}, std::vector<Span>(orders, {0, 0}), {}, std::vector<std::vector<std::size_t>>(orders)};
    std::vector<bool> seen(orders, false);
    int lastOrder = -1, lastRow = -1;
    std::vector<std::int16_t> buffer(2 * 256);
    for (;;) {
        const int order = mod.get_current_order(), row = mod.get_current_row();
        const std::size_t now = out.audio.left.size();
        if (order != lastOrder || row != lastRow) {
            out.rowStarts.push_back(static_cast<double>(now) / rate);
            if (order != lastOrder && order >= 0 && order < orders && !seen[order]) {
                out.spans[order].begin = now;
                seen[order] = true;
            }
            if (order >= 0 && order < orders && out.spans[order].end == 0 && static_cast<int>(out.rowFrames[order].size()) == row)
                out.rowFrames[order].push_back(now);
            if (lastOrder >= 0 && order != lastOrder && out.spans[lastOrder].end == 0)
                out.spans[lastOrder].end = now;
            lastOrder = order, lastRow = row;
        }
        const std::size_t frames = mod.read_interleaved_stereo(rate, 256, buffer.data());
        if (frames == 0) {
            if (out.spans[lastOrder].end == 0)
                out.spans[lastOrder].end = now;
            return out;
        }
        for (std::size_t i = 0; i < frames; ++i) {
            out.audio.left.push_back(buffer[2 * i] / 32768.0f);
            out.audio.right.push_back(buffer[2 * i + 1] / 32768.0f);
        }
    }
}

bool readWav(const std::string& path, Stereo& out)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12)
        return false;
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8 |
                                          static_cast<unsigned char>(bytes[at + 2]) << 16 |
                                          static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24);
    };
    int channels = 2, bits = 16;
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
            const std::size_t frames = std::min(size, bytes.size() - at - 8) / 4;
            for (std::size_t f = 0; f < frames; ++f) {
                const std::size_t p = at + 8 + 4 * f;
                const auto sample = [&](std::size_t q) {
                    return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[q]) | static_cast<unsigned char>(bytes[q + 1]) << 8);
                };
                out.left.push_back(sample(p) / 32768.0f);
                out.right.push_back(sample(p + 2) / 32768.0f);
            }
            return true;
        }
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
    std::printf("instrument           RMS   peak    low    mid   high\n");
    for (int solo = 0; solo < instruments; ++solo) {
        openmpt::module_ext mod(bytes);
        mod.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 8);
        auto* interactive = static_cast<openmpt::ext::interactive*>(mod.get_interface(openmpt::ext::interactive_id));
        for (int i = 0; i < instruments; ++i)
            interactive->set_instrument_mute_status(i, i != solo);
        const Rendered r = renderSong(mod);
        const Loudness l = measure(r.audio, {0, r.audio.left.size()});
        std::printf("%2d %-15s %6.1f %6.1f %6.1f %6.1f %6.1f\n", solo + 1, full.get_instrument_names()[solo].c_str(), l.rms, l.peak,
                    l.low, l.mid, l.high);
        perOrder.emplace_back();
        for (int o = 0; o < orders; ++o)
            perOrder.back().push_back(measure(r.audio, r.spans[o]).rms);
    }
    std::printf("\nRMS per order and instrument (dB, blank below -60)\norder");
    for (int i = 0; i < instruments; ++i)
        std::printf(" %4d", i + 1);
    std::printf("\n");
    for (int o = 0; o < orders; ++o) {
        std::printf("%5d", o);
        for (int i = 0; i < instruments; ++i)
            perOrder[i][o] < -60 ? std::printf("     ") : std::printf(" %4.0f", perOrder[i][o]);
        std::printf("\n");
    }
    return 0;
}

}  // namespace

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
    int bassInstrument = 0;
    for (int i = 0; i < instruments; ++i)
        if (mod.get_instrument_names()[i] == "bass")
            bassInstrument = i + 1;
    std::array<int, 12> pitchClasses{};
    const char* names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    for (int o = 0; o < orders; ++o) {
        const int pattern = mod.get_order_pattern(o);
        std::vector<int> last(channels, 0);
        int bassBar = -1;
        for (int row = 0; row < mod.get_pattern_num_rows(pattern); ++row)
            for (int ch = 0; ch < channels; ++ch) {
                const int note = mod.get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_note);
                const int ins = mod.get_pattern_row_channel_command(pattern, row, ch, openmpt::module::command_instrument);
                if (ins)
                    last[ch] = ins;
                if (note >= 1 && note <= 120 && last[ch] == bassInstrument && bassBar != row / 16) {
                    bassBar = row / 16;
                    bassPerBar[o] += std::string(" ") + names[(note - 1) % 12];
                }
                if (note >= 1 && note <= 120 && last[ch]) {
                    ++notesPerOrder[o][last[ch]];
                    // Drums, the riser and cymbals are not in the key; the rest is.
                    if ((last[ch] >= 5 && last[ch] <= 10) || last[ch] == 14)
                        ++pitchClasses[(note - 1) % 12];
                }
            }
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
        for (std::size_t first = 0; rows.size() > 64 && first < rows.size(); first += 64) {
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
    for (std::size_t i = 0; i < render.left.size(); ++i)
        clipped += std::fabs(render.left[i]) >= 32767 / 32768.0f || std::fabs(render.right[i]) >= 32767 / 32768.0f;
    std::printf("frames at full scale: %zu\n", clipped);

    // Onsets: rises of the 5 ms energy envelope well above its recent past.
    constexpr std::size_t hop = rate / 200;
    std::vector<double> energy;
    for (std::size_t at = 0; at + hop <= render.left.size(); at += hop) {
        double e = 0;
        for (std::size_t i = at; i < at + hop; ++i)
            e += render.left[i] * render.left[i] + render.right[i] * render.right[i];
        energy.push_back(e);
    }
    int onsets = 0, onRow = 0;
    std::size_t nextRow = 0;
    for (std::size_t k = 8; k + 1 < energy.size(); ++k) {
        double past = 0;
        for (std::size_t j = k - 8; j < k; ++j)
            past += energy[j];
        past /= 8;
        if (energy[k] > 4 * past + 1e-3 && energy[k] >= energy[k + 1] * 0.5 && energy[k - 1] <= 4 * past) {
            const double t = static_cast<double>(k * hop) / rate;
            while (nextRow + 1 < rowStarts.size() && rowStarts[nextRow + 1] <= t)
                ++nextRow;
            const double distance = std::min(t - rowStarts[nextRow],
                                             nextRow + 1 < rowStarts.size() ? rowStarts[nextRow + 1] - t : 1e9);
            ++onsets;
            onRow += distance <= 0.012;
            k += 4;
        }
    }
    std::printf("onsets: %d, within 12 ms of a row start: %d (%.0f%%)\n", onsets, onRow, onsets ? 100.0 * onRow / onsets : 0.0);

    std::printf("pitch classes of the pitched parts:");
    for (int pc = 0; pc < 12; ++pc)
        std::printf(" %s:%d", names[pc], pitchClasses[pc]);
    std::printf("\n");

    for (int a = 2; a < argc; ++a) {
        Stereo other;
        if (!readWav(argv[a], other))
            return 1;
        std::printf("\n%s: %.2f s (libopenmpt %.2f s)\norder   RMS  (diff)   peak  (diff)\n", argv[a],
                    static_cast<double>(other.left.size()) / rate, static_cast<double>(render.left.size()) / rate);
        double worst = 0;
        for (int o = 0; o < orders; ++o) {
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
        const std::size_t count = std::min(x.size(), y.size());
        double mx = 0, my = 0;
        for (std::size_t i = 0; i < count; ++i)
            mx += x[i], my += y[i];
        mx /= count, my /= count;
        double sxy = 0, sxx = 0, syy = 0;
        for (std::size_t i = 0; i < count; ++i)
            sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx), syy += (y[i] - my) * (y[i] - my);
        std::printf("largest per-order RMS difference %.1f dB; 100 ms envelope correlation %.3f\n", worst, sxy / std::sqrt(sxx * syy));
    }
    return 0;
}
