/*
 * Tells a recording's format from its path: the lookup tries the table's endings in order against
 * the path's tail and stops at the first match.
 */
#include "platform/recording/recording_file.h"

#include <array>
#include <cctype>
#include <string_view>

namespace {

struct Ending {
    std::string_view text;
    RecordingFormat format;
};

constexpr std::array<Ending, 4> endings{{
    {".mp4", RecordingFormat::mp4},
    {".mkv", RecordingFormat::mkv},
    {".webm", RecordingFormat::webm},
    {".cast", RecordingFormat::cast},
}};

// Only `text` is lowered, so `ending` must be lower case already: "SHOW.MP4" matches ".mp4".
bool endsWithIgnoringCase(std::string_view text, std::string_view ending)
{
    if (text.size() < ending.size())
        return false;
    const std::string_view tail = text.substr(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != ending[i])
            return false;
    return true;
}

}  // namespace

bool recordingFormatOf(std::string_view path, RecordingFormat& format)
{
    for (const Ending& ending : endings)
        if (endsWithIgnoringCase(path, ending.text)) {
            format = ending.format;
            return true;
        }
    // `format` keeps the caller's value here.
    return false;
}
