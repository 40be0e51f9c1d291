// The show's pictures, one source file each: tools/pictures/<name>.cpp
// defines paint<Name>, which fills an IndexedPicture. At build time every
// picture is painted, written as build/pictures/<name>.pcx and compiled
// into the program, so changing a picture means changing its source file
// and nothing else. A painter must be deterministic: the same source gives
// the same file, byte for byte, on every machine (tools/art/exact_math.h
// has trigonometry that guarantees it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// A painter receives the picture at its listed size with every pixel 0 and
// every palette entry black, and sets pixels and palette as it likes. In
// the sprites, any index whose colour is pure black (0, 0, 0) is
// transparent, so index 0 left black is the natural background.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height palette indices, row-major, row 0 on top
    std::array<Rgb, 256> palette{};    // components 0-255

    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

using Painter = void (*)(IndexedPicture& picture);

void paintBarTexture(IndexedPicture& picture);
void paintBarBackdrop(IndexedPicture& picture);
void paintTunnelTexture(IndexedPicture& picture);
void paintTunnelAddSprite(IndexedPicture& picture);
void paintTunnelSubSprite(IndexedPicture& picture);
void paintLogoImage(IndexedPicture& picture);
void paintOpeningSubSprite(IndexedPicture& picture);
void paintOpeningTexture(IndexedPicture& picture);
void paintOpeningAddSprite(IndexedPicture& picture);
void paintMeshTexture(IndexedPicture& picture);
void paintFinaleTextureB(IndexedPicture& picture);
void paintFinaleAddSprite(IndexedPicture& picture);
void paintFinaleSubSprite(IndexedPicture& picture);
void paintFinaleLateAdd(IndexedPicture& picture);
void paintFinaleLateSub(IndexedPicture& picture);
void paintTunnel2Texture(IndexedPicture& picture);

struct PictureSource {
    const char* name;  // also the file names: <name>.cpp, <name>.pcx
    int width;
    int height;
    Painter paint;
};

// In the order the scenes' loaders decode them. openingTexture is also the
// finale's first texture.
inline constexpr std::array<PictureSource, 16> pictureSources{{
    {"barTexture", 1280, 256, paintBarTexture},
    {"barBackdrop", 80, 50, paintBarBackdrop},
    {"tunnelTexture", 256, 256, paintTunnelTexture},
    {"tunnelAddSprite", 80, 50, paintTunnelAddSprite},
    {"tunnelSubSprite", 80, 50, paintTunnelSubSprite},
    {"logoImage", 80, 101, paintLogoImage},
    {"openingSubSprite", 80, 50, paintOpeningSubSprite},
    {"openingTexture", 256, 256, paintOpeningTexture},
    {"openingAddSprite", 80, 50, paintOpeningAddSprite},
    {"meshTexture", 256, 256, paintMeshTexture},
    {"finaleTextureB", 256, 256, paintFinaleTextureB},
    {"finaleAddSprite", 78, 84, paintFinaleAddSprite},
    {"finaleSubSprite", 78, 84, paintFinaleSubSprite},
    {"finaleLateAdd", 80, 50, paintFinaleLateAdd},
    {"finaleLateSub", 80, 50, paintFinaleLateSub},
    {"tunnel2Texture", 256, 256, paintTunnel2Texture},
}};
