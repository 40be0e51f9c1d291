// A pseudo-terminal for the tests: the show writes to its terminal end, a
// thread reads everything from the other end at once (as a terminal emulator
// would, so no write ever blocks), and the test types keys into it.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class PseudoTerminal {
public:
    PseudoTerminal(int columns, int rows);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // What arrived since the last call, once nothing more has come for a
    // little while (or after two seconds of steady output).
    std::string output();
    // True once `text` has arrived (it stays for output()); false after `waitMs`.
    bool waitFor(std::string_view text, int waitMs);
    void type(std::string_view keys);
    // Waits until the program's side has something to read: typed keys pass
    // through the kernel on their own time.
    void waitUntilReadable();
    // The emulator stops reading (a frozen terminal): what the program
    // writes piles up until the kernel takes no more, and it waits.
    void freeze() { frozen = true; }
    void thaw() { frozen = false; }
    // The emulator goes away: its side is closed, and the program's side is
    // hung up.
    void hangUp();

    int controller = -1;  // the emulator's side
    int terminal = -1;    // the program's side

private:
    void readAll();

    std::mutex lock;
    std::string received;
    std::atomic<bool> stop{false};
    std::atomic<bool> frozen{false};
    std::thread reader;
};
