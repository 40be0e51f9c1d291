#include "platform/terminal/terminal_presenter.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"

namespace {

// An Escape read while a frame waited for the terminal, for the next poll.
bool escapeWhileWriting = false;

// Whether to stop waiting for a terminal that takes no more output: the
// user is leaving.
bool userLeaving()
{
    if (escapePressed())
        escapeWhileWriting = true;
    return escapeWhileWriting || quitRequested();
}

}  // namespace

bool TerminalPresenter::setUp(void (*say)(const std::string& line))
{
    chooseConsoleLook(mode, fit);
    // Shades and half blocks alike need UTF-8.
    const bool blocks = mode == CellMode::colour;
    for (const std::string& warning : {consoleSizeWarning(), blocks ? consoleCharsetWarning() : std::string()})
        if (!warning.empty())
            say(warning);
    escapeWhileWriting = false;
    setupConsole(userLeaving);
    setShowTitle();
    return true;
}

bool TerminalPresenter::present(const CellGrid& cells, const FrameBuffer& drawn)
{
    if (presentCells(cells, drawn))
        return true;
    failure = std::string("the terminal cannot be written to: ") + std::strerror(errno);
    return false;
}

PresenterInput TerminalPresenter::poll()
{
    // Keys first, so that a waiting Escape is consumed even when a signal
    // came too.
    if (std::exchange(escapeWhileWriting, false) || escapePressed())
        return PresenterInput::escape;
    return quitRequested() ? PresenterInput::quit : PresenterInput::none;
}

void TerminalPresenter::waitForInput(PaceClock::time_point until)
{
    waitForKey(until);
}

void TerminalPresenter::shutDown()
{
    restoreConsole();
}
