// Modules as a faulty build leaves them: with QUORVALENTI_WITHOUT_ENTRY, no
// entry at all; otherwise both entries, needing a name nothing defines, so
// that loading it with every name bound fails.
#include "platform/modules/module_boundary.h"

#ifdef QUORVALENTI_WITHOUT_ENTRY

extern "C" QUORVALENTI_MODULE_EXPORT int quorvalentiSomethingElse()
{
    return 0;
}

#else

extern "C" const WindowModule* quorvalentiNothingDefinesThis();

extern "C" QUORVALENTI_MODULE_EXPORT const WindowModule* quorvalentiWindow()
{
    return quorvalentiNothingDefinesThis();
}

extern "C" QUORVALENTI_MODULE_EXPORT const VideoModule* quorvalentiVideo()
{
    return reinterpret_cast<const VideoModule*>(quorvalentiNothingDefinesThis());
}

#endif
