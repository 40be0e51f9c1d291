// SDL opened at run time, only when a card is wanted. The headers give the
// calls' types only.
#include "platform/sound/sdl_calls.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

namespace {

// libasound reports every failed probe on standard error, which would
// scribble over the terminal; SDL's own error says enough.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

template <typename Call>
bool find(void* library, const char* name, Call& call)
{
    call = reinterpret_cast<Call>(dlsym(library, name));
    return call != nullptr;
}

}  // namespace

bool findSdlCalls(SdlCalls& found, std::string& reason)
{
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        reason = dlerror();
        return false;
    }
    SdlCalls calls{};
    if (!(find(library, "SDL_SetHint", calls.setHint) && find(library, "SDL_InitSubSystem", calls.initSubSystem) &&
          find(library, "SDL_QuitSubSystem", calls.quitSubSystem) && find(library, "SDL_GetError", calls.getError) &&
          find(library, "SDL_OpenAudioDevice", calls.openAudioDevice) &&
          find(library, "SDL_PauseAudioDevice", calls.pauseAudioDevice) &&
          find(library, "SDL_CloseAudioDevice", calls.closeAudioDevice))) {
        reason = "libSDL2 lacks the audio calls";
        return false;
    }
    // Without libasound SDL reaches the card another way, and nothing
    // needs quietening.
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
        decltype(&snd_lib_error_set_handler) setHandler = nullptr;
        if (find(alsa, "snd_lib_error_set_handler", setHandler))
            setHandler(quietAlsa);
    }
    found = calls;
    return true;
}
