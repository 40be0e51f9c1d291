/*
 * Builds a module around one looped square wave and serialises modules to IT file bytes.
 */
#include "test_modules.h"

itw::Module quickModule(int instruments, int channels)
{
    itw::Module m;
    m.name = "test";
    m.channels = channels;
    m.initialSpeed = 1;
    m.initialTempo = 255;
    // One 32-sample loop is one wave cycle, so at C-5 it sounds at 523 Hz.
    itw::Sample tone{.name = "tone", .c5Speed = 32 * 523, .loop = itw::SampleLoop{0, 32}};
    for (int i = 0; i < 32; ++i)
        tone.pcm.push_back(static_cast<std::int16_t>(i < 16 ? 12000 : -12000));
    m.samples.push_back(tone);
    for (int i = 0; i < instruments; ++i)
        m.instruments.push_back({.name = "tone", .sample = 1});
    return m;
}

std::vector<std::uint8_t> bytesOf(const itw::Module& module)
{
    return itw::writeIt(module);
}
