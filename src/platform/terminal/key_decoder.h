// Telling the Escape key from the escape sequences that arrow, function and
// Alt-modified keys send: all of them start with the byte ESC (27). An ESC is
// the Escape key only when nothing of a sequence follows it in time.
#pragma once

#include <cstdint>
#include <span>

class KeyDecoder {
public:
    // Takes the next bytes read from the terminal. True when they settle an
    // Escape: an ESC followed at once by another ESC stood alone.
    bool feed(std::span<const std::uint8_t> bytes);

    // True while the bytes so far end inside a possible escape sequence, so
    // the caller should give the rest a moment to arrive.
    bool waiting() const { return state != State::ground; }

    // Nothing more arrived in time. True when what was pending was a lone ESC;
    // an unfinished sequence is dropped.
    bool timeOut();

private:
    enum class State { ground, escape, csi, ss3 };
    State state = State::ground;
};
