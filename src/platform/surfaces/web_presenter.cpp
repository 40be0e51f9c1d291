#include "platform/surfaces/web_presenter.h"

#include <emscripten/em_js.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int picturePitch = cellPictureWidth * 4;

// Set by the page's key events, which arrive between frames on the same
// thread; taken by poll.
bool escapePressed = false;

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void*)
{
    if (std::strcmp(event->key, "Escape") != 0)
        return EM_FALSE;
    escapePressed = true;
    return EM_TRUE;
}

// The canvas shows the picture through one ImageData over the program's
// memory, made once: memory never grows, so the view stays valid, and no
// frame makes a new one.
EM_JS(void, bindCanvas, (const std::uint8_t* pixels, int width, int height, const char* title), {
    const canvas = document.getElementById('screen');
    const context = canvas.getContext('2d', {alpha : false});
    Module.screen = {
        context : context,
        image : new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height),
    };
    document.title = UTF8ToString(title);
});

// Puts rows top..bottom-1 of the picture on the canvas, which the page
// then shows at its own size.
EM_JS(void, showRows, (int top, int bottom), {
    Module.screen.context.putImageData(Module.screen.image, 0, 0, 0, top, Module.screen.image.width, bottom - top);
    Module.page.pictureChanged();
});

}  // namespace

bool WebPresenter::setUp(void (*)(const std::string&))
{
    bindCanvas(picture.data(), cellPictureWidth, cellPictureHeight, std::string(titleOfTheShow).c_str());
    escapePressed = false;
    painted = false;
    if (emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onKeyDown) !=
        EMSCRIPTEN_RESULT_SUCCESS) {
        failure = "cannot listen to the keyboard";
        return false;
    }
    listening = true;
    return true;
}

bool WebPresenter::present(const CellGrid& cells, const FrameBuffer&)
{
    const CellRows changed =
        paintChangedCells(cells, shown, !painted, picture.data(), picturePitch, PixelLayout::rgba32);
    painted = true;
    if (changed.last >= 0)
        showRows(changed.first * glyphHeight, (changed.last + 1) * glyphHeight);
    return true;
}

PresenterInput WebPresenter::poll()
{
    const bool escape = escapePressed;
    escapePressed = false;
    return escape ? PresenterInput::escape : PresenterInput::none;
}

void WebPresenter::shutDown()
{
    if (listening)
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    listening = false;
}
