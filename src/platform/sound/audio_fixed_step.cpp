// The fixed-step output: no device, no thread, no real time. Each advance
// renders exactly one step's worth of audio, and the listener hears it at
// once, so the song clock moves by the same amount on every run, to the
// sample. What tests, benchmarks, screenshots and recordings run on.
#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/sound/audio_output.h"

namespace {

AudioRenderFn renderBlock = nullptr;
int stepsPerSecond = 60;
std::int64_t steps = 0;
std::int64_t renderedFrames = 0;
std::array<float, 2 * audioBlockFrames> blockSamples;
AudioListener listener = nullptr;
void* listenerContext = nullptr;

bool openFixedStep(AudioRenderFn render, std::string&)
{
    renderBlock = render;
    steps = 0;
    renderedFrames = 0;
    return true;
}

void startFixedStep() {}
void stopFixedStep() {}

void closeFixedStep()
{
    renderBlock = nullptr;
}

void advanceFixedStep()
{
    ++steps;
    const std::int64_t due = steps * audioSampleRate / stepsPerSecond;
    while (renderedFrames < due) {
        const auto frames = static_cast<int>(std::min<std::int64_t>(due - renderedFrames, audioBlockFrames));
        renderBlock({blockSamples.data(), frames, AudioClock::now(), -frames});
        if (listener)
            listener(listenerContext, blockSamples.data(), frames);
        renderedFrames += frames;
    }
}

}  // namespace

void setFixedStepRate(int rate)
{
    stepsPerSecond = rate;
}

void setFixedStepListener(AudioListener listenTo, void* context)
{
    listener = listenTo;
    listenerContext = context;
}

const AudioOutput fixedStepAudioOutput = {openFixedStep, startFixedStep, stopFixedStep, closeFixedStep,
                                          advanceFixedStep};
