/*
 * Opens a pseudo-terminal pair and runs a thread that moves what the program writes into a string
 * guarded by a mutex. output takes that string away while waitFor only searches it, so text must
 * be waited for before it is taken. The thread looks at two atomic flags between reads, which lets
 * the test end or pause it.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <utility>

namespace {
constexpr auto quietTime = std::chrono::milliseconds(50);
constexpr auto step = std::chrono::milliseconds(5);
constexpr auto longestWait = std::chrono::milliseconds(2000);
}

PseudoTerminal::PseudoTerminal(int columns, int rows)
{
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&controller, &terminal, nullptr, nullptr, &size) != 0)
        throw std::runtime_error("no pseudo-terminal");
    // A program started on the terminal gets it as its standard streams only.
    fcntl(controller, F_SETFD, FD_CLOEXEC);
    fcntl(terminal, F_SETFD, FD_CLOEXEC);
    // Started last, because the thread uses controller at once.
    reader = std::thread([this] { readAll(); });
}

PseudoTerminal::~PseudoTerminal()
{
    hangUp();
    close(terminal);
}

// The thread is joined before its descriptor is closed, so it cannot poll a closed or reused
// number. A second call does nothing, which lets the destructor follow an explicit hang-up.
void PseudoTerminal::hangUp()
{
    stop = true;
    if (reader.joinable())
        reader.join();
    if (controller >= 0)
        close(controller);
    controller = -1;
}

void PseudoTerminal::readAll()
{
    char buffer[65536];
    while (!stop) {
        if (frozen) {
            std::this_thread::sleep_for(step);
            continue;
        }
        pollfd ready{controller, POLLIN, 0};
        // The 10 ms limit bounds how long a raised flag goes unseen when nothing arrives.
        if (poll(&ready, 1, 10) <= 0 || !(ready.revents & POLLIN))
            continue;
        const ssize_t count = ::read(controller, buffer, sizeof buffer);
        if (count > 0) {
            const std::lock_guard guard(lock);
            received.append(buffer, static_cast<std::size_t>(count));
        }
    }
}

std::string PseudoTerminal::output()
{
    std::size_t seen = 0;
    auto waited = std::chrono::milliseconds(0);
    for (auto quiet = std::chrono::milliseconds(0); quiet < quietTime && waited < longestWait;
         quiet += step, waited += step) {
        std::this_thread::sleep_for(step);
        const std::lock_guard guard(lock);
        if (received.size() != seen) {
            seen = received.size();
            // The loop's step then makes this 5 ms, so nine further silent steps reach quietTime.
            quiet = std::chrono::milliseconds(0);
        }
    }
    const std::lock_guard guard(lock);
    return std::exchange(received, {});
}

bool PseudoTerminal::waitFor(std::string_view text, int waitMs)
{
    // Looks before it sleeps: a waitMs of 0 still gives one look, and 10 gives three.
    for (int waited = 0; waited <= waitMs; waited += static_cast<int>(step.count())) {
        {
            const std::lock_guard guard(lock);
            if (received.find(text) != std::string::npos)
                return true;
        }
        std::this_thread::sleep_for(step);
    }
    return false;
}

void PseudoTerminal::type(std::string_view keys)
{
    if (write(controller, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        throw std::runtime_error("cannot type into the pseudo-terminal");
}

void PseudoTerminal::waitUntilReadable()
{
    pollfd ready{terminal, POLLIN, 0};
    poll(&ready, 1, 1000);
}
