#include "platform/video_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <string_view>

namespace {

constexpr std::string_view moduleName = "quorvalenti-video.so";
constexpr std::string_view entryName = "quorvalentiVideoRecorder";

using MakeRecorder = VideoRecorder* (*)(const VideoSetup*);

// The directory the running program was started from; empty when unknown.
std::string programDirectory()
{
    std::array<char, 4096> path;
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return {};
    const std::string_view whole(path.data(), static_cast<std::size_t>(length));
    return std::string(whole.substr(0, whole.rfind('/') + 1));
}

}  // namespace

std::unique_ptr<VideoRecorder> openVideoRecorder(VideoSetup setup, std::string& problem)
{
    // Beside the program first: a build tree, or a program moved with its module.
    const std::array<std::string, 2> places = {programDirectory(), QUORVALENTI_MODULE_DIR "/"};
    std::string why;
    for (const std::string& place : places) {
        if (place.empty())
            continue;
        const std::string path = place + std::string(moduleName);
        if (access(path.c_str(), F_OK) != 0)
            continue;
        // Every name bound now: a module that does not fit this program fails here, not mid-recording.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            why = dlerror();
            break;
        }
        const auto make = reinterpret_cast<MakeRecorder>(dlsym(module, entryName.data()));
        if (!make) {
            why = path + " has no " + std::string(entryName);
            break;
        }
        return std::unique_ptr<VideoRecorder>(make(&setup));
    }
    if (why.empty())
        why = std::string(moduleName) + " is neither beside the program nor in " QUORVALENTI_MODULE_DIR;
    problem = "cannot record videos: " + why;
    return nullptr;
}
