// The sound card in a browser: Web Audio. A script processor node asks for
// one block at a time on the page's own thread, between frames; the song is
// rendered into the program's memory and the page copies it to the node's
// two channels. The AudioContext is made while the user's click is being
// answered, for browsers hold sound until a gesture.
#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <array>

#include "platform/sound/audio_output.h"

namespace {

AudioRenderFn renderBlock = nullptr;
bool running = false;
std::array<float, 2 * audioBlockFrames> blockSamples;

// Makes the context and its node, paused; 0 when the browser has no Web
// Audio. `queued` is what the node holds back after a block is handed over:
// the block playing meanwhile, and the output's own latency.
EM_JS(int, openWebAudio, (float* samples, int frames, int rate), {
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass)
        return 0;
    const context = new AudioContextClass({sampleRate : rate, latencyHint : 'interactive'});
    const node = context.createScriptProcessor(frames, 0, 2);
    const block = HEAPF32.subarray(samples >> 2, (samples >> 2) + 2 * frames);
    node.onaudioprocess = (event) => {
        const left = event.outputBuffer.getChannelData(0);
        const right = event.outputBuffer.getChannelData(1);
        const latency = (context.baseLatency || 0) + (context.outputLatency || 0);
        if (!Module._renderWebAudio(frames, frames + Math.round(latency * rate))) {
            left.fill(0);
            right.fill(0);
            return;
        }
        for (let i = 0; i < frames; ++i) {
            left[i] = block[2 * i];
            right[i] = block[2 * i + 1];
        }
    };
    Module.audio = {context : context, node : node};
    return 1;
});

EM_JS(void, startWebAudio, (), {
    Module.audio.node.connect(Module.audio.context.destination);
    Module.audio.context.resume();
});

EM_JS(void, closeWebAudio, (), {
    if (!Module.audio)
        return;
    Module.audio.node.onaudioprocess = null;
    Module.audio.node.disconnect();
    Module.audio.context.close();
    Module.audio = null;
});

bool openWeb(AudioRenderFn render, std::string& reason)
{
    if (!openWebAudio(blockSamples.data(), audioBlockFrames, audioSampleRate)) {
        reason = "this browser has no Web Audio";
        return false;
    }
    renderBlock = render;
    running = false;
    return true;
}

void startWeb()
{
    running = true;
    startWebAudio();
}

// The node's callbacks run on this same thread, never during this call.
void stopWeb()
{
    running = false;
}

void closeWeb()
{
    closeWebAudio();
    renderBlock = nullptr;
}

}  // namespace

// The node's request for the next block: false when the song is not
// playing, and the node plays silence.
extern "C" EMSCRIPTEN_KEEPALIVE int renderWebAudio(int frames, int queuedFrames)
{
    if (!running || renderBlock == nullptr)
        return 0;
    renderBlock({blockSamples.data(), frames, AudioClock::now(), queuedFrames});
    return 1;
}

const AudioOutput cardAudioOutput = {openWeb, startWeb, stopWeb, closeWeb, nullptr};
