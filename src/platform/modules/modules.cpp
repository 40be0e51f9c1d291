// The modules' platform-neutral half: which modules there are, the version
// check, and what the program lends them. Finding and opening the files is
// the platform's (module_loader.h).
#include "platform/modules/modules.h"

#include "platform/modules/module_boundary.h"
#include "platform/modules/module_loader.h"
#include "platform/sound/audio_output.h"
#include "platform/terminal/keyboard.h"

namespace {

const ProgramLends lent = {quitRequested, setFixedStepListener};

// The table of the module `row` names; null with `problem` set when it
// cannot be had or is of another version.
template <typename Table>
const Table* openModule(const ModuleRow<Table>& row, std::string& problem)
{
    std::string where;
    void* entry = moduleEntry(row.file, row.entry, where, problem);
    if (!entry)
        return nullptr;
    const Table* table = reinterpret_cast<const Table* (*)()>(entry)();
    if (table->version != moduleVersion) {
        problem = where + " is of module version " + std::to_string(table->version) + ", this program of " +
                  std::to_string(moduleVersion);
        return nullptr;
    }
    return table;
}

}  // namespace

std::unique_ptr<Presenter> openWindowPresenter(bool syncToRefresh, ScaleMode scaleMode, std::string& problem)
{
    const WindowModule* module = openModule(windowModule, problem);
    if (!module) {
        problem = "cannot open a window: " + problem;
        return nullptr;
    }
    return std::unique_ptr<Presenter>(module->openWindow(lent, syncToRefresh, scaleMode));
}

std::unique_ptr<VideoRecording> openVideoRecorder(const VideoSetup& setup, std::string& problem)
{
    const VideoModule* module = openModule(videoModule, problem);
    if (!module) {
        problem = "cannot record videos: " + problem;
        return nullptr;
    }
    return std::unique_ptr<VideoRecording>(module->openRecorder(lent, setup));
}
