#include "platform/terminal/key_decoder.h"

namespace {
constexpr std::uint8_t esc = 27;
}

bool KeyDecoder::feed(std::span<const std::uint8_t> bytes)
{
    bool escape = false;
    for (const std::uint8_t byte : bytes) {
        switch (state) {
        case State::ground:
            // Everything but ESC is a key of no interest, UTF-8 included.
            if (byte == esc)
                state = State::escape;
            break;
        case State::escape:
            if (byte == '[')
                state = State::csi;
            else if (byte == 'O')
                state = State::ss3;
            else if (byte == esc)
                escape = true;  // pressed twice: the first one stood alone
            else
                state = State::ground;  // Alt with a key
            break;
        case State::csi:
            // Parameters and intermediates run on; a final byte ends it.
            if (byte == esc)
                state = State::escape;
            else if (byte < 0x20 || byte > 0x3f)
                state = State::ground;
            break;
        case State::ss3:
            state = byte == esc ? State::escape : State::ground;
            break;
        }
    }
    return escape;
}

bool KeyDecoder::timeOut()
{
    const bool escape = state == State::escape;
    state = State::ground;
    return escape;
}
