// The second tunnel's walls: molten rock. Slabs of dark crust drift on a
// glowing flow; where crust thins the heat shows through in orange, and
// the cracks between slabs burn yellow to white. Built from noise that
// repeats every 256 pixels, so the walls close without a seam.
#include <cmath>

#include "pictures/drawing.h"
#include "pictures/picture.h"

void paint::tunnel2Texture(IndexedPicture& picture)
{
    using namespace art;
    const Ramp crust = setRamp(picture, 1, 64, {{10, 0, 10}, {60, 8, 20}, {130, 30, 20}});
    const Ramp heat = setRamp(picture, 65, 96, {{150, 20, 0}, {240, 90, 0}, {255, 200, 40}, {255, 255, 230}});

    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // The flow: a slowly varying field, warped by a second one so
            // the slabs come out rounded and stretched along the tunnel.
            const double warp = tilingFractal(x / 32.0, y / 32.0, 8, 3, 11) - 0.5;
            const double fx = x / 32.0 + warp * 1.5;
            const double fy = y / 32.0 + warp * 0.8;
            const double flow = tilingFractal(fx, fy, 8, 4, 23);
            // Cracks: where the flow crosses its middle value.
            const double crack = std::fabs(flow - 0.5);
            if (crack < 0.035) {
                picture.at(x, y) = heat.at(1 - crack / 0.035 * 0.6);
                continue;
            }
            const double grain = tilingFractal(x / 16.0, y / 16.0, 16, 3, 41);
            if (flow > 0.5) {
                // Crust, hottest near its cracks and where it is thin.
                const double edge = smoothstep(0.16, 0.035, crack);
                picture.at(x, y) = crust.at(0.15 + 0.45 * grain + 0.5 * edge);
            } else {
                picture.at(x, y) = heat.at(0.1 + 0.5 * grain + 0.35 * smoothstep(0.2, 0.035, crack));
            }
        }
    }
}
