#include "platform/surfaces/web_page.h"

#include <emscripten/emscripten.h>

#include <string>

// The page defines the functions behind these (index.html), so the program
// needs to know nothing of its elements.
EM_JS(void, callPage, (const char* what, const char* text), {
    Module.page[UTF8ToString(what)](UTF8ToString(text));
});

void pageLoadingDot()
{
    callPage("loadingDot", "");
}

void pageReady()
{
    callPage("ready", "");
}

void pageEnded(const char* problem)
{
    callPage("ended", problem);
}

void pageStopped(long frame)
{
    callPage("stopped", std::to_string(frame).c_str());
}
