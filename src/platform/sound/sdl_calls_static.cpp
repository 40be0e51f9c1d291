// SDL linked into the program (Windows: one .exe, no DLL beside it).
#include "platform/sound/sdl_calls.h"

bool findSdlCalls(SdlCalls& calls, std::string&)
{
    calls = {SDL_SetHint,          SDL_InitSubSystem,     SDL_QuitSubSystem,    SDL_GetError,
             SDL_OpenAudioDevice, SDL_PauseAudioDevice, SDL_CloseAudioDevice};
    return true;
}
