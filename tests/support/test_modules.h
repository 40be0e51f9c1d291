// Small modules for the music tests, written with our own IT writer.
#pragma once

#include <cstdint>
#include <vector>

#include "itwriter/it_writer.h"

// Speed 1 at tempo 255: a row lasts one tick, 2.5/255 s (432 frames).
constexpr int quickRowFrames = 432;

// `instruments` instruments, each playing the same short looped tone, at
// speed 1 and tempo 255; no patterns or orders yet.
itw::Module quickModule(int instruments, int channels);

std::vector<std::uint8_t> bytesOf(const itw::Module& module);
