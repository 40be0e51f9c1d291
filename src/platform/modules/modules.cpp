#include "platform/modules/modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>

namespace {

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

// The function `entry` of the module file `name`; null with `problem` set
// when it cannot be had.
void* moduleEntry(std::string_view name, const char* entry, std::string& problem)
{
    // Beside the program first: a build tree, or a program moved with its modules.
    const std::array<std::string, 2> places = {programDirectory(), QUORVALENTI_MODULE_DIR "/"};
    for (const std::string& place : places) {
        if (place.empty())
            continue;
        const std::string path = place + std::string(name);
        if (access(path.c_str(), F_OK) != 0)
            continue;
        // Every name is bound now: a module that does not fit the program
        // fails here, not halfway through the show.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            problem = dlerror();
            return nullptr;
        }
        void* found = dlsym(module, entry);
        if (!found)
            problem = path + " has no " + entry;
        return found;
    }
    problem = std::string(name) + " is neither beside the program nor in " QUORVALENTI_MODULE_DIR;
    return nullptr;
}

bool named(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

}  // namespace

bool displayAvailable()
{
    return named("DISPLAY") || named("WAYLAND_DISPLAY");
}

std::unique_ptr<Presenter> openWindowPresenter(bool syncToRefresh, std::string& problem)
{
    using Make = Presenter* (*)(bool);
    const auto make = reinterpret_cast<Make>(moduleEntry("quorvalenti-window.so", "quorvalentiWindow", problem));
    if (!make) {
        problem = "cannot open a window: " + problem;
        return nullptr;
    }
    return std::unique_ptr<Presenter>(make(syncToRefresh));
}

std::unique_ptr<VideoRecording> openVideoRecorder(VideoSetup setup, std::string& problem)
{
    using Make = VideoRecording* (*)(const VideoSetup*);
    const auto make = reinterpret_cast<Make>(moduleEntry("quorvalenti-video.so", "quorvalentiVideoRecorder", problem));
    if (!make) {
        problem = "cannot record videos: " + problem;
        return nullptr;
    }
    return std::unique_ptr<VideoRecording>(make(&setup));
}
