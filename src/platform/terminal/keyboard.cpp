#include "platform/terminal/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

#include "platform/terminal/console.h"
#include "platform/terminal/key_decoder.h"

namespace {

// How long the rest of an escape sequence may take to follow its ESC. A
// terminal sends a sequence in one write, so even over a network link it
// comes in one piece; people do not type this fast. Every millisecond of
// it is added to the Escape that ends the show.
constexpr int escapeWaitMs = 5;

KeyDecoder decoder;
volatile std::sig_atomic_t quitSignal = 0;

// True when more input comes within escapeWaitMs.
bool inputArrives(int fd)
{
    pollfd waitFor{fd, POLLIN, 0};
    int ready;
    do
        ready = poll(&waitFor, 1, escapeWaitMs);
    while (ready < 0 && errno == EINTR);
    return ready > 0 && waitFor.revents == POLLIN;
}

void recordQuit(int signal)
{
    quitSignal = signal;
}

}  // namespace

bool escapePressed()
{
    const int fd = consoleFd();
    if (fd < 0)
        return false;

    // The terminal is in non-canonical mode with no minimum count, so a read
    // with nothing waiting returns 0 at once.
    std::array<std::uint8_t, 256> bytes;
    bool escape = false;
    for (;;) {
        const ssize_t count = read(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count > 0)
            escape |= decoder.feed(std::span(bytes.data(), static_cast<std::size_t>(count)));
        if (count == static_cast<ssize_t>(bytes.size()))
            continue;
        if (!decoder.waiting())
            break;
        if (!inputArrives(fd)) {
            escape |= decoder.timeOut();
            break;
        }
    }
    return escape;
}

void installQuitHandlers()
{
    struct sigaction action {};
    action.sa_handler = recordQuit;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a pending sleep or wait returns early, so the quit is
    // answered without waiting for the next frame to fall due.
    action.sa_flags = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

bool quitRequested()
{
    return quitSignal != 0;
}

void waitForKey(PaceClock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - PaceClock::now());
    if (left.count() <= 0)
        return;
    const int fd = consoleFd();
    if (fd < 0) {
        sleepUntil(until);
        return;
    }
    const timespec timeOut{static_cast<std::time_t>(left.count() / 1000000000),
                           static_cast<long>(left.count() % 1000000000)};
    pollfd waitFor{fd, POLLIN, 0};
    // A terminal gone away reports itself at once, again and again: then
    // there is nothing to wait for but the time (and the hang-up signal).
    if (ppoll(&waitFor, 1, &timeOut, nullptr) > 0 && !(waitFor.revents & POLLIN))
        sleepUntil(until);
}
