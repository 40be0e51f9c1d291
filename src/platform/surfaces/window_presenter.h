// The show in a window of its own, through SDL video: every cell painted
// with the console font and colours into a 640x600 picture, which is scaled
// as picture_place.h says and centred on black. Escape ends
// the show, Alt+Enter toggles full screen, closing the window quits.
// It lives in a module with SDL behind it, which the program opens only for
// a window (modules.h); the window tests link it directly.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/surfaces/picture_place.h"
#include "platform/surfaces/presenter.h"
#include "platform/surfaces/sharp_scaler.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

class WindowPresenter final : public Presenter {
public:
    // With `syncToRefresh`, showing a frame waits for the display's
    // refresh (or SDL's stand-in for it); without, it never waits.
    // `quitRequested` tells of a quit signal (keyboard.h's, lent to the
    // module by the program).
    WindowPresenter(bool syncToRefresh, ScaleMode scaleMode, bool (*quitRequested)());
    ~WindowPresenter() override;
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // Starts SDL video and opens the window maximised.
    bool setUp(void (*say)(const std::string& line)) override;
    bool present(const CellGrid& cells, const FrameBuffer& drawn) override;
    PresenterInput poll() override;
    // Closes the window and stops SDL video.
    void shutDown() override;
    bool pacedByDisplay() const override { return vsync; }

private:
    bool fail(const std::string& what);
    bool draw();
    // The picture scaled for `place`, made again where it changed; null
    // when the renderer cannot make it.
    SDL_Texture* scaledPicture(const PicturePlace& place);
    bool scaleOnCpu();
    bool enlargeOnGpu();
    void toggleFullScreen();
    // Once a quit signal has come, gives the show a second to give the
    // window back, then ends the process: a display that stopped answering
    // would hold it for as long as it does.
    void watchForQuit();

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // Where the picture is not drawn by a whole factor: a software renderer
    // gets it at its size on the screen, made by `scaler`; another renderer
    // enlarges it with nearest neighbour into a texture, which it brings
    // down with linear filtering.
    bool scaledOnCpu = false;
    SharpScaler scaler;
    SDL_Texture* scaled = nullptr;
    PicturePlace scaledFor{};
    // The picture rows that changed since `scaled` was made.
    int staleFrom = 0;
    int staleTo = 0;
    bool videoStarted = false;
    bool syncRequested;
    ScaleMode scaleMode;
    bool (*quitRequested)();
    bool vsync = false;
    bool maximisedBeforeFullScreen = false;
    // The picture as last painted, and the grid it shows: only cells that
    // differ from `shown` are painted again.
    std::unique_ptr<std::uint32_t[]> picture;
    CellGrid shown{};
    bool painted = false;  // false until the whole picture has been painted once
    std::thread watchdog;
    std::atomic<bool> ended = false;  // shutDown has given the window back
};
