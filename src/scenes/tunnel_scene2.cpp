#include "scenes/tunnel_scene2.h"

#include "image/builtin_images.h"
#include "image/pcx.h"
#include "scenes/polar_tunnel.h"

float tunnel2Time = 0.0f;
float tunnel2Flash = 255.0f;
bool tunnel2FlashFired = false;

namespace {

// The first centre adds its terms, the second 255 less them. The second
// joins only after order 16; the timeline runs this scene from order 18,
// so in the show there are always two. 81.48973 is 256 / 3.1415 as a
// float, not 256 / pi, as the tunnel has always turned.
constexpr TunnelRecipe recipe{
    .timeStep = 3.0f,
    .centresUpTo16 = 1,
    .centresAbove16 = 2,
    .firstAngleStart = 399,
    .cosineX = false,
    .ampX = 33,
    .ampXStep = 11,
    .ampY = 45,
    .ampYStep = 15,
    .angleScale = 81.48973f,
    .oddAdds = TunnelAdds::plain,
    .evenAdds = TunnelAdds::inverse,
    .spotSize = 32,
    .spotRadius = 16.0,
    .spotScale = 35.0,
    .spotLeft = 24,
    .spotTop = 9,
    .overlays = false,
    .flashOrder = 20,
    .flashLevel = 255.0f,
};

TunnelTables tables;

}  // namespace

void loadTunnelScene2()
{
    tables.texture = decodePcxIndices(tunnel2TexturePcx);
    buildTunnelTables(recipe, tables);
}

void tunnelScene2(FrameBuffer& frame, DepthBuffer&, float ticks)
{
    drawTunnel(recipe, tables, {tunnel2Time, tunnel2Flash, tunnel2FlashFired}, frame, ticks);
}
