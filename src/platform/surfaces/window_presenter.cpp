#include "platform/surfaces/window_presenter.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/process_signals.h"
#include "platform/surfaces/cell_painter.h"
#include "platform/surfaces/window_display.h"

namespace {

constexpr int picturePitch = cellPictureWidth * 4;

// True for an OpenGL renderer whose pixels the CPU draws after all (Mesa's
// rasterisers, on a machine without a GPU or under Xvfb): there it costs
// several times what SDL's own software renderer does, for the same picture.
bool drawnByCpu(SDL_Renderer* renderer)
{
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    constexpr unsigned glRenderer = 0x1f01;
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto* name = getString != nullptr ? reinterpret_cast<const char*>(getString(glRenderer)) : nullptr;
    if (name == nullptr)
        return false;
    for (const char* rasteriser : {"llvmpipe", "softpipe", "Software Rasterizer"})
        if (std::strstr(name, rasteriser) != nullptr)
            return true;
    return false;
}

// A texture enlarged as far as a picture barely larger than its own size
// asks costs much memory for a little: beyond what keeps one blended pixel
// per edge, at most four times.
int enlargementOnGpu(const PicturePlace& place)
{
    const int least = std::max((place.width + cellPictureWidth - 1) / cellPictureWidth,
                               (place.height + cellPictureHeight - 1) / cellPictureHeight);
    return std::max(least, std::min(place.enlargement, 4));
}

bool isAltEnter(const SDL_KeyboardEvent& key)
{
    return (key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0;
}

// How long a quit signal waits for the show to give the window back; a
// display that has stopped answering holds every SDL call meanwhile.
constexpr auto quitGrace = std::chrono::seconds(1);

}  // namespace

WindowPresenter::WindowPresenter(bool syncToRefresh, ScaleMode scaling, bool (*quitSignalled)())
    : syncRequested(syncToRefresh), scaleMode(scaling), quitRequested(quitSignalled)
{
}

WindowPresenter::~WindowPresenter()
{
    shutDown();
}

bool WindowPresenter::fail(const std::string& what)
{
    failure = what + ": " + SDL_GetError();
    shutDown();
    return false;
}

bool WindowPresenter::setUp(void (*)(const std::string&))
{
    // Quit signals belong to the show; SDL must not turn them into events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    chooseWindowDisplay();
    // Full screen on the desktop's own mode: nothing to undo when focus goes.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The software renderer draws into the window's own shared-memory
    // image, not into a texture of yet another renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    {
        // Threads SDL starts for the display inherit a mask that keeps
        // quit signals on the frame thread.
        const SignalsBlocked quiet;
        const DisplayChatterSilenced silenced;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return fail("cannot open a window on " + windowDisplayName());
    }
    videoStarted = true;
    catchDisplayErrors(SDL_GetCurrentVideoDriver());
    {
        const SignalsBlocked quiet;
        watchdog = std::thread([this] { watchForQuit(); });
    }
    // No text input: keys are all the show reads.
    SDL_StopTextInput();

    window = SDL_CreateWindow(std::string(titleDuringSetUp).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              cellPictureWidth, cellPictureHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_MAXIMIZED);
    if (window == nullptr)
        return fail("cannot open a window");
    renderer = SDL_CreateRenderer(window, -1, syncRequested ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (renderer != nullptr && drawnByCpu(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer == nullptr)
        return fail("cannot draw in the window");
    SDL_RendererInfo info{};
    // The software renderer claims a refresh to wait for but never waits
    // (a window surface has none): it is paced like a terminal.
    vsync = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 &&
            (info.flags & SDL_RENDERER_SOFTWARE) == 0;
    // Where the CPU draws, scaling straight to the screen's size costs less
    // than half of enlarging and filtering as a GPU does it.
    scaledOnCpu = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, cellPictureWidth,
                                cellPictureHeight);
    if (texture == nullptr)
        return fail("cannot draw in the window");
    // Cells stay sharp-edged however large they are drawn.
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    SDL_ShowCursor(SDL_DISABLE);

    picture = std::make_unique<std::uint32_t[]>(cellPictureWidth * cellPictureHeight);
    painted = false;
    SDL_SetWindowTitle(window, std::string(titleOfTheShow).c_str());
    return true;
}

void WindowPresenter::watchForQuit()
{
    while (!ended) {
        if (quitRequested()) {
            const auto deadline = std::chrono::steady_clock::now() + quitGrace;
            while (!ended && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!ended) {
                std::fputs("quorvalenti: the display does not answer; the show ends without it\n", stderr);
                std::fflush(stderr);
                std::_Exit(1);
            }
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool WindowPresenter::present(const CellGrid& cells, const FrameBuffer&)
{
    if (displayLost()) {
        failure = "the window was destroyed";
        return false;
    }
    auto* pixels = reinterpret_cast<std::uint8_t*>(picture.get());
    const CellRows changed = paintChangedCells(cells, shown, !painted, pixels, picturePitch, PixelLayout::xrgb32);
    painted = true;

    if (changed.last >= 0) {
        const SDL_Rect band = {0, changed.first * glyphHeight, cellPictureWidth,
                               (changed.last - changed.first + 1) * glyphHeight};
        if (SDL_UpdateTexture(texture, &band, pixels + band.y * picturePitch, picturePitch) != 0)
            return fail("cannot draw in the window");
        staleFrom = std::min(staleFrom, band.y);
        staleTo = std::max(staleTo, band.y + band.h);
    }
    // Drawn every frame even when no cell changed: the window's buffers may
    // catch up with a new window size a frame or two after the event that
    // announced it.
    return draw();
}

bool WindowPresenter::draw()
{
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0)
        return fail("cannot draw in the window");
    PicturePlace place = placePicture(width, height, scaleMode);
    SDL_Texture* source = texture;
    if (place.width != cellPictureWidth * place.enlargement || place.height != cellPictureHeight * place.enlargement) {
        source = scaledPicture(place);
        // A renderer that cannot draw into a texture still has whole factors.
        if (source == nullptr) {
            place = placePicture(width, height, ScaleMode::whole);
            source = texture;
        }
    }
    const SDL_Rect to = {place.x, place.y, place.width, place.height};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    if (SDL_RenderClear(renderer) != 0 || SDL_RenderCopy(renderer, source, nullptr, &to) != 0)
        return fail("cannot draw in the window");
    SDL_RenderPresent(renderer);
    return true;
}

SDL_Texture* WindowPresenter::scaledPicture(const PicturePlace& place)
{
    if (scaled == nullptr || place.width != scaledFor.width || place.height != scaledFor.height ||
        place.enlargement != scaledFor.enlargement) {
        if (scaled != nullptr)
            SDL_DestroyTexture(scaled);
        scaledFor = place;
        if (scaledOnCpu) {
            scaled = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, place.width,
                                       place.height);
            scaler.resize(place);
        } else {
            scaled = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                       cellPictureWidth * enlargementOnGpu(place),
                                       cellPictureHeight * enlargementOnGpu(place));
            // Brought down to the window's size, it blends only where a
            // picture pixel's edge falls inside a screen pixel.
            if (scaled != nullptr)
                SDL_SetTextureScaleMode(scaled, SDL_ScaleModeLinear);
        }
        if (scaled == nullptr)
            return nullptr;
        staleFrom = 0;
        staleTo = cellPictureHeight;
    }
    if (staleFrom < staleTo && !(scaledOnCpu ? scaleOnCpu() : enlargeOnGpu()))
        return nullptr;
    staleFrom = cellPictureHeight;
    staleTo = 0;
    return scaled;
}

bool WindowPresenter::scaleOnCpu()
{
    const std::pair<int, int> rows = scaler.screenRows(staleFrom, staleTo);
    const SDL_Rect band = {0, rows.first, scaledFor.width, rows.second - rows.first};
    void* pixels = nullptr;
    int pitch = 0;
    if (band.h == 0)
        return true;
    if (SDL_LockTexture(scaled, &band, &pixels, &pitch) != 0)
        return false;
    scaler.scaleRows(picture.get(), rows, static_cast<std::uint32_t*>(pixels), pitch / 4);
    SDL_UnlockTexture(scaled);
    return true;
}

bool WindowPresenter::enlargeOnGpu()
{
    const int factor = enlargementOnGpu(scaledFor);
    const SDL_Rect band = {0, staleFrom, cellPictureWidth, staleTo - staleFrom};
    const SDL_Rect enlargedBand = {0, band.y * factor, band.w * factor, band.h * factor};
    if (SDL_SetRenderTarget(renderer, scaled) != 0)
        return false;
    const bool copied = SDL_RenderCopy(renderer, texture, &band, &enlargedBand) == 0;
    SDL_SetRenderTarget(renderer, nullptr);
    return copied;
}

void WindowPresenter::toggleFullScreen()
{
    const Uint32 flags = SDL_GetWindowFlags(window);
    if ((flags & SDL_WINDOW_FULLSCREEN) == 0) {
        // Full screen drops the maximised state; it is put back on the way out.
        maximisedBeforeFullScreen = (flags & SDL_WINDOW_MAXIMIZED) != 0;
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window, 0);
        if (maximisedBeforeFullScreen)
            SDL_MaximizeWindow(window);
    }
}

PresenterInput WindowPresenter::poll()
{
    bool escape = false;
    bool quit = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT:
            quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                quit = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
            // Some renderers lose what was drawn into textures.
            staleFrom = 0;
            staleTo = cellPictureHeight;
            break;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_ESCAPE)
                escape = true;
            else if (isAltEnter(event.key) && event.key.repeat == 0)
                toggleFullScreen();
            break;
        default:
            break;
        }
    }
    // An Escape that came with a quit still counts, as on the terminal.
    if (escape)
        return PresenterInput::escape;
    return quit || quitRequested() ? PresenterInput::quit : PresenterInput::none;
}

void WindowPresenter::shutDown()
{
    // A window destroyed under the show: asking the display to destroy it
    // again, or closing the connection, only draws more errors, reported
    // by a handler that is no longer ours. The process is ending anyway.
    if (displayLost()) {
        scaled = nullptr;
        texture = nullptr;
        renderer = nullptr;
        window = nullptr;
        videoStarted = false;
    }
    if (scaled != nullptr)
        SDL_DestroyTexture(scaled);
    if (texture != nullptr)
        SDL_DestroyTexture(texture);
    if (renderer != nullptr)
        SDL_DestroyRenderer(renderer);
    if (window != nullptr)
        SDL_DestroyWindow(window);
    scaled = nullptr;
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    if (videoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted = false;
    ended = true;
    if (watchdog.joinable())
        watchdog.join();
    ended = false;
}
