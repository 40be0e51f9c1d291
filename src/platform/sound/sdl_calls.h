// The SDL calls the sound card's output makes, and how they are reached: one
// file per platform, chosen by the build. sdl_calls_dlopen.cpp opens the
// library at run time (Linux: a show without a card starts without SDL's
// forty libraries); sdl_calls_static.cpp takes them from SDL linked into the
// program (Windows).
#pragma once

#include <SDL.h>

#include <string>

// The calls this output makes, found in the library when it is first opened.
struct SdlCalls {
    decltype(&SDL_SetHint) setHint;
    decltype(&SDL_InitSubSystem) initSubSystem;
    decltype(&SDL_QuitSubSystem) quitSubSystem;
    decltype(&SDL_GetError) getError;
    decltype(&SDL_OpenAudioDevice) openAudioDevice;
    decltype(&SDL_PauseAudioDevice) pauseAudioDevice;
    decltype(&SDL_CloseAudioDevice) closeAudioDevice;
};

// Fills `calls`; false with the reason when SDL cannot be had.
bool findSdlCalls(SdlCalls& calls, std::string& reason);
