// Calls found by name in a library opened at run time (dlopen), typed by the
// pointer they are stored in; the library's headers give the types only.
#pragma once

#include <dlfcn.h>

template <typename Call>
bool findCall(void* library, const char* name, Call& call)
{
    call = reinterpret_cast<Call>(dlsym(library, name));
    return call != nullptr;
}
