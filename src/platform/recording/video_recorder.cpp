#include "platform/recording/video_recorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/surfaces/cell_painter.h"
#include "text/code_page.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What goes into each kind of file, and how the encoders are set.
//
// The shade characters dither two colours pixel by pixel, so a picture
// whose colour is kept once per 2x2 pixels (4:2:0, what every player plays)
// loses them: at 640x600 it can come no closer to the console than about
// 19 dB PSNR. At the console's own size the video keeps colour at every
// pixel (4:4:4); from --scale 2 on, every console pixel is a 2x2 square
// and 4:2:0 keeps it all. The encoders are tuned for fidelity rather than
// for the look of film grain (no psychovisual tricks).
struct VideoCoding {
    const char* encoder;
    bool lossless;
    std::array<std::pair<const char*, const char*>, 6> options;
    int keyframeSeconds = 0;  // the longest run without a keyframe; 0: the encoder's own
    std::int64_t bitRate = 0;  // bits per second on average; 0: constant quality
};

// H.264 for a file to share, chosen by measuring the whole show. The
// veryfast preset's B-frames and motion search code the dithering in a
// third of ultrafast's bits. On this picture, of flat cells and sharp
// edges, trellis quantisation keeps it closer for the bits, 4x4 transforms
// alone cost fewer bits for nearly the same picture, a second reference
// frame finds the tunnels' textures again, and a lookahead of a second
// lets the macroblock tree see how long a calm picture stays. Keyframes
// come at scene changes, often the first frame of a new picture, and are
// kept a little closer than the frames around them; at least one every ten
// seconds. At CRF 14 the whole show is about 400 MB, made in about 155 s
// of processor time, twice as fast as the song plays on two cores, and
// closer to the console than ultrafast at CRF 14 brings it, by 0.5 to 7 dB
// PSNR, except where a still picture appears: its first frame is 45 dB
// close rather than 55, though half a second later it is all but exact.
constexpr VideoCoding h264Small = {
    "libx264",
    false,
    {{{"preset", "veryfast"},
      {"tune", "psnr"},
      {"crf", "14"},
      {"x264-params", "ref=2:trellis=1:8x8dct=0:rc-lookahead=60:ipratio=1.6"}}},
    10};
// --fast: ultrafast at CRF 14, made twice as fast again, in three times
// the bytes, less close in the busy scenes.
constexpr VideoCoding h264Fast = {"libx264", false, {{{"preset", "ultrafast"}, {"tune", "psnr"}, {"crf", "14"}}}};
// VP9 for a file to share: libvpx's good-quality modes take five times as
// long and more on the dithering, and even its real-time mode makes the
// show only about 1.4 times as fast as the song plays here. Told the
// picture is a screen's, it codes the flat cells and sharp edges in half
// the bytes, closer; at its quickest speed the whole show is about 400 MB,
// made in about 230 s of processor time. A 640-pixel picture holds two
// tile columns, coded side by side with their rows. Keyframes as H.264's.
constexpr VideoCoding vp9Small = {"libvpx-vp9",
                                  false,
                                  {{{"crf", "22"},
                                    {"deadline", "realtime"},
                                    {"cpu-used", "8"},
                                    {"row-mt", "1"},
                                    {"tile-columns", "1"},
                                    {"tune-content", "screen"}}},
                                  10};
// --fast: libvpx's quickest real-time mode.
constexpr VideoCoding vp9Fast = {"libvpx-vp9",
                                 false,
                                 {{{"crf", "20"},
                                   {"deadline", "realtime"},
                                   {"cpu-used", "8"},
                                   {"row-mt", "1"},
                                   {"tile-columns", "2"}}}};
// --upload: what video sites ask of a 1440p60 upload, which they code
// again: H.264 High, closed GOPs of at most two seconds, about 24 Mbit/s
// on average, a buffer of two seconds at that rate keeping the peaks down.
constexpr VideoCoding h264Upload = {
    "libx264",
    false,
    {{{"preset", "veryfast"}, {"tune", "psnr"}, {"profile", "high"}, {"x264-params", "open-gop=0"}}},
    2,
    24000000};
// FFV1 in RGB keeps every pixel as drawn.
constexpr VideoCoding ffv1 = {"ffv1", true, {{{"level", "3"}}}};

struct Codecs {
    const char* muxer;
    const VideoCoding& video;
    const char* audio;
    std::int64_t audioBitRate;
    std::pair<const char*, const char*> audioOption;
    bool sixteenBits = false;  // the encoder's samples in 16 bits rather than its best
};

Codecs codecsFor(const VideoSetup& setup)
{
    switch (setup.format) {
    case RecordingFormat::mkv:
        // Matroska has no place for the AAC encoder's priming samples, which
        // would put the sound 21 ms late; FLAC has none, and loses nothing:
        // 24 bits when lossless, otherwise 16, which take 24 MB for the
        // whole show rather than 41.
        return {"matroska", setup.lossless ? ffv1 : setup.fast ? h264Fast : h264Small, "flac", 0, {}, !setup.lossless};
    case RecordingFormat::webm:
        return {"webm", setup.fast ? vp9Fast : vp9Small, "libopus", 192000, {}};
    default:
        // At this bit rate AAC's quick coder is as clean, in half the time.
        return {"mp4", setup.upload ? h264Upload : setup.fast ? h264Fast : h264Small, "aac", 256000,
                {"aac_coder", "fast"}};
    }
}

AVPixelFormat pixelFormatFor(const VideoCoding& coding, int scale)
{
    if (coding.lossless)
        return AV_PIX_FMT_0RGB32;
    return scale == 1 ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
}

// The console's colours as the video stores them: BT.601, limited range.
PlaneColours studioYCbCr()
{
    PlaneColours colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const double r = consoleRgb[i].red / 255.0;
        const double g = consoleRgb[i].green / 255.0;
        const double b = consoleRgb[i].blue / 255.0;
        const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
        const auto sample = [](double value) { return static_cast<std::uint8_t>(value + 0.5); };
        colours[i] = {sample(16 + 219 * luma), sample(128 + 224 * (b - luma) / 1.772),
                      sample(128 + 224 * (r - luma) / 1.402)};
    }
    return colours;
}

std::string errorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// The sample format the audio encoder takes that loses least.
AVSampleFormat bestSampleFormat(const AVCodec* codec)
{
    if (!codec->sample_fmts)
        return AV_SAMPLE_FMT_FLTP;
    for (const AVSampleFormat preferred : {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S32P,
                                           AV_SAMPLE_FMT_S32})
        for (const AVSampleFormat* format = codec->sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format)
            if (*format == preferred)
                return preferred;
    return codec->sample_fmts[0];
}

}  // namespace

// Everything FFmpeg hands out, released in the destructor.
struct VideoRecorder::Session {
    ~Session()
    {
        if (muxer) {
            if (muxer->pb)
                avio_closep(&muxer->pb);
            avformat_free_context(muxer);
        }
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        sws_freeContext(colours);
        swr_free(&resampler);
        if (pending)
            av_audio_fifo_free(pending);
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
        if (resampled)
            av_freep(&resampled[0]);
        av_freep(&resampled);
    }

    AVFormatContext* muxer = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* colours = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* pending = nullptr;  // resampled sound not yet encoded
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    std::uint8_t** resampled = nullptr;
    int resampledCapacity = 0;

    // The console as RGB, painted again only where a cell changed.
    std::vector<std::uint8_t> console;
    bool consolePainted = false;
    std::vector<std::uint8_t> enlarged;  // the video's frame, RGB, the console enlarged in it
    std::size_t pictureAt = 0;           // where in `enlarged` the console's top-left pixel is

    // At the console's own size in 4:4:4 the cells are painted straight into
    // the picture's planes, and only those that changed since the last frame.
    bool paintsPlanes = false;
    PlaneColours planeColours{};
    CellGrid shown{};  // the cells last painted, into the planes or the console
    const std::uint8_t* paintedInto = nullptr;  // the planes `shown` was painted into

    long frames = 0;                  // video frames sent to the encoder
    std::int64_t samplesToSkip = 0;   // resampled sound before the first frame's moment
    std::int64_t samplesEncoded = 0;  // sound frames sent to the encoder
    std::int64_t framesSound = 0;     // the sound frames the video frames so far last
    std::string trouble;              // a failure while hearing the song, told at the next frame
    bool headerWritten = false;
    bool finished = false;

    // Hands every packet the encoder has ready to the muxer. "" or why not.
    std::string drain(AVCodecContext* encoder, AVStream* stream)
    {
        for (;;) {
            const int received = avcodec_receive_packet(encoder, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return {};
            if (received < 0)
                return errorText(received);
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int written = av_interleaved_write_frame(muxer, packet);
            if (written < 0)
                return errorText(written);
        }
    }

    std::string encode(AVCodecContext* encoder, AVStream* stream, const AVFrame* frame)
    {
        const int sent = avcodec_send_frame(encoder, frame);
        if (sent < 0 && sent != AVERROR_EOF)
            return errorText(sent);
        return drain(encoder, stream);
    }

    // Encodes `count` waiting samples as one audio frame, padding with
    // silence what the queue lacks.
    std::string encodeSound(int count)
    {
        av_frame_unref(sound);
        sound->format = audio->sample_fmt;
        sound->sample_rate = audio->sample_rate;
        av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
        sound->nb_samples = count;
        if (const int got = av_frame_get_buffer(sound, 0); got < 0)
            return errorText(got);
        const int available = std::min(count, av_audio_fifo_size(pending));
        const int read = av_audio_fifo_read(pending, reinterpret_cast<void**>(sound->data), available);
        if (read < 0)
            return errorText(read);
        if (read < count)
            av_samples_set_silence(sound->data, read, count - read, audio->ch_layout.nb_channels, audio->sample_fmt);
        sound->pts = samplesEncoded;
        samplesEncoded += count;
        return encode(audio, audioStream, sound);
    }

    // Takes what the song's render made, at the song's rate.
    std::string hear(const float* samples, int count)
    {
        const int room = swr_get_out_samples(resampler, count);
        if (room > resampledCapacity) {
            if (resampled)
                av_freep(&resampled[0]);
            av_freep(&resampled);
            if (av_samples_alloc_array_and_samples(&resampled, nullptr, audio->ch_layout.nb_channels, room,
                                                   audio->sample_fmt, 0) < 0)
                return "out of memory";
            resampledCapacity = room;
        }
        const auto* input = reinterpret_cast<const std::uint8_t*>(samples);
        const int made = swr_convert(resampler, resampled, resampledCapacity, samples ? &input : nullptr, count);
        if (made < 0)
            return errorText(made);
        return keep(made);
    }

    // Queues the resampled sound from the first frame's moment on, and
    // encodes every whole audio frame there is.
    std::string keep(int made)
    {
        const auto skipped = static_cast<int>(std::min<std::int64_t>(samplesToSkip, made));
        samplesToSkip -= skipped;
        if (made > skipped) {
            std::array<void*, AV_NUM_DATA_POINTERS> from{};
            const int planes = av_sample_fmt_is_planar(audio->sample_fmt) ? audio->ch_layout.nb_channels : 1;
            const int bytesPerSample = av_get_bytes_per_sample(audio->sample_fmt) *
                                       (av_sample_fmt_is_planar(audio->sample_fmt) ? 1 : audio->ch_layout.nb_channels);
            for (int plane = 0; plane < planes; ++plane)
                from[static_cast<std::size_t>(plane)] = resampled[plane] + skipped * bytesPerSample;
            if (av_audio_fifo_write(pending, from.data(), made - skipped) < 0)
                return "out of memory";
        }
        // Never beyond the pictures: the steps that hear the last frame's
        // sound out bring more, a whole second of it at one frame a second.
        while (av_audio_fifo_size(pending) >= audio->frame_size && samplesEncoded + audio->frame_size <= framesSound)
            if (std::string problem = encodeSound(audio->frame_size); !problem.empty())
                return problem;
        return {};
    }
};

VideoRecorder::VideoRecorder(VideoSetup videoSetup, void (*setListener)(AudioListener, void*), bool (*quit)())
    : setup(std::move(videoSetup)), listenTo(setListener), quitRequested(quit), file(setup.path)
{
    if (setup.upload)
        setup.scale = uploadScale;
}

VideoRecorder::~VideoRecorder()
{
    shutDown();
}

bool VideoRecorder::fail(const std::string& what)
{
    failure = what;
    shutDown();
    return false;
}

bool VideoRecorder::setUp(void (*)(const std::string&))
{
    // Whatever goes wrong is told in one line of our own.
    av_log_set_level(AV_LOG_QUIET);
    const Codecs codecs = codecsFor(setup);
    const std::string cannot = "cannot record " + setup.path + ": ";
    const AVCodec* videoCodec = avcodec_find_encoder_by_name(codecs.video.encoder);
    const AVCodec* audioCodec = avcodec_find_encoder_by_name(codecs.audio);
    if (!videoCodec || !audioCodec)
        return fail(cannot + "this system's FFmpeg has no " + (videoCodec ? codecs.audio : codecs.video.encoder) +
                    " encoder");

    if (const std::string problem = file.create(); !problem.empty())
        return fail(problem);

    session = std::make_unique<Session>();
    Session& s = *session;
    if (avformat_alloc_output_context2(&s.muxer, nullptr, codecs.muxer, file.path().c_str()) < 0)
        return fail(cannot + "no " + codecs.muxer + " muxer");

    const int width = setup.upload ? uploadWidth : cellPictureWidth * setup.scale;
    const int height = setup.upload ? uploadHeight : cellPictureHeight * setup.scale;
    s.video = avcodec_alloc_context3(videoCodec);
    s.audio = avcodec_alloc_context3(audioCodec);
    s.picture = av_frame_alloc();
    s.sound = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.video || !s.audio || !s.picture || !s.sound || !s.packet)
        return fail(cannot + "out of memory");

    AVCodecContext& v = *s.video;
    v.width = width;
    v.height = height;
    v.pix_fmt = pixelFormatFor(codecs.video, setup.scale);
    v.time_base = {1, setup.fps};
    v.framerate = {setup.fps, 1};
    v.sample_aspect_ratio = {1, 1};
    v.thread_count = 0;
    v.bit_rate = codecs.video.bitRate;
    if (codecs.video.bitRate > 0) {
        v.rc_max_rate = codecs.video.bitRate;
        v.rc_buffer_size = static_cast<int>(2 * codecs.video.bitRate);
    }
    if (codecs.video.keyframeSeconds > 0)
        v.gop_size = codecs.video.keyframeSeconds * setup.fps;
    if (codecs.video.lossless) {
        v.colorspace = AVCOL_SPC_RGB;
        v.color_range = AVCOL_RANGE_JPEG;
    } else {
        // What the colour conversion below does: the BT.601 matrix, limited range.
        v.colorspace = AVCOL_SPC_SMPTE170M;
        v.color_range = AVCOL_RANGE_MPEG;
    }
    v.color_primaries = AVCOL_PRI_BT709;
    v.color_trc = AVCOL_TRC_IEC61966_2_1;
    if (s.muxer->oformat->flags & AVFMT_GLOBALHEADER)
        v.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* videoOptions = nullptr;
    for (const auto& [name, value] : codecs.video.options)
        if (name)
            av_dict_set(&videoOptions, name, value, 0);
    const int videoOpened = avcodec_open2(s.video, videoCodec, &videoOptions);
    av_dict_free(&videoOptions);
    if (videoOpened < 0)
        return fail(cannot + "the " + codecs.video.encoder + " encoder: " + errorText(videoOpened));

    AVCodecContext& a = *s.audio;
    a.sample_rate = recordingSampleRate;
    a.sample_fmt = codecs.sixteenBits ? AV_SAMPLE_FMT_S16 : bestSampleFormat(audioCodec);
    av_channel_layout_default(&a.ch_layout, 2);
    a.time_base = {1, recordingSampleRate};
    a.bit_rate = codecs.audioBitRate;
    a.thread_count = 0;
    if (s.muxer->oformat->flags & AVFMT_GLOBALHEADER)
        a.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* audioOptions = nullptr;
    if (codecs.audioOption.first)
        av_dict_set(&audioOptions, codecs.audioOption.first, codecs.audioOption.second, 0);
    const int audioOpened = avcodec_open2(s.audio, audioCodec, &audioOptions);
    av_dict_free(&audioOptions);
    if (audioOpened < 0)
        return fail(cannot + "the " + codecs.audio + " encoder: " + errorText(audioOpened));
    if (a.frame_size <= 0)
        a.frame_size = 1024;  // an encoder that takes any length: whole blocks all the same

    s.videoStream = avformat_new_stream(s.muxer, nullptr);
    s.audioStream = avformat_new_stream(s.muxer, nullptr);
    if (!s.videoStream || !s.audioStream ||
        avcodec_parameters_from_context(s.videoStream->codecpar, s.video) < 0 ||
        avcodec_parameters_from_context(s.audioStream->codecpar, s.audio) < 0)
        return fail(cannot + "out of memory");
    s.videoStream->time_base = v.time_base;
    s.videoStream->avg_frame_rate = v.framerate;
    s.audioStream->time_base = a.time_base;

    s.colours = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, v.pix_fmt,
                               SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (!s.colours ||
        swr_alloc_set_opts2(&s.resampler, &a.ch_layout, a.sample_fmt, recordingSampleRate, &stereo,
                            AV_SAMPLE_FMT_FLT, audioSampleRate, 0, nullptr) < 0 ||
        swr_init(s.resampler) < 0)
        return fail(cannot + "no colour conversion or resampler");
    s.pending = av_audio_fifo_alloc(a.sample_fmt, a.ch_layout.nb_channels, 4 * a.frame_size);
    s.picture->format = v.pix_fmt;
    s.picture->width = width;
    s.picture->height = height;
    if (!s.pending || av_frame_get_buffer(s.picture, 0) < 0)
        return fail(cannot + "out of memory");
    s.paintsPlanes = v.pix_fmt == AV_PIX_FMT_YUV444P && setup.scale == 1;
    if (s.paintsPlanes) {
        s.planeColours = studioYCbCr();
    } else {
        s.console.resize(static_cast<std::size_t>(cellPictureWidth) * cellPictureHeight * 3);
        s.enlarged.resize(static_cast<std::size_t>(width) * height * 3);  // black around the picture
        s.pictureAt = (static_cast<std::size_t>(height - cellPictureHeight * setup.scale) / 2 * width +
                       static_cast<std::size_t>(width - cellPictureWidth * setup.scale) / 2) * 3;
    }
    s.samplesToSkip = static_cast<std::int64_t>(setup.firstFrame) * recordingSampleRate / setup.fps;

    // A quit request breaks off the muxer's reading and writing: the one
    // long pass it makes, an .mp4's index moved to the front at the end.
    s.muxer->interrupt_callback = {
        [](void* recorder) { return static_cast<VideoRecorder*>(recorder)->quitRequested() ? 1 : 0; }, this};
    if (const int opened = avio_open2(&s.muxer->pb, file.path().c_str(), AVIO_FLAG_WRITE,
                                      &s.muxer->interrupt_callback, nullptr);
        opened < 0)
        return fail("cannot write " + setup.path + ": " + errorText(opened));
    AVDictionary* muxerOptions = nullptr;
    // An mp4 that starts playing before it has all arrived.
    if (setup.format == RecordingFormat::mp4)
        av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
    const int header = avformat_write_header(s.muxer, &muxerOptions);
    av_dict_free(&muxerOptions);
    if (header < 0)
        return fail("cannot write " + setup.path + ": " + errorText(header));
    s.headerWritten = true;
    listenTo(hearSong, this);
    return true;
}

bool VideoRecorder::present(const CellGrid& cells, const FrameBuffer&)
{
    if (!session || session->finished)
        return false;
    Session& s = *session;
    if (!s.trouble.empty())
        return fail("cannot record " + setup.path + ": " + s.trouble);

    Clock::time_point start = Clock::now();
    if (s.paintsPlanes) {
        if (const int writable = av_frame_make_writable(s.picture); writable < 0)
            return fail("cannot record " + setup.path + ": " + errorText(writable));
        const bool whole = s.picture->data[0] != s.paintedInto;
        s.paintedInto = s.picture->data[0];
        for (int row = 0; row < frameRows; ++row)
            for (int column = 0; column < frameColumns; ++column) {
                const int at = row * frameColumns + column;
                if (!whole && cells[at] == s.shown[at])
                    continue;
                s.shown[at] = cells[at];
                std::uint8_t* topLeft[3];
                for (int plane = 0; plane < 3; ++plane)
                    topLeft[plane] = s.picture->data[plane] + row * glyphHeight * s.picture->linesize[plane] +
                                     column * glyphWidth;
                paintCellPlanes(cells[at], topLeft, s.picture->linesize, s.planeColours);
            }
        spent.paintingCells += secondsSince(start);
        return encodePicture();
    }
    paintChangedCells(cells, s.shown, !s.consolePainted, s.console.data(), cellPictureWidth * 3, PixelLayout::rgb24);
    s.consolePainted = true;
    const int width = s.video->width;
    if (setup.scale == 1) {
        std::memcpy(s.enlarged.data(), s.console.data(), s.console.size());
    } else {
        // Nearest neighbour: every pixel repeated across, every row repeated down.
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
        const std::size_t pictureRowBytes = static_cast<std::size_t>(cellPictureWidth) * setup.scale * 3;
        for (int y = 0; y < cellPictureHeight; ++y) {
            std::uint8_t* row = &s.enlarged[s.pictureAt + static_cast<std::size_t>(y) * setup.scale * rowBytes];
            const std::uint8_t* from = &s.console[static_cast<std::size_t>(y) * cellPictureWidth * 3];
            std::uint8_t* out = row;
            for (int x = 0; x < cellPictureWidth; ++x, from += 3)
                for (int copy = 0; copy < setup.scale; ++copy, out += 3)
                    std::memcpy(out, from, 3);
            for (int copy = 1; copy < setup.scale; ++copy)
                std::memcpy(row + copy * rowBytes, row, pictureRowBytes);
        }
    }
    spent.paintingCells += secondsSince(start);

    start = Clock::now();
    if (const int writable = av_frame_make_writable(s.picture); writable < 0)
        return fail("cannot record " + setup.path + ": " + errorText(writable));
    const std::uint8_t* source[1] = {s.enlarged.data()};
    const int sourceStride[1] = {width * 3};
    sws_scale(s.colours, source, sourceStride, 0, s.video->height, s.picture->data, s.picture->linesize);
    spent.convertingColours += secondsSince(start);
    return encodePicture();
}

bool VideoRecorder::encodePicture()
{
    Session& s = *session;
    const Clock::time_point start = Clock::now();
    s.picture->pts = s.frames++;
    s.framesSound = static_cast<std::int64_t>(s.frames) * recordingSampleRate / setup.fps;
    const std::string problem = s.encode(s.video, s.videoStream, s.picture);
    spent.encodingVideo += secondsSince(start);
    if (!problem.empty())
        return fail("cannot write " + setup.path + ": " + problem);
    return true;
}

void VideoRecorder::hearSong(void* listener, const float* samples, int frames)
{
    auto& recorder = *static_cast<VideoRecorder*>(listener);
    Session* s = recorder.session.get();
    if (!s || s->finished || !s->trouble.empty())
        return;
    const Clock::time_point start = Clock::now();
    s->trouble = s->hear(samples, frames);
    recorder.spent.encodingAudio += secondsSince(start);
}

bool VideoRecorder::finish()
{
    if (!session || session->finished)
        return false;
    Session& s = *session;
    listenTo(nullptr, nullptr);
    if (!s.trouble.empty())
        return fail("cannot record " + setup.path + ": " + s.trouble);

    Clock::time_point start = Clock::now();
    // What the resampler still holds, then exactly the frames' length of
    // sound: a last short block, padded with silence if the song was not
    // heard that far.
    std::string problem = s.hear(nullptr, 0);
    while (problem.empty() && s.samplesEncoded < s.framesSound) {
        const auto count =
            static_cast<int>(std::min<std::int64_t>(s.framesSound - s.samplesEncoded, s.audio->frame_size));
        const bool shortAllowed = (s.audio->codec->capabilities &
                                   (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
        problem = s.encodeSound(shortAllowed ? count : s.audio->frame_size);
    }
    if (problem.empty())
        problem = s.encode(s.audio, s.audioStream, nullptr);
    spent.encodingAudio += secondsSince(start);

    start = Clock::now();
    if (problem.empty())
        problem = s.encode(s.video, s.videoStream, nullptr);
    if (problem.empty())
        if (const int written = av_write_trailer(s.muxer); written < 0)
            problem = errorText(written);
    if (problem.empty())
        if (const int closed = avio_closep(&s.muxer->pb); closed < 0)
            problem = errorText(closed);
    spent.encodingVideo += secondsSince(start);
    if (quitRequested())
        return fail("recording stopped");
    if (!problem.empty())
        return fail("cannot write " + setup.path + ": " + problem);
    s.finished = true;
    if (const std::string renamed = file.commit(); !renamed.empty())
        return fail(renamed);
    return true;
}

void VideoRecorder::shutDown()
{
    listenTo(nullptr, nullptr);
    // A finished session's file is complete and renamed; the rest is freed.
    session.reset();
    file.abandon();
}
