#include "scenes/tunnel_scene.h"

#include "image/builtin_images.h"
#include "image/pcx.h"
#include "scenes/polar_tunnel.h"

float tunnelTime = 0.0f;
float tunnelFlash = 255.0f;
bool tunnelFlashFired = false;

namespace {

// Four centres: the first and third add 255 less their terms, the second
// and fourth their terms moved by the clock. 162.97946 is 512 / 3.1415 as a
// float, not 512 / pi, as the tunnel has always turned.
constexpr TunnelRecipe recipe{
    .timeStep = 5.0f,
    .centresUpTo16 = 4,
    .centresAbove16 = 4,
    .firstAngleStart = -226,
    .cosineX = true,
    .ampX = 45,
    .ampXStep = 15,
    .ampY = 30,
    .ampYStep = 10,
    .angleScale = 162.97946f,
    .oddAdds = TunnelAdds::inverse,
    .evenAdds = TunnelAdds::clocked,
    .spotSize = 8,
    .spotRadius = 4.0,
    .spotScale = 80.0,
    .spotLeft = 36,
    .spotTop = 21,
    .overlays = true,
    .flashOrder = 7,
    .flashLevel = 128.0f,
};

TunnelTables tables;

}  // namespace

void loadTunnelScene()
{
    buildTunnelTables(recipe, tables);
    tables.texture = decodePcxIndices(tunnelTexturePcx);
    tables.addSprite = decodePcx(tunnelAddSpritePcx);
    tables.subSprite = decodePcx(tunnelSubSpritePcx);
}

void tunnelScene(FrameBuffer& frame, DepthBuffer&, float ticks)
{
    drawTunnel(recipe, tables, {tunnelTime, tunnelFlash, tunnelFlashFired}, frame, ticks);
}
