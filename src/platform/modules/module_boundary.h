// Where the program and the modules it opens at run time meet: what a module
// exports, the version the program checks, and what the program lends it.
// Everything a module and the program share is on this page.
//
// A module is a shared library of its own, made from one folder's code by
// quorvalenti_module(<target> quorvalenti-<name> <sources>) in
// src/platform/CMakeLists.txt. It links everything it uses itself: its own
// heavy libraries and any of ours (the cell painter from `surfaces`, the
// recording file from `recording`). It takes no name from the program, which
// exports none; a Windows DLL could not take them either, and the build
// refuses a module that leaves a name undefined. The little it needs of the
// program while it runs is lent to it in ProgramLends.
//
// The module exports one name, its entry: a function with C linkage that
// takes nothing and returns the module's table, which lives as long as the
// module. For the window:
//
//     extern "C" QUORVALENTI_MODULE_EXPORT const WindowModule* quorvalentiWindow()
//     {
//         static const WindowModule table = {moduleVersion, openWindow};
//         return &table;
//     }
//
// QUORVALENTI_MODULE_EXPORT is defined by the build for a module's code
// alone. Every table starts with the version the module was built with, and
// in every version it always will: the program reads that first and reads
// nothing more of a module of another version; it says so in one line and
// exits with status 1.
//
// The rest of a table is functions that make the module's object, which
// keeps the contract of its interface's header (presenter.h,
// video_recording.h). The program owns what they return and deletes it:
// the virtual destructor runs the module's own code, and gives the memory
// back to the heap it came from.
//
// Adding a module: its folder with its code and its entry; its table and
// its row below, and moduleVersion raised; and in modules.h the function
// that opens it for the program.
#pragma once

#include <cstddef>

#include "platform/recording/video_recording.h"
#include "platform/sound/audio_output.h"
#include "platform/surfaces/presenter.h"

// Program and module share C++ classes (Presenter, Recording, std::string),
// so both must come from the same sources and the same compiler: this
// number tells a module left over from another build. It goes up whenever
// anything on this page, or any class or struct it names, changes.
constexpr int moduleVersion = 3;

// What the program lends a module, for the process's life. Each table's
// functions that make something are handed it.
struct ProgramLends {
    // True once a quit signal (SIGINT, SIGTERM, SIGHUP) has come: a surface
    // with input of its own reports it as PresenterInput::quit.
    bool (*quitRequested)();
    // Sets who hears the fixed-step audio output's blocks as they are
    // rendered (audio_output.h); null stops it.
    void (*setFixedStepListener)(AudioListener listener, void* context);
};

// A module as the program finds it: its file, named without the platform's
// ending (".so"), and its entry. `Table` is what the entry returns.
template <typename Table>
struct ModuleRow {
    const char* file;
    const char* entry;
};

// The window (surfaces/window_presenter.h), with SDL's video behind it.
struct WindowModule {
    int version;
    // A window presenter; with `syncToRefresh`, showing a frame waits for
    // the display's refresh.
    Presenter* (*openWindow)(const ProgramLends& lent, bool syncToRefresh);
};
constexpr ModuleRow<WindowModule> windowModule = {"quorvalenti-window", "quorvalentiWindow"};

// The video recorder (recording/video_recording.h), with FFmpeg's libraries
// behind it.
struct VideoModule {
    int version;
    VideoRecording* (*openRecorder)(const ProgramLends& lent, const VideoSetup& setup);
};
constexpr ModuleRow<VideoModule> videoModule = {"quorvalenti-video", "quorvalentiVideo"};

static_assert(offsetof(WindowModule, version) == 0 && offsetof(VideoModule, version) == 0,
              "the version comes first in every module's table");
