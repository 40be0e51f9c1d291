#include "scene_fixtures.h"

#include "scenes/logo_overlay.h"
#include "scenes/opening_scene.h"
#include "scenes/timeline.h"
#include "scenes/tunnel_scene.h"
#include "scenes/tunnel_scene2.h"
#include "shell/music.h"
#include "shell/trig_tables.h"

void loadScenesOnce()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    buildTrigTables();
    loadTunnelScene();
    loadLogoOverlay();
    loadOpeningScene();
    loadTunnelScene2();
}

PreserveSong::PreserveSong()
    : order(songOrder), row(songRow), pulseA(::pulseA), pulseB(::pulseB), endArmed(::endArmed)
{
}

PreserveSong::~PreserveSong()
{
    songOrder = order;
    songRow = row;
    ::pulseA = pulseA;
    ::pulseB = pulseB;
    ::endArmed = endArmed;
}

void setSong(int order, int row)
{
    songOrder = order;
    songRow = row;
}

int differingPixels(const FrameBuffer& a, const FrameBuffer& b)
{
    int count = 0;
    for (int i = 0; i < framePixels; ++i)
        count += a[i] != b[i];
    return count;
}
