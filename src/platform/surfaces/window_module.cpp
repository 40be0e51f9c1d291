// The window module's entry (module_boundary.h).
#include "platform/modules/module_boundary.h"
#include "platform/surfaces/window_presenter.h"

namespace {

Presenter* openWindow(const ProgramLends& lent, bool syncToRefresh, ScaleMode scaleMode)
{
    // Constructing it opens no window yet; setUp starts SDL later.
    return new WindowPresenter(syncToRefresh, scaleMode, lent.quitRequested);
}

}  // namespace

extern "C" QUORVALENTI_MODULE_EXPORT const WindowModule* quorvalentiWindow()
{
    // Static, so the pointer handed out stays valid after the call returns.
    static const WindowModule table = {moduleVersion, openWindow};
    return &table;
}
