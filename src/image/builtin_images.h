// The show's built-in pictures, built into the program as whole PCX files:
// <name>Pcx for every picture of builtin_image_list.h. They are made at
// build time by the painters in tools/pictures/; decode them with
// decodePcx(picture.data(), picture.size()). openingTexturePcx serves both
// the opening scene and the finale's first texture.
#pragma once

#include <cstdint>
#include <span>

using PcxBytes = std::span<const std::uint8_t>;

#define BUILTIN_IMAGE(name, width, height) extern const PcxBytes name##Pcx;  // width x height
#include "image/builtin_image_list.h"
#undef BUILTIN_IMAGE
