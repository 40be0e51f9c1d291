// What the scene tests share: loading the scenes once, and putting the
// scenes' and the song's state back after a test has driven them.
#pragma once

#include <cstdint>
#include <tuple>

#include "core/frame.h"

// Everything a frame of the show needs, loaded as the program loads it,
// once per test program: the trig tables, all seven scene loaders (the
// mesh from the generated mesh file) and both converters' tables.
void loadShowOnce();

// Puts variables back as they were when it goes out of scope, so a test may
// drive a scene from any state and the next test still finds the state the
// show starts with.
template <typename... T>
class Preserve {
public:
    explicit Preserve(T&... variables) : places(variables...), saved(variables...) {}
    ~Preserve() { places = saved; }
    Preserve(const Preserve&) = delete;
    Preserve& operator=(const Preserve&) = delete;

private:
    std::tuple<T&...> places;
    std::tuple<T...> saved;
};

// The song's position, both pulses and endArmed, as Preserve does.
class PreserveSong {
public:
    PreserveSong();
    ~PreserveSong();
    PreserveSong(const PreserveSong&) = delete;
    PreserveSong& operator=(const PreserveSong&) = delete;

private:
    int order;
    int row;
    float pulseA;
    float pulseB;
    std::int32_t endArmed;
};

void setSong(int order, int row);

// The number of pixels on which two frames differ.
int differingPixels(const FrameBuffer& a, const FrameBuffer& b);
