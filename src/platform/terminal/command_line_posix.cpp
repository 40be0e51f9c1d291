/*
 * Wraps argv in a span of argc words without copying.
 */
#include "platform/terminal/command_line.h"

#include <cstddef>

std::span<const char* const> commandLine(int argc, char** argv)
{
    return {argv, static_cast<std::size_t>(argc)};
}
