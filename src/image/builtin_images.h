// The show's sixteen pictures, built into the program as whole PCX files.
// They are made at build time by the painters in tools/pictures/;
// decode them with decodePcx(picture.data(), picture.size()).
// openingTexturePcx serves both the opening scene and the finale's first
// texture.
#pragma once

#include <cstdint>
#include <span>

using PcxBytes = std::span<const std::uint8_t>;

extern const PcxBytes barTexturePcx;        // 1280 x 256
extern const PcxBytes barBackdropPcx;       // 80 x 50
extern const PcxBytes tunnelTexturePcx;     // 256 x 256
extern const PcxBytes tunnelAddSpritePcx;   // 80 x 50
extern const PcxBytes tunnelSubSpritePcx;   // 80 x 50
extern const PcxBytes logoImagePcx;         // 80 x 101
extern const PcxBytes openingSubSpritePcx;  // 80 x 50
extern const PcxBytes openingTexturePcx;    // 256 x 256
extern const PcxBytes openingAddSpritePcx;  // 80 x 50
extern const PcxBytes meshTexturePcx;       // 256 x 256
extern const PcxBytes finaleTextureBPcx;    // 256 x 256
extern const PcxBytes finaleAddSpritePcx;   // 78 x 84
extern const PcxBytes finaleSubSpritePcx;   // 78 x 84
extern const PcxBytes finaleLateAddPcx;     // 80 x 50
extern const PcxBytes finaleLateSubPcx;     // 80 x 50
extern const PcxBytes tunnel2TexturePcx;    // 256 x 256
