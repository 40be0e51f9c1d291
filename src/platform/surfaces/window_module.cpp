// What the window module shows the program (see modules.h).
#include "platform/surfaces/window_presenter.h"

extern "C" __attribute__((visibility("default"))) Presenter* quorvalentiWindow(bool syncToRefresh)
{
    return new WindowPresenter(syncToRefresh);
}
