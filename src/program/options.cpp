/*
 * Turns the command line into an Options and builds the help text, both from one table of rows.
 * parseOptions first looks for the plain mode words, then walks the words from left to right, and
 * each matching row writes its value into the Options through its own function. Rules about
 * combinations wait until the walk is over, because options may come in any order. The first
 * failure ends parsing with false and one message in `problem`, leaving the Options partly filled.
 * Whether the build records videos decides which options are accepted and listed.
 */
#include "program/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/modules/modules.h"
#include "platform/recording/recording_file.h"

namespace {

// Upper limit shared by --fps and --fixed-fps. Their error messages spell the 1000 out as text, so
// a new limit has to be written there too.
constexpr int maxFps = 1000;

// Accepts a decimal number that fills the whole text and lies from `low` to `high`, both included.
// An empty text, a leading space or plus sign and a number too large for an int all fail, and
// `number` then keeps its old value, so a default survives.
bool readWholeNumber(const char* text, int low, int high, int& number)
{
    const char* end = text + std::strlen(text);
    int value = 0;
    const auto [rest, error] = std::from_chars(text, end, value);
    // `rest` points at the first character not read: for "30x" it stands at the x, short of `end`,
    // and the text is refused rather than taken as 30.
    if (error != std::errc() || rest != end || value < low || value > high)
        return false;
    number = value;
    return true;
}

// A song time; an hour is longer than any show (and rules out inf and nan).
bool readSeconds(const char* text, double& seconds)
{
    const char* end = text + std::strlen(text);
    double value = 0.0;
    const auto [rest, error] = std::from_chars(text, end, value);
    // The range test is negated as a whole because a nan makes both comparisons false; written as
    // two "outside" tests it would slip through. Fractions and exponents are fine: "1e3" is 1000
    // seconds.
    if (error != std::errc() || rest != end || !(value >= 0.0 && value <= 3600.0))
        return false;
    seconds = value;
    return true;
}

// The step rate that --bench, --screenshot and --record fall back to when no --fixed-fps is given,
// and the one rate --upload accepts.
constexpr int headlessFps = 60;

// The common ending of two refusals: an option that is for videos, and a --record file name that
// asks for one.
constexpr const char* castOnly = "this build records only .cast";

// What shapes a video alone: a build without videos neither lists nor takes it.
bool forVideos(std::string_view name)
{
    // Compares whole names, so the caller must have cut off any "=value" first; "--scale-mode"
    // does not match "--scale".
    return name == "--scale" || name == "--lossless" || name == "--fast" || name == "--upload";
}

// The first choice replaces `automatic`; after that the same choice may be repeated, but the other
// one is refused, whichever came first.
bool chooseSurface(Options& options, Surface surface, std::string& problem)
{
    if (options.surface != Surface::automatic && options.surface != surface) {
        problem = "--window and --terminal exclude each other";
        return false;
    }
    options.surface = surface;
    return true;
}

// Works as chooseSurface does. The check here is the only one for this pair, since modesAgree does
// not look at --cells or --fit.
bool chooseFit(Options& options, FitChoice fit, std::string& problem)
{
    if (options.fit != FitChoice::automatic && options.fit != fit) {
        problem = "--cells and --fit exclude each other";
        return false;
    }
    options.fit = fit;
    return true;
}

// One option as data. A non-null `argument` does more than label the help: it makes parseOptions
// demand a value, and without it `apply` receives nullptr. The functions are lambdas without
// captures, which convert to plain function pointers and let the table be constexpr.
struct OptionRow {
    std::string_view name;
    const char* argument;  // what --help calls its value; nullptr when it takes none
    const char* help;  // nullptr: not listed by --help
    // Stores the value; false when it is not acceptable, with `problem` naming why.
    bool (*apply)(Options& options, const char* value, std::string& problem);
    // For an option with a second value, what --help calls it and where it goes.
    const char* secondArgument = nullptr;
    // Must be set wherever `secondArgument` is, because parseOptions calls it without a test. It
    // returns nothing, so a second value cannot be refused by its row.
    void (*applySecond)(Options& options, const char* value) = nullptr;
};

// One row per option: parsing and --help both read this table.
constexpr std::array optionRows = {
    OptionRow{"--fps", "N", "present at most N frames per second (default 60; 0: no limit)",
              [](Options& options, const char* value, std::string& problem) {
                  // Tells an explicit "--fps 60" from the default of the same value. Setting it
                  // before the value is checked does no harm, as a bad value ends parsing.
                  options.fpsGiven = true;
                  if (readWholeNumber(value, 0, maxFps, options.fps))
                      return true;
                  problem = "--fps takes a whole number from 0 to 1000, not '" + std::string(value) + "'";
                  return false;
              }},
    OptionRow{"--window", nullptr, "show the demo in a window of its own (Alt+Enter: full screen)",
              [](Options& options, const char*, std::string& problem) {
                  return chooseSurface(options, Surface::window, problem);
              }},
    OptionRow{"--scale-mode", "MODE",
              "how the picture fills the window: whole (by whole factors, every pixel\n"
              "                    square) or fill (all the height with sharp edges); by default fill,\n"
              "                    but whole where a whole factor fills 90 % of the height",
              [](Options& options, const char* value, std::string& problem) {
                  if (scaleModeNamed(value, options.scaleMode))
                      return true;
                  problem = "--scale-mode takes whole or fill, not '" + std::string(value) + "'";
                  return false;
              }},
    OptionRow{"--terminal", nullptr, "show the demo in this terminal",
              [](Options& options, const char*, std::string& problem) {
                  return chooseSurface(options, Surface::terminal, problem);
              }},
    OptionRow{"--cells", nullptr,
              "in a terminal smaller than 80x50, show the 80x50 cells cut to it, not the whole picture fitted",
              [](Options& options, const char*, std::string& problem) {
                  return chooseFit(options, FitChoice::cells, problem);
              }},
    OptionRow{"--fit", nullptr,
              "fit the whole picture into the terminal at any size, in half blocks (a larger terminal shows it "
              "enlarged by whole widths)",
              [](Options& options, const char*, std::string& problem) {
                  return chooseFit(options, FitChoice::fit, problem);
              }},
    OptionRow{"--silent", nullptr, "play the song into a silent output, without opening an audio device",
              [](Options& options, const char*, std::string&) {
                  options.silent = true;
                  return true;
              }},
    OptionRow{"--audio-delay", "MS",
              "the sound reaches you MS milliseconds later than the sound system says (an\n"
              "                    amplifier, a television); negative: earlier (-2000 to 2000)",
              [](Options& options, const char* value, std::string& problem) {
                  // A negative delay can be given as a separate word, "--audio-delay -250",
                  // because notAValue refuses a double dash but not a single one.
                  if (readWholeNumber(value, -2000, 2000, options.audioDelayMs))
                      return true;
                  problem = "--audio-delay takes a whole number of milliseconds from -2000 to 2000, not '" +
                            std::string(value) + "'";
                  return false;
              }},
    OptionRow{"--fixed-fps", "N",
              "advance the song by exactly 1/N s per frame, silently (reproducible runs)",
              [](Options& options, const char* value, std::string& problem) {
                  // The range begins at 1 because a `fixedFps` of 0 stands for "not given" in the
                  // rows of the headless runs below.
                  if (readWholeNumber(value, 1, maxFps, options.fixedFps))
                      return true;
                  problem = "--fixed-fps takes a whole number from 1 to 1000, not '" + std::string(value) + "'";
                  return false;
              }},
    OptionRow{"--bench", nullptr,
              "run the whole show without terminal or sound, as fast as it goes, and print\n"
              "                    the time each scene takes per frame",
              [](Options& options, const char*, std::string&) {
                  options.bench = true;
                  // Fills in the rate only where none is set, and a later --fixed-fps overwrites
                  // it. So "--fixed-fps 30 --bench" and "--bench --fixed-fps 30" both end with 30.
                  if (options.fixedFps == 0)
                      options.fixedFps = headlessFps;
                  return true;
              }},
    OptionRow{"--screenshot", "SECONDS",
              "run the show without terminal or sound up to SECONDS of song, then write\n"
              "                    the console as it would look then to FILE.png",
              [](Options& options, const char* value, std::string& problem) {
                  if (options.fixedFps == 0)
                      options.fixedFps = headlessFps;
                  if (readSeconds(value, options.screenshotSeconds))
                      return true;
                  problem = "--screenshot takes a song time from 0 to 3600 seconds, not '" + std::string(value) + "'";
                  return false;
              },
              "FILE.png", [](Options& options, const char* value) { options.screenshotFile = value; }},
    OptionRow{"--record", "FILE",
              "run the show without terminal as fast as it goes, recording it with its\n"
              "                    song into FILE: .mp4 (H.264, AAC), .mkv (H.264, FLAC), .webm (VP9, Opus),\n"
              "                    or .cast (a terminal recording, without sound)",
              [](Options& options, const char* value, std::string& problem) {
                  // Used here just to judge the file name and then dropped; recordingOptionsAgree
                  // works the format out again from `recordFile`.
                  RecordingFormat format;
                  const bool videos = videoRecordingBuilt();
                  if (!recordingFormatOf(value, format)) {
                      // Names the endings this build can make, so a build without videos does not
                      // suggest one it would refuse next.
                      problem = std::string("--record cannot make '") + value + "': its name must end in " +
                                (videos ? recordingEndings : ".cast");
                      return false;
                  }
                  // Refused before anything is loaded for it.
                  if (format != RecordingFormat::cast && !videos) {
                      problem = std::string("cannot record videos: ") + castOnly;
                      return false;
                  }
                  options.recordFile = value;
                  if (options.fixedFps == 0)
                      options.fixedFps = headlessFps;
                  return true;
              }},
    OptionRow{"--record-seconds", "A:B", "record only the song time from A to B seconds",
              [](Options& options, const char* value, std::string& problem) {
                  const std::string_view span = value;
                  // Splits at the first colon, and both sides are seconds: "12:30" means from 12 s
                  // to 30 s, not twelve and a half minutes. A second colon lands in the second
                  // part, where readSeconds stops at it and refuses the text.
                  const std::size_t colon = span.find(':');
                  if (colon != std::string_view::npos) {
                      // Copied into strings because readSeconds needs a terminating zero, which a
                      // piece cut from the middle of `span` lacks. An empty side, as in ":30",
                      // fails there, so both times must be written. Equal times such as "5:5" fail
                      // the comparison.
                      const std::string from(span.substr(0, colon));
                      const std::string to(span.substr(colon + 1));
                      if (readSeconds(from.c_str(), options.recordFrom) && readSeconds(to.c_str(), options.recordTo) &&
                          options.recordFrom < options.recordTo)
                          return true;
                  }
                  problem = "--record-seconds takes two song times A:B with A before B, not '" + std::string(value) +
                            "'";
                  return false;
              }},
    OptionRow{"--scale", "N", "record each console pixel as an N x N square (1 to 4, default 1)",
              [](Options& options, const char* value, std::string& problem) {
                  if (readWholeNumber(value, 1, 4, options.recordScale))
                      return true;
                  problem = "--scale takes a whole number from 1 to 4, not '" + std::string(value) + "'";
                  return false;
              }},
    OptionRow{"--lossless", nullptr, "record a .mkv with lossless picture (FFV1) and sound (FLAC)",
              [](Options& options, const char*, std::string&) {
                  // Whether the file can hold this is not asked yet: --record may still follow.
                  // recordingOptionsAgree decides after the last word.
                  options.lossless = true;
                  return true;
              }},
    OptionRow{"--fast", nullptr, "record a video quickly, into a file several times bigger",
              [](Options& options, const char*, std::string&) {
                  options.fastRecording = true;
                  return true;
              }},
    OptionRow{"--upload", nullptr,
              "record an .mp4 for a video site to code again: the picture\n"
              "                    doubled, centred on black in 2560x1440, about 24 Mbit/s",
              [](Options& options, const char*, std::string&) {
                  options.upload = true;
                  return true;
              }},
    // For tests that look at one known moment of a live show.
    OptionRow{"--hold-after-frames", "N", nullptr,
              [](Options& options, const char* value, std::string& problem) {
                  int frames = 0;
                  if (readWholeNumber(value, 1, 1000000, frames)) {
                      options.holdAfterFrames = frames;
                      return true;
                  }
                  problem = "--hold-after-frames takes a whole number from 1 to 1000000, not '" +
                            std::string(value) + "'";
                  return false;
              }},
    OptionRow{"--help", nullptr, "print this help and exit",
              [](Options& options, const char*, std::string&) {
                  // Sets a flag and lets parsing go on, so an unknown option or a clash elsewhere
                  // on the line is still reported instead of the help.
                  options.help = true;
                  return true;
              }},
    OptionRow{"--version", nullptr, "print the version and exit",
              [](Options& options, const char*, std::string&) {
                  options.version = true;
                  return true;
              }},
};

// --record's help where the build records only .cast.
constexpr const char* castRecordHelp =
    "run the show without terminal as fast as it goes, recording it into FILE,\n"
    "                    a .cast (a terminal recording, without sound)";

// Looks at the words themselves, since a stored value equal to its default does not show whether
// the option was written. Both "--scale 2" and "--scale=2" count.
bool given(std::span<const char* const> words, std::string_view name)
{
    return std::ranges::any_of(words, [name](std::string_view word) {
        // The character after the name must be '=', so "--scale-mode=fill", with '-' in that
        // place, is not taken for "--scale".
        return word == name || (word.starts_with(name) && word.size() > name.size() && word[name.size()] == '=');
    });
}

// The recording's own options need a recording, and one they fit.
bool recordingOptionsAgree(std::span<const char* const> words, const Options& options, std::string& problem)
{
    // The starting value is a placeholder. Past the loop below, any of the five options implies a
    // recording, so the tests that follow see the format of the real file name.
    RecordingFormat format = RecordingFormat::mp4;
    const bool recording = !options.recordFile.empty() && recordingFormatOf(options.recordFile, format);
    for (const char* name : {"--record-seconds", "--scale", "--lossless", "--fast", "--upload"})
        if (!recording && given(words, name)) {
            problem = std::string(name) + " goes with --record FILE";
            return false;
        }
    // This also settles --lossless with --upload: an .mp4 fails here, and an .mkv fails the
    // --upload test further down.
    if (options.lossless && format != RecordingFormat::mkv) {
        problem = "--lossless needs a .mkv file to record into";
        return false;
    }
    // When `lossless` is set the file is known to be an .mkv by now, so the message can be chosen
    // by that flag alone.
    if (options.fastRecording && (options.lossless || format == RecordingFormat::cast)) {
        problem = options.lossless ? "--fast and --lossless exclude each other"
                                   : "--fast has no meaning for a .cast, which records characters";
        return false;
    }
    // What the sites ask for is fixed: the codecs, the size, the frame rate.
    if (options.upload) {
        // Asks for the word, not the number, so that even "--scale 1", the default, is refused
        // beside --upload.
        const bool scaled = given(words, "--scale");
        if (format != RecordingFormat::mp4)
            problem = "--upload needs a .mp4 file to record into";
        else if (scaled || options.fastRecording)
            problem = std::string(scaled ? "--scale" : "--fast") +
                      " has no meaning with --upload, whose size and bit rate are fixed";
        else if (options.fixedFps != headlessFps)
            problem = "--upload records 60 frames a second, not --fixed-fps " + std::to_string(options.fixedFps);
        else
            return true;
        return false;
    }
    if (given(words, "--scale") && format == RecordingFormat::cast) {
        problem = "--scale has no meaning for a .cast, which records characters";
        return false;
    }
    return true;
}

// Each runs the show in a way of its own, or shows it somewhere of its own:
// only one can be had at a time.
bool modesAgree(std::span<const char* const> words, const Options& options, std::string& problem)
{
    // Both flags come from the plain words, which may stand anywhere on the line.
    if (options.ascii && options.colour) {
        problem = "ascii and colour exclude each other";
        return false;
    }
    // Holds the first mode found in the order of the list below, not of the command line:
    // "--record a.mp4 --bench" is reported as "--bench and --record exclude each other". It views
    // a string literal, so it stays valid from one turn of the loop to the next.
    std::string_view first;
    for (const std::string_view name : {"--bench", "--screenshot", "--record", "--window", "--terminal"}) {
        if (!given(words, name))
            continue;
        if (!first.empty()) {
            problem = std::string(first) + " and " + std::string(name) + " exclude each other";
            return false;
        }
        first = name;
    }
    return true;
}

// An option, or a mode word, where a value should stand: the value was
// most likely forgotten, and taking the word would hide that.
bool notAValue(std::string_view word)
{
    // A single dash passes, which negative numbers need. Values written after '=' do not come
    // through here; "--fps=ascii" is left to the row's own check.
    return word.starts_with("--") || word == "ascii" || word == "colour";
}

// Builds the form shown in messages, such as "--screenshot SECONDS FILE.png". The row must have an
// `argument`, because a null pointer cannot be appended to a string.
std::string usageOf(const OptionRow& row)
{
    std::string usage(row.name);
    usage += std::string(" ") + row.argument;
    if (row.secondArgument)
        usage += std::string(" ") + row.secondArgument;
    return usage;
}

}  // namespace

// Expects freshly made Options: the exclusion checks and the 60-step fallback compare against the
// default values, so leftovers from an earlier call would count as given. Word 0, the program's
// name, is not read as an option. On success `problem` is left as it was.
bool parseOptions(std::span<const char* const> words, Options& options, std::string& problem)
{
    const auto anyWord = [words](const char* mode) {
        return std::ranges::any_of(words, [mode](const char* word) { return std::strcmp(word, mode) == 0; });
    };
    options.ascii = anyWord("ascii");
    options.colour = anyWord("colour");
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (!word.starts_with("--"))
            continue;  // "ascii", "colour" and any other plain word

        // "--fps 30" and "--fps=30" both work.
        const std::size_t equals = word.find('=');
        // Cuts at the first '=', so a value may hold more of them: "--record=a=b.mp4" names the
        // file a=b.mp4. Without one, `equals` is npos and substr returns the whole word.
        const std::string_view name = word.substr(0, equals);
        // Declared outside the test because `value` may point into it until `apply` has run.
        std::string inlineValue;
        if (equals != std::string_view::npos)
            inlineValue = word.substr(equals + 1);

        const OptionRow* row = nullptr;
        for (const OptionRow& candidate : optionRows)
            if (candidate.name == name)
                row = &candidate;
        // Stopping here keeps a mistyped option from being passed over like a plain word.
        if (!row) {
            problem = "unknown option " + std::string(name) + " (see --help)";
            return false;
        }
        // Comes before the value is looked at, so a build without videos gives this reason even
        // when the value is missing or wrong.
        if (forVideos(name) && !videoRecordingBuilt()) {
            problem = std::string(name) + " is for videos, and " + castOnly;
            return false;
        }

        // Stays null for an option without a value. Otherwise it comes from after the '=' or from
        // the next word; an empty "--fps=" still counts as a value and is refused by the row.
        const char* value = nullptr;
        if (row->argument) {
            if (equals != std::string_view::npos)
                value = inlineValue.c_str();
            else if (i + 1 < words.size() && notAValue(words[i + 1])) {
                // Shows the full usage next to the offending word, so "--fps --silent" is
                // explained as a missing value rather than a bad number.
                problem = std::string(name) + " needs a value (" + usageOf(*row) + "), not '" + words[i + 1] + "'";
                return false;
            } else if (i + 1 < words.size())
                value = words[++i];
            else {
                problem = std::string(name) + " needs a value: " + std::string(name) + " " + row->argument;
                return false;
            }
        } else if (equals != std::string_view::npos) {
            // Refuses "--bench=1", which would otherwise pass with its value silently dropped.
            problem = std::string(name) + " takes no value";
            return false;
        }
        // The row has already written its reason into `problem`.
        if (!row->apply(options, value, problem))
            return false;
        // The second value is always a word of its own, even where the first follows '=':
        // "--screenshot=12.5 shot.png".
        if (row->secondArgument) {
            if (i + 1 >= words.size()) {
                problem = std::string(name) + " needs two values: " + std::string(name) + " " + row->argument +
                          " " + row->secondArgument;
                return false;
            }
            if (notAValue(words[i + 1])) {
                problem = std::string(name) + " needs two values (" + usageOf(*row) + "), not '" + words[i + 1] + "'";
                return false;
            }
            // Stepping `i` past the value, as for the first one, keeps the loop from reading it as
            // a word in its own right.
            row->applySecond(options, words[++i]);
        }
    }
    // Clashing modes are reported first; with "--bench --record a.cast --fast" the user hears of
    // the two modes, not of --fast.
    return modesAgree(words, options, problem) && recordingOptionsAgree(words, options, problem);
}

// Lists the rows in table order between a fixed beginning and end. It asks the same forVideos
// question as parseOptions, so help does not offer a video option that parsing would refuse.
std::string usageText()
{
    std::string text =
        "usage: quorvalenti [ascii | colour] [options]\n"
        "\n"
        "Plays the demo in this terminal (UTF-8; 80x50 cells show its full look, a\n"
        "smaller terminal the whole picture fitted into its cells) or, started without\n"
        "one, in a window on the desktop (DISPLAY or WAYLAND_DISPLAY).\n"
        "\n"
        "  ascii             grey ASCII characters instead of coloured shades (the\n"
        "                    default where NO_COLOR is set or the terminal has no colours)\n"
        "  colour            coloured shades even there\n";
    const bool videos = videoRecordingBuilt();
    for (const OptionRow& row : optionRows) {
        if (row.help == nullptr || (forVideos(row.name) && !videos))
            continue;
        // The table is fixed at compile time, so the text that promises video files is swapped
        // here instead of in its row.
        const char* help = row.name == "--record" && !videos ? castRecordHelp : row.help;
        // Builds the left column, 20 characters wide: "  --scale-mode MODE" has 19 and gets one
        // space, while "  --record-seconds A:B" has 22 and moves its help down a line. Help texts
        // of several lines carry the same 20 spaces inside them, so a new width must be changed
        // there as well.
        std::string left = "  " + std::string(row.name);
        if (row.argument)
            left += std::string(" ") + row.argument;
        if (row.secondArgument)
            left += std::string(" ") + row.secondArgument;
        // A long option and its values get their help on the next line.
        if (left.size() < 20)
            left.resize(20, ' ');
        else
            left += "\n" + std::string(20, ' ');
        text += left + help + "\n";
    }
    text +=
        "\n"
        "Keys: Escape ends the show; Ctrl-C ends it at once; in the window, Alt+Enter\n"
        "toggles full screen and closing the window ends the show.\n"
        "Exit status: 0 after Escape or the end of the show; 1 when a signal ended it\n"
        "(Ctrl-C, SIGTERM, SIGHUP), the window was closed, or it could not start (a bad\n"
        "option, no terminal or display, the song or the mesh missing, no sound output\n"
        "at all).\n";
    return text;
}

std::string versionText()
{
    // The macro must expand to a string literal, because the three pieces are joined by the
    // compiler without any operator.
    return "quorvalenti " QUORVALENTI_VERSION "\n";
}
