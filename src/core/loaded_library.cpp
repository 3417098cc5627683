/*
 * Wraps dlopen and dlsym so that a null result becomes an exception, and callers need not test
 * what they get back.
 */
#include "core/loaded_library.h"

#include <dlfcn.h>

#include <stdexcept>

namespace loaded_library
{

void *open(const char *soname, int flags, const std::string &failure)
{
    void *handle = dlopen(soname, flags);
    if (!handle)
        throw std::runtime_error(failure + ": " + dlerror());
    return handle;
}

void *function(void *handle, const char *name, const std::string &library)
{
    // The handle must come from a successful open.
    void *symbol = dlsym(handle, name);
    if (!symbol)
        throw std::runtime_error(library + " lacks " + name);
    return symbol;
}

} // namespace loaded_library
