// Recordings of the show, made by the program as a user runs it and read
// back with FFmpeg's command-line tools: the streams, the frames against
// the console's screenshots, the sound against a plain render of the song,
// sound and picture in step, the terminal recording replayed into a terminal
// emulator, and the failures that must leave no file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libswresample/swresample.h>
#include <libavutil/channel_layout.h>
}

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/frame.h"
#include "platform/surfaces/screenshot.h"
#include "text/code_page.h"
#include "vterm_screen.h"

namespace {

namespace fs = std::filesystem;

constexpr int fps = 60;
constexpr int songRate = 44100;
constexpr int trackRate = 48000;
constexpr int samplesPerFrame = trackRate / fps;  // 800

std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// A working directory with the song and the mesh, where the program runs.
class RecordDirectory {
public:
    RecordDirectory()
    {
        char name[] = "/tmp/quorvalenti-record-XXXXXX";
        path = mkdtemp(name);
        const fs::path programDirectory = fs::path(QUORVALENTI_PROGRAM).parent_path();
        for (const char* file : {"VORNIK.IT", "vor_lek.3DS.ork"})
            fs::copy_file(programDirectory / file, path / file);
    }
    ~RecordDirectory() { fs::remove_all(path); }

    // Starts the program here, without a terminal, its output into files,
    // with the standard descriptors in `closed` closed instead, and files
    // limited to `fileSizeLimit` bytes.
    pid_t launch(std::vector<std::string> arguments, const std::string& program = QUORVALENTI_PROGRAM,
                 std::vector<int> closed = {}, rlim_t fileSizeLimit = RLIM_INFINITY) const
    {
        arguments.insert(arguments.begin(), "quorvalenti");
        std::vector<char*> argv;
        for (std::string& word : arguments)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        const std::string out = (path / "stdout.txt").string(), err = (path / "stderr.txt").string();
        const pid_t child = fork();
        if (child != 0)
            return child;
        setsid();
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        for (const int fd : closed)
            close(fd);
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        if (chdir(path.c_str()) == 0)
            execv(program.c_str(), argv.data());
        _exit(127);
    }

    Outcome collect(pid_t child) const
    {
        int status = 0;
        waitpid(child, &status, 0);
        Outcome run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.out = readFile(path / "stdout.txt");
        run.err = readFile(path / "stderr.txt");
        fs::remove(path / "stdout.txt");
        fs::remove(path / "stderr.txt");
        return run;
    }

    Outcome run(const std::vector<std::string>& arguments, const std::string& program = QUORVALENTI_PROGRAM) const
    {
        return collect(launch(arguments, program));
    }

    // The files there besides the song and the mesh.
    std::vector<std::string> made() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
            const std::string name = entry.path().filename().string();
            if (name != "VORNIK.IT" && name != "vor_lek.3DS.ork")
                names.push_back(name);
        }
        return names;
    }

    fs::path path;
};

// What a command prints on its standard output.
std::string commandOutput(const std::string& command)
{
    std::string text;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
    pclose(pipe);
    return text;
}

// ffprobe's key=value lines for one stream.
std::map<std::string, std::string> probeStream(const fs::path& file, const char* stream, const char* entries)
{
    const std::string text = commandOutput("ffprobe -v error -count_frames -select_streams " + std::string(stream) +
                                           " -show_entries stream=" + entries + " -of default=nw=1 '" +
                                           file.string() + "'");
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (const std::size_t equals = line.find('='); equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    return values;
}

// Video frame `index` (from 0) of a file, or a picture file, as RGB.
std::vector<std::uint8_t> decodedFrame(const fs::path& file, int index)
{
    const std::string raw = (file.string() + ".frame.rgb");
    std::system(("ffmpeg -v error -y -i '" + file.string() + "' -vf 'select=eq(n\\," + std::to_string(index) +
                 "),scale=in_color_matrix=bt601:in_range=tv' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw + "'")
                    .c_str());
    const std::string bytes = readFile(raw);
    fs::remove(raw);
    return {bytes.begin(), bytes.end()};
}

// Every video frame of a file as RGB, one after another.
std::vector<std::uint8_t> decodedFrames(const fs::path& file)
{
    const std::string raw = (file.string() + ".frames.rgb");
    std::system(("ffmpeg -v error -y -i '" + file.string() + "' -f rawvideo -pix_fmt rgb24 '" + raw + "'").c_str());
    const std::string bytes = readFile(raw);
    fs::remove(raw);
    return {bytes.begin(), bytes.end()};
}

// The sound track as interleaved stereo floats at 48 kHz.
std::vector<float> decodedSound(const fs::path& file)
{
    const std::string raw = (file.string() + ".sound.f32");
    std::system(("ffmpeg -v error -y -i '" + file.string() + "' -vn -f f32le -ac 2 -ar 48000 '" + raw + "'").c_str());
    const std::string bytes = readFile(raw);
    fs::remove(raw);
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    double squares = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double difference = static_cast<double>(a[i]) - b[i];
        squares += difference * difference;
    }
    const double mean = squares / static_cast<double>(a.size());
    return mean == 0.0 ? 1000.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}

std::unique_ptr<openmpt::module> loadSong(const fs::path& directory)
{
    const std::string bytes = readFile(directory / "VORNIK.IT");
    auto song = std::make_unique<openmpt::module>(bytes.data(), bytes.size());
    song->set_repeat_count(-1);
    return song;
}

// The song from its start, `frames` sample frames of it at 44.1 kHz,
// rendered plainly by libopenmpt: in one go, or in the pieces a fixed-step
// run at 60 frames per second asks for (its steps of 735 frames, cut where
// the song's rows are looked at, every 128 frames). The mixer's ramps make
// the two differ by a few parts in ten thousand.
std::vector<float> plainRender(const fs::path& directory, std::size_t frames, bool inSteps)
{
    const auto song = loadSong(directory);
    std::vector<float> samples(2 * frames);
    constexpr std::size_t step = songRate / fps, rowLook = 128;
    for (std::size_t done = 0; done < frames;) {
        const std::size_t next =
            inSteps ? std::min({(done / step + 1) * step, (done / rowLook + 1) * rowLook, frames}) : frames;
        song->read_interleaved_stereo(songRate, next - done, samples.data() + 2 * done);
        done = next;
    }
    return samples;
}

// 44.1 kHz stereo floats at 48 kHz, through libswresample as it comes.
std::vector<float> resampled(const std::vector<float>& samples)
{
    SwrContext* resampler = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, trackRate, &stereo, AV_SAMPLE_FMT_FLT, songRate, 0,
                        nullptr);
    swr_init(resampler);
    const int inFrames = static_cast<int>(samples.size() / 2);
    std::vector<float> out(2 * (static_cast<std::size_t>(inFrames) * trackRate / songRate + 4096));
    auto* outBytes = reinterpret_cast<std::uint8_t*>(out.data());
    const auto* inBytes = reinterpret_cast<const std::uint8_t*>(samples.data());
    int made = swr_convert(resampler, &outBytes, static_cast<int>(out.size() / 2), &inBytes, inFrames);
    auto* rest = reinterpret_cast<std::uint8_t*>(out.data() + 2 * made);
    made += swr_convert(resampler, &rest, static_cast<int>(out.size() / 2) - made, nullptr, 0);
    swr_free(&resampler);
    out.resize(2 * static_cast<std::size_t>(made));
    return out;
}

// Pearson correlation of a[i] with b[i + lag] over the whole of a.
double correlation(const std::vector<float>& a, const std::vector<float>& b, std::ptrdiff_t lag = 0)
{
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const std::ptrdiff_t j = static_cast<std::ptrdiff_t>(i) + 2 * lag;
        const double y = j >= 0 && j < static_cast<std::ptrdiff_t>(b.size()) ? b[static_cast<std::size_t>(j)] : 0.0;
        ab += a[i] * y;
        aa += static_cast<double>(a[i]) * a[i];
        bb += y * y;
    }
    return ab / std::sqrt(aa * bb);
}

std::vector<float> span(const std::vector<float>& samples, std::size_t firstFrame, std::size_t frames)
{
    return {samples.begin() + static_cast<std::ptrdiff_t>(2 * firstFrame),
            samples.begin() + static_cast<std::ptrdiff_t>(2 * (firstFrame + frames))};
}

class Record : public testing::Test {
protected:
    RecordDirectory directory;

    // Records the song time from..to (exact frames) into `name`; the file's path.
    fs::path record(const std::string& name, double from, double to, std::vector<std::string> more = {})
    {
        std::vector<std::string> arguments = {"--record", name, "--record-seconds",
                                              std::to_string(from) + ":" + std::to_string(to)};
        arguments.insert(arguments.end(), more.begin(), more.end());
        const Outcome run = directory.run(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        return directory.path / name;
    }

    fs::path screenshot(double seconds, bool ascii)
    {
        const std::string name = "shot-" + std::to_string(seconds) + (ascii ? "-ascii" : "") + ".png";
        std::vector<std::string> arguments = {"--screenshot", std::to_string(seconds), name};
        if (ascii)
            arguments.push_back("ascii");
        const Outcome run = directory.run(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        return directory.path / name;
    }
};

// The clips' streams and lengths, in every kind of file.
TEST_F(Record, StreamsCodecsAndLengths)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* video;
        const char* pixels;
        const char* audio;
        int width;
    };
    const Case cases[] = {
        {"clip.mp4", {}, "h264", "yuv444p", "aac", 640},
        {"clip.mp4", {"--scale", "2"}, "h264", "yuv420p", "aac", 1280},
        {"clip.mkv", {}, "h264", "yuv444p", "flac", 640},
        {"clip.mkv", {"--lossless"}, "ffv1", "bgr0", "flac", 640},
        {"clip.webm", {}, "vp9", "yuv444p", "opus", 640},
    };
    constexpr double from = 10.0, to = 10.5;
    constexpr int frames = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.options.empty() ? "" : " " + c.options[0]));
        const fs::path file = record(c.name, from, to, c.options);
        auto video = probeStream(file, "v:0", "codec_name,pix_fmt,width,height,r_frame_rate,nb_read_frames");
        auto audio = probeStream(file, "a:0", "codec_name,sample_rate,channels");
        EXPECT_EQ(video["codec_name"], c.video);
        EXPECT_EQ(video["pix_fmt"], c.pixels);
        EXPECT_EQ(video["width"], std::to_string(c.width));
        EXPECT_EQ(video["height"], std::to_string(c.width / 640 * 600));
        EXPECT_EQ(video["r_frame_rate"], "60/1");
        EXPECT_EQ(video["nb_read_frames"], std::to_string(frames));
        EXPECT_EQ(audio["codec_name"], c.audio);
        EXPECT_EQ(audio["sample_rate"], "48000");
        EXPECT_EQ(audio["channels"], "2");
        // The sound track as decoded lasts as long as the pictures, to a frame.
        const std::vector<float> sound = decodedSound(file);
        EXPECT_NEAR(static_cast<double>(sound.size() / 2), frames * samplesPerFrame, samplesPerFrame);
        fs::remove(file);
    }
}

// At any frame rate the sound track ends with the last picture: the steps
// that hear the last frame's sound out bring a whole second more at one
// frame a second, and none of it is kept.
TEST_F(Record, SoundEndsWithTheLastPictureAtAnyFrameRate)
{
    for (const char* name : {"slow.mp4", "slow.mkv", "slow.webm"}) {
        SCOPED_TRACE(name);
        const fs::path file = record(name, 10.0, 12.0, {"--fixed-fps", "1"});
        EXPECT_EQ(probeStream(file, "v:0", "nb_read_frames")["nb_read_frames"], "2");
        const std::vector<float> sound = decodedSound(file);
        EXPECT_NEAR(static_cast<double>(sound.size() / 2), 2.0 * trackRate, samplesPerFrame);
        fs::remove(file);
    }
}

// Recorded up to the end of the show: the same frames as --bench runs.
TEST_F(Record, EndsWhereTheBenchRunEnds)
{
    const Outcome bench = directory.run({"--bench"});
    ASSERT_EQ(bench.status, 0);
    long benchFrames = 0;
    const std::size_t at = bench.out.find(" frames, ");
    ASSERT_NE(at, std::string::npos);
    benchFrames = std::stol(bench.out.substr(bench.out.rfind('\n', at) + 1));
    // The last frame the bench run counts is the one at the wrap, never shown.
    const long shown = benchFrames - 1;

    constexpr double from = 183.0;
    const fs::path file = record("end.mp4", from, 600.0);
    auto video = probeStream(file, "v:0", "nb_read_frames");
    EXPECT_EQ(std::stol(video["nb_read_frames"]), shown - static_cast<long>(from * fps));
    const std::vector<float> sound = decodedSound(file);
    EXPECT_NEAR(static_cast<double>(sound.size() / 2), (shown - from * fps) * samplesPerFrame, samplesPerFrame);
}

// A frame at a known moment is the console as --screenshot draws it:
// exactly when lossless, closely through H.264, in both modes.
TEST_F(Record, FrameIsTheScreenshotOfItsMoment)
{
    constexpr double from = 20.0, to = 20.25;
    constexpr int index = 9;  // the frame at 20.15 s
    for (const bool ascii : {false, true}) {
        const fs::path shot = screenshot(from + index / 60.0 + 0.001, ascii);
        const std::vector<std::uint8_t> expected = decodedFrame(shot, 0);
        ASSERT_EQ(expected.size(), 640u * 600u * 3u);
        for (const bool lossless : {true, false}) {
            SCOPED_TRACE(std::string(ascii ? "ascii" : "colour") + (lossless ? " lossless" : " H.264"));
            std::vector<std::string> options;
            if (ascii)
                options.push_back("ascii");
            if (lossless)
                options.push_back("--lossless");
            const fs::path file = record(lossless ? "frame.mkv" : "frame.mp4", from, to, options);
            const std::vector<std::uint8_t> frame = decodedFrame(file, index);
            ASSERT_EQ(frame.size(), expected.size());
            if (lossless) {
                EXPECT_TRUE(frame == expected);
            } else {
                EXPECT_GE(psnr(frame, expected), 40.0);
            }
            // Its neighbours are other moments, not copies of it.
            if (lossless && !ascii) {
                EXPECT_FALSE(decodedFrame(file, index + 1) == expected);
            }
            fs::remove(file);
        }
    }
}

// The video stream's packets in decoding order: the frame each shows (its
// time stamp in frames at 60 a second) and whether it is a keyframe.
struct VideoPacket {
    long frame;
    bool key;
};
std::vector<VideoPacket> videoPackets(const fs::path& file)
{
    std::istringstream lines(commandOutput("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time,flags "
                                           "-of csv=p=0 '" + file.string() + "'"));
    std::vector<VideoPacket> packets;
    for (std::string line; std::getline(lines, line);)
        if (const std::size_t comma = line.find(','); comma != std::string::npos)
            packets.push_back({std::lround(std::stod(line.substr(0, comma)) * fps),
                               line.find('K', comma) != std::string::npos});
    return packets;
}

// A picture file enlarged and placed as an upload's frame is: twice, nearest
// neighbour, centred on black in 2560x1440; as RGB.
std::vector<std::uint8_t> enlargedForUpload(const fs::path& picture)
{
    const std::string raw = picture.string() + ".upload.rgb";
    std::system(("ffmpeg -v error -y -i '" + picture.string() +
                 "' -vf 'scale=1280:1200:flags=neighbor,pad=2560:1440:640:120:black' -f rawvideo -pix_fmt rgb24 '" +
                 raw + "'")
                    .c_str());
    const std::string bytes = readFile(raw);
    fs::remove(raw);
    return {bytes.begin(), bytes.end()};
}

// The 1280x1200 picture in the middle of an upload's RGB frame.
std::vector<std::uint8_t> uploadPicture(const std::vector<std::uint8_t>& frame)
{
    std::vector<std::uint8_t> picture;
    for (std::size_t y = 120; y < 1320; ++y) {
        const auto row = frame.begin() + static_cast<std::ptrdiff_t>((y * 2560 + 640) * 3);
        picture.insert(picture.end(), row, row + 1280 * 3);
    }
    return picture;
}

// --upload: the streams video sites ask for, closed GOPs of at most two
// seconds, and a first frame that is the screenshot of its moment enlarged.
TEST_F(Record, UploadIsWhatVideoSitesAskFor)
{
    // The first tunnel: busy all through, so the bit rate is spent.
    constexpr double from = 45.0, to = 47.5;
    constexpr long frames = 150;
    const fs::path file = record("upload.mp4", from, to, {"--upload"});
    auto video = probeStream(file, "v:0", "codec_name,profile,pix_fmt,width,height,r_frame_rate,field_order,"
                                          "bit_rate,nb_read_frames");
    auto audio = probeStream(file, "a:0", "codec_name,sample_rate,channels");
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["profile"], "High");
    EXPECT_EQ(video["pix_fmt"], "yuv420p");
    EXPECT_EQ(video["width"], "2560");
    EXPECT_EQ(video["height"], "1440");
    EXPECT_EQ(video["r_frame_rate"], "60/1");
    EXPECT_EQ(video["field_order"], "progressive");
    EXPECT_EQ(video["nb_read_frames"], std::to_string(frames));
    // About 24 Mbit/s: spent on the busy picture, and no more than the rate
    // control lets through in a clip this short: 24 Mbit/s a second and its
    // buffer of two seconds' worth, 90% full at the start.
    const double megabits = std::stod(video["bit_rate"]) / 1e6;
    EXPECT_GE(megabits, 18.0);
    EXPECT_LE(megabits, 24.0 + 0.9 * 48.0 / (to - from));
    EXPECT_EQ(audio["codec_name"], "aac");
    EXPECT_EQ(audio["sample_rate"], "48000");
    EXPECT_EQ(audio["channels"], "2");

    // Every GOP starts with a keyframe at most two seconds after the last,
    // and is closed: nothing decoded after its keyframe is shown before it.
    const std::vector<VideoPacket> packets = videoPackets(file);
    ASSERT_EQ(static_cast<long>(packets.size()), frames);
    ASSERT_TRUE(packets.front().key);
    long keyframe = packets.front().frame;
    int keyframes = 0;
    for (const VideoPacket& packet : packets) {
        if (packet.key) {
            EXPECT_LE(packet.frame - keyframe, 2 * fps) << "frame " << packet.frame;
            keyframe = packet.frame;
            ++keyframes;
        }
        EXPECT_GE(packet.frame, keyframe) << "frame " << packet.frame << " belongs to the GOP before";
    }
    EXPECT_GE(keyframes, 2);

    const std::vector<std::uint8_t> expected = enlargedForUpload(screenshot(from + 0.001, false));
    const std::vector<std::uint8_t> first = decodedFrame(file, 0);
    ASSERT_EQ(expected.size(), 2560u * 1440u * 3u);
    ASSERT_EQ(first.size(), expected.size());
    EXPECT_GE(psnr(uploadPicture(first), uploadPicture(expected)), 38.0);
    EXPECT_GE(psnr(first, expected), 38.0);
}

// The sound track is the song over the clip's span: sample for sample when
// lossless (the song's render, resampled, stored in 24 bits), and closely
// through AAC and Opus; never shifted.
TEST_F(Record, SoundIsTheSongOverTheSameSpan)
{
    constexpr double from = 30.0, to = 31.0;
    constexpr std::size_t first = 30 * fps, frames = 60;
    constexpr std::size_t songFrames = (first + frames) * songRate / fps + 4096;
    const auto over = [&](const std::vector<float>& song) {
        return span(resampled(song), first * samplesPerFrame, frames * samplesPerFrame);
    };
    const std::vector<float> expected = over(plainRender(directory.path, songFrames, true));
    const std::vector<float> inOneGo = over(plainRender(directory.path, songFrames, false));

    const std::vector<float> lossless = decodedSound(record("sound.mkv", from, to, {"--lossless"}));
    ASSERT_EQ(lossless.size(), expected.size());
    float worst = 0.0f;
    for (std::size_t i = 0; i < expected.size(); ++i)
        worst = std::max(worst, std::abs(lossless[i] - expected[i]));
    EXPECT_LE(worst, 1.0f / (1 << 22)) << "more than 24-bit rounding apart";
    // Against the render in one go: alike, and best in line at lag 0.
    const double atZero = correlation(lossless, inOneGo);
    EXPECT_GE(atZero, 0.999);
    for (const int lag : {-2, -1, 1, 2})
        EXPECT_LT(correlation(lossless, inOneGo, lag), atZero) << "lag " << lag;

    for (const char* name : {"sound.mp4", "sound.webm"}) {
        SCOPED_TRACE(name);
        const std::vector<float> coded = decodedSound(record(name, from, to));
        ASSERT_NEAR(static_cast<double>(coded.size()), static_cast<double>(expected.size()), 2.0 * samplesPerFrame);
        const double coded0 = correlation(expected, coded);
        EXPECT_GE(coded0, 0.99);
        for (const int lag : {-1, 1})
            EXPECT_LT(correlation(expected, coded, lag), coded0) << "lag " << lag;
    }
}

// The flash at order 1, row 64 and the drop it marks fall in the same 1/60 s.
TEST_F(Record, FlashAndDropFallTogether)
{
    const double drop = loadSong(directory.path)->set_position_order_row(1, 64);
    const double from = std::floor(drop * 4.0) / 4.0 - 0.25;
    const fs::path file = record("drop.mkv", from, from + 0.75, {"--lossless"});
    const auto firstFrame = static_cast<long>(std::floor(from * fps));

    // The flash: the frame that brightens most on the one before.
    const std::vector<std::uint8_t> pictures = decodedFrames(file);
    constexpr std::size_t frameBytes = 640 * 600 * 3;
    const std::size_t count = pictures.size() / frameBytes;
    ASSERT_EQ(count, 45u);
    std::vector<double> brightness(count);
    for (std::size_t f = 0; f < count; ++f)
        for (std::size_t i = 0; i < frameBytes; ++i)
            brightness[f] += pictures[f * frameBytes + i];
    std::size_t flash = 1;
    for (std::size_t f = 1; f < count; ++f)
        if (brightness[f] - brightness[f - 1] > brightness[flash] - brightness[flash - 1])
            flash = f;
    const double flashMoment = static_cast<double>(firstFrame + static_cast<long>(flash)) / fps;

    // The drop: the millisecond whose loudness jumps most on the 20 before.
    const std::vector<float> sound = decodedSound(file);
    constexpr std::size_t window = trackRate / 1000;
    std::vector<double> energy(sound.size() / 2 / window);
    for (std::size_t w = 0; w < energy.size(); ++w)
        for (std::size_t i = 0; i < 2 * window; ++i)
            energy[w] += static_cast<double>(sound[2 * w * window + i]) * sound[2 * w * window + i];
    std::size_t onset = 20;
    double bestRise = 0.0;
    for (std::size_t w = 20; w < energy.size(); ++w) {
        double before = 1e-9;
        for (std::size_t b = w - 20; b < w; ++b)
            before += energy[b] / 20.0;
        if (energy[w] / before > bestRise) {
            bestRise = energy[w] / before;
            onset = w;
        }
    }
    const double onsetMoment = static_cast<double>(firstFrame) / fps + static_cast<double>(onset) / 1000.0;

    SCOPED_TRACE("drop at " + std::to_string(drop) + " s, heard at " + std::to_string(onsetMoment) +
                 " s, flash on the frame of " + std::to_string(flashMoment) + " s");
    EXPECT_NEAR(onsetMoment, drop, 0.010) << "the drop is not where the song has it";
    // The flash is on the first frame whose moment is at or after the drop
    // (and after the sound's onset): both within the same 1/60 s.
    EXPECT_LT(flashMoment - 1.0 / fps, drop);
    EXPECT_GE(flashMoment, drop);
    EXPECT_LT(flashMoment - 1.0 / fps, onsetMoment);
    EXPECT_GE(flashMoment, onsetMoment);
}

// A JSON string's contents from `at` (just past the opening quote) to its closing quote.
std::string jsonString(const std::string& line, std::size_t& at)
{
    std::string text;
    while (at < line.size() && line[at] != '"') {
        char c = line[at++];
        if (c != '\\') {
            text += c;
            continue;
        }
        c = line[at++];
        if (c == 'u') {
            const unsigned code = static_cast<unsigned>(std::stoul(line.substr(at, 4), nullptr, 16));
            at += 4;
            EXPECT_LT(code, 0x80u) << "only control characters need escaping";
            text += static_cast<char>(code);
        } else {
            const std::string plain = "\"\\/", escaped = "bfnrt", meaning = "\b\f\n\r\t";
            if (plain.find(c) != std::string::npos)
                text += c;
            else if (escaped.find(c) != std::string::npos)
                text += meaning[escaped.find(c)];
            else
                ADD_FAILURE() << "bad escape \\" << c;
        }
    }
    ++at;
    return text;
}

// The grid a terminal emulator shows, back in console cells.
CellGrid gridOf(const VtermScreen& screen)
{
    CellGrid cells{};
    for (int row = 0; row < frameRows; ++row)
        for (int column = 0; column < frameColumns; ++column) {
            const char32_t c = screen.character(column, row);
            int code = 0;
            while (code < 256 && cp437ToUnicode[static_cast<std::size_t>(code)] != c)
                ++code;
            const int attribute = (screen.foreground(column, row) & 15) | (screen.background(column, row) & 15) << 4;
            cells[static_cast<std::size_t>(row * frameColumns + column)] =
                static_cast<std::uint16_t>((code & 0xff) | attribute << 8);
        }
    return cells;
}

// The same look the other way round: a dark shade for a light one and back,
// and a medium shade, each with its colours swapped; other cells as they are.
std::uint16_t swappedShade(std::uint16_t cell)
{
    constexpr int lightShade = 176, mediumShade = 177, darkShade = 178;
    const int character = cell & 255;
    if (character < lightShade || character > darkShade)
        return cell;
    const int other = character == mediumShade ? mediumShade : lightShade + darkShade - character;
    return static_cast<std::uint16_t>(other | (cell >> 12) << 8 | (cell >> 8 & 15) << 12);
}

// True when every cell of `replayed` draws as in `expected`, written as it
// came or the other way round: the terminal encoder sends whichever way of
// showing a cell costs fewer bytes.
bool drawsAsExpected(const CellGrid& replayed, const std::vector<std::uint8_t>& expected)
{
    static ScreenshotPixels asSent, swapped;
    CellGrid other;
    std::transform(replayed.begin(), replayed.end(), other.begin(), swappedShade);
    renderCells(replayed, asSent);
    renderCells(other, swapped);
    if (expected.size() != asSent.size())
        return false;
    constexpr int cellWidth = screenshotWidth / frameColumns, cellHeight = screenshotHeight / frameRows;
    auto sameCell = [&](const ScreenshotPixels& drawn, int column, int row) {
        for (int y = 0; y < cellHeight; ++y) {
            const std::size_t at = (static_cast<std::size_t>(row * cellHeight + y) * screenshotWidth +
                                    static_cast<std::size_t>(column * cellWidth)) * 3;
            if (!std::equal(drawn.begin() + at, drawn.begin() + at + cellWidth * 3, expected.begin() + at))
                return false;
        }
        return true;
    };
    for (int row = 0; row < frameRows; ++row)
        for (int column = 0; column < frameColumns; ++column)
            if (!sameCell(asSent, column, row) && !sameCell(swapped, column, row))
                return false;
    return true;
}

// The terminal recording: JSON lines, one event per frame at its song time,
// and replayed into a terminal emulator, the console of every sampled frame.
TEST_F(Record, CastReplaysTheShow)
{
    constexpr double from = 20.0, to = 20.5;
    for (const bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "ascii" : "colour");
        const fs::path file = record("show.cast", from, to, ascii ? std::vector<std::string>{"ascii"}
                                                                  : std::vector<std::string>{});
        std::istringstream lines(readFile(file));
        std::string header;
        std::getline(lines, header);
        EXPECT_EQ(header.find("{\"version\": 2, \"width\": 80, \"height\": 50, \"title\": \"Quorvalenti\""), 0u)
            << header;
        EXPECT_EQ(header.back(), '}');

        VtermScreen screen(frameColumns, frameRows);
        int frame = 0;
        for (std::string line; std::getline(lines, line); ++frame) {
            SCOPED_TRACE("event " + std::to_string(frame));
            ASSERT_EQ(line.front(), '[');
            const std::size_t comma = line.find(", \"o\", \"");
            ASSERT_NE(comma, std::string::npos);
            EXPECT_NEAR(std::stod(line.substr(1, comma - 1)), frame / 60.0, 1e-6);
            std::size_t at = comma + 8;
            screen.feed(jsonString(line, at));
            EXPECT_EQ(line.substr(at), "]");
            if (frame % 10 == 5) {
                const std::vector<std::uint8_t> expected =
                    decodedFrame(screenshot(from + frame / 60.0 + 0.001, ascii), 0);
                EXPECT_TRUE(drawsAsExpected(gridOf(screen), expected));
            }
        }
        EXPECT_EQ(frame, 30);
        fs::remove(file);
    }
}

// What cannot be done is said in one line, with status 1, and leaves no file.
TEST_F(Record, FailuresLeaveNoFile)
{
    std::ofstream(directory.path / "notadir") << "x";
    struct Case {
        std::string file;
        const char* says;
        bool beforeLoading;
    };
    const Case cases[] = {
        {"show.avi", ".mp4, .mkv, .webm or .cast", true},
        {"missing/show.mp4", "cannot write in missing", false},
        {"notadir/show.mp4", "cannot write in notadir", false},
        {"notadir/show.cast", "cannot write in notadir", false},
        {"adir.mp4", "cannot write adir.mp4: it is a directory", false},
        // The final rename would replace the link with the file.
        {"alink.mp4", "cannot write alink.mp4: it is a directory", false},
        // Found before recording, not at the final rename.
        {std::string(300, 'n') + ".webm", "its name has 305 bytes, and the file system takes 255 at most", false},
    };
    fs::create_directory(directory.path / "adir.mp4");
    fs::create_directory_symlink("adir.mp4", directory.path / "alink.mp4");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome run = directory.run({"--record", c.file, "--record-seconds", "0:0.1"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out.find("loading") == std::string::npos, c.beforeLoading);
    }
    EXPECT_TRUE(fs::is_symlink(directory.path / "alink.mp4"));
    fs::remove(directory.path / "alink.mp4");
    fs::remove(directory.path / "notadir");
    fs::remove(directory.path / "adir.mp4");
    EXPECT_EQ(directory.made(), std::vector<std::string>{});
}

// With standard error (or all three standard streams) closed, the recording
// still gets a descriptor of its own: no progress line lands in it.
TEST_F(Record, ClosedStandardStreamsNeverReceiveTheRecording)
{
    const struct {
        const char* name;
        std::vector<int> closed;
    } cases[] = {
        {"show.cast", {STDERR_FILENO}},
        {"show.mkv", {STDERR_FILENO}},
        {"show.mp4", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t child =
            directory.launch({"--record", c.name, "--record-seconds", "1:1.5"}, QUORVALENTI_PROGRAM, c.closed);
        EXPECT_EQ(directory.collect(child).status, 0);
        const fs::path file = directory.path / c.name;
        if (std::string(c.name).ends_with(".cast")) {
            EXPECT_TRUE(readFile(file).starts_with("{\"version\": 2")) << readFile(file).substr(0, 80);
        } else {
            auto video = probeStream(file, "v:0", "codec_name,nb_read_frames");
            EXPECT_EQ(video["codec_name"], "h264");
            EXPECT_EQ(video["nb_read_frames"], "30");
        }
        fs::remove(file);
    }
}

// A program without its video module (nor one installed) says so in one
// line after loading and makes no file; a terminal recording, made without
// the module, still works.
TEST_F(Record, WithoutTheVideoModule)
{
    const fs::path alone = directory.path / "alone";
    fs::create_directory(alone);
    fs::copy_file(QUORVALENTI_PROGRAM, alone / "quorvalenti");
    const std::string program = (alone / "quorvalenti").string();

    const Outcome video = directory.run({"--record", "show.mp4", "--record-seconds", "0:0.1"}, program);
    EXPECT_EQ(video.status, 1);
    EXPECT_NE(video.err.find("cannot record videos: quorvalenti-video.so is neither beside the program"),
              std::string::npos)
        << video.err;
    EXPECT_EQ(std::count(video.err.begin(), video.err.end(), '\n'), 1) << video.err;

    const Outcome cast = directory.run({"--record", "show.cast", "--record-seconds", "0:0.1"}, program);
    EXPECT_EQ(cast.status, 0) << cast.err;
    fs::remove_all(alone);
    fs::remove(directory.path / "show.cast");
    EXPECT_EQ(directory.made(), std::vector<std::string>{});
}

// The longest name a file may have is a name a recording may have: the
// temporary file beside it fits too.
TEST_F(Record, TheLongestFileNameIsANameToRecordTo)
{
    const long longest = pathconf(directory.path.c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, 5);
    const std::string name = std::string(static_cast<std::size_t>(longest) - 5, 'n') + ".cast";
    const Outcome run = directory.run({"--record", name, "--record-seconds", "0:0.1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(directory.made(), std::vector<std::string>{name});
    fs::remove(directory.path / name);
}

// Waits until the hidden partial file beside the target holds more than
// `bytes`; false when it never does.
bool partialFileGrows(const fs::path& directory, std::uintmax_t bytes)
{
    for (int waited = 0; waited < 60000; waited += 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (const fs::directory_entry& entry : fs::directory_iterator(directory))
            if (entry.path().filename().string().find(".partial-") != std::string::npos &&
                entry.file_size() > bytes)
                return true;
    }
    return false;
}

// Any signal that ends the program removes the partial file first; a file
// size limit fails the recording with one line instead of ending it, and the
// file the user already had under that name is left as it was.
TEST_F(Record, EndingSignalsAndSizeLimitsLeaveNoFile)
{
    for (const int signal : {SIGUSR1, SIGPIPE, SIGALRM, SIGQUIT, SIGXFSZ}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t child = directory.launch({"--record", "show.mp4"});
        EXPECT_TRUE(partialFileGrows(directory.path, 100000));
        kill(child, signal);
        EXPECT_EQ(directory.collect(child).status, 128 + signal);
        EXPECT_EQ(directory.made(), std::vector<std::string>{});
    }
    for (const char* name : {"show.mp4", "show.cast"}) {
        SCOPED_TRACE(name);
        std::ofstream(directory.path / name) << "the user's own";
        const pid_t child = directory.launch({"--record", name, "--record-seconds", "40:60"}, QUORVALENTI_PROGRAM,
                                             {}, 200000);
        const Outcome run = directory.collect(child);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(directory.made(), std::vector<std::string>{name});
        EXPECT_EQ(readFile(directory.path / name), "the user's own");
        fs::remove(directory.path / name);
    }
}

// The program itself is linked against neither SDL nor FFmpeg: their
// libraries are loaded with the modules only, not at every start.
TEST(Modules, ProgramLoadsNeitherSdlNorFfmpeg)
{
    const std::string libraries = commandOutput("ldd " QUORVALENTI_PROGRAM);
    ASSERT_NE(libraries.find("libopenmpt"), std::string::npos) << libraries;
    for (const char* heavy : {"libSDL2", "libavcodec", "libavformat", "libX11", "libpulse"})
        EXPECT_EQ(libraries.find(heavy), std::string::npos) << heavy << " in\n" << libraries;
}

// Ctrl-C in the middle: status 1 and neither the file nor its partial left;
// a file the user already had under that name is left as it was.
TEST_F(Record, InterruptedLeavesNoFile)
{
    for (const auto& [name, usersOwn] : {std::pair{"show.mp4", false}, {"show.cast", false}, {"show.mp4", true}}) {
        SCOPED_TRACE(std::string(name) + (usersOwn ? " over the user's own" : ""));
        if (usersOwn)
            std::ofstream(directory.path / name) << "the user's own";
        const pid_t child = directory.launch({"--record", name});
        // Wait for the partial file to fill a little.
        bool writing = false;
        for (int waited = 0; waited < 60000 && !writing; waited += 20) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            for (const fs::directory_entry& entry : fs::directory_iterator(directory.path))
                if (entry.path().filename().string().find(".partial-") != std::string::npos &&
                    entry.file_size() > 100000)
                    writing = true;
        }
        EXPECT_TRUE(writing);
        kill(child, SIGINT);
        const Outcome run = directory.collect(child);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
        if (!usersOwn) {
            EXPECT_EQ(directory.made(), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(directory.made(), std::vector<std::string>{name});
        EXPECT_EQ(readFile(directory.path / name), "the user's own");
        fs::remove(directory.path / name);
    }
}

// The bytes the process has read so far, from /proc; -1 once it is gone.
long long bytesRead(pid_t child)
{
    std::ifstream io("/proc/" + std::to_string(child) + "/io");
    for (std::string line; std::getline(io, line);)
        if (line.starts_with("rchar: "))
            return std::stoll(line.substr(7));
    return -1;
}

// Ctrl-C while an .mp4 is completed, in the one pass that reads the whole
// file back to put its index first: status 1 and no file either.
TEST_F(Record, InterruptedInTheFinalPassLeavesNoFile)
{
    // Ten seconds of the tunnels at the quickest settings: over 100 MB to
    // read back, time enough to come in the middle.
    const pid_t child = directory.launch({"--record", "show.mp4", "--record-seconds", "40:50", "--fast"});
    long long before = -1;
    for (int waited = 0; waited < 120000 && before < 0; waited += 5) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (readFile(directory.path / "stderr.txt").find("recorded 90%") != std::string::npos)
            before = bytesRead(child);
    }
    // Reading the partial file back, megabytes of it, is the final pass.
    long long now = before;
    for (int waited = 0; waited < 120000 && now >= 0 && now < before + (8 << 20); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        now = bytesRead(child);
    }
    EXPECT_GE(before, 0) << "the recording never got to 90%";
    EXPECT_GE(now, before + (8 << 20)) << "the final pass was not seen";
    kill(child, SIGINT);
    const Outcome run = directory.collect(child);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
    EXPECT_EQ(directory.made(), std::vector<std::string>{});
}

}  // namespace
