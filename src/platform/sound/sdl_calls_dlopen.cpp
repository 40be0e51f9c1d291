// SDL opened at run time, only when a card is wanted. The headers give the
// calls' types only.
#include "platform/sound/sdl_calls.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include "platform/sound/library_calls.h"

namespace {

// libasound reports every failed probe on standard error, which would
// scribble over the terminal; SDL's own error says enough.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

bool findSdlCalls(SdlCalls& found, std::string& reason)
{
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        reason = dlerror();
        return false;
    }
    SdlCalls calls{};
    if (!(findCall(library, "SDL_SetHint", calls.setHint) &&
          findCall(library, "SDL_InitSubSystem", calls.initSubSystem) &&
          findCall(library, "SDL_QuitSubSystem", calls.quitSubSystem) &&
          findCall(library, "SDL_GetError", calls.getError) &&
          findCall(library, "SDL_OpenAudioDevice", calls.openAudioDevice) &&
          findCall(library, "SDL_PauseAudioDevice", calls.pauseAudioDevice) &&
          findCall(library, "SDL_CloseAudioDevice", calls.closeAudioDevice))) {
        reason = "libSDL2 lacks the audio calls";
        return false;
    }
    // Without libasound SDL reaches the card another way, and nothing
    // needs quietening.
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
        decltype(&snd_lib_error_set_handler) setHandler = nullptr;
        if (findCall(alsa, "snd_lib_error_set_handler", setHandler))
            setHandler(quietAlsa);
    }
    found = calls;
    return true;
}
