#include "services/files/cups_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace
{

template <class Fn> void bind(void *handle, Fn &slot, const char *name)
{
    void *symbol = dlsym(handle, name);
    if (!symbol)
        throw std::runtime_error(std::string("The printing system's library lacks ") + name + ".");
    slot = reinterpret_cast<Fn>(symbol);
}

CupsLibrary load()
{
    void *handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        throw std::runtime_error(std::string("Could not load the printing system's library: ") +
                                 dlerror());
    CupsLibrary lib{};
    bind(handle, lib.createJob, "cupsCreateJob");
    bind(handle, lib.startDocument, "cupsStartDocument");
    bind(handle, lib.writeRequestData, "cupsWriteRequestData");
    bind(handle, lib.finishDocument, "cupsFinishDocument");
    bind(handle, lib.cancelJob2, "cupsCancelJob2");
    return lib; // the handle stays open for the life of the program
}

} // namespace

const CupsLibrary &cups_library()
{
    static const CupsLibrary lib = load();
    return lib;
}
