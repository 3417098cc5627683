/*
 * Opens the CUPS client library at run time and fills a table of function pointers that all
 * callers share.
 */
#include "services/files/cups_library.h"

#include "core/loaded_library.h"

#include <dlfcn.h>

namespace
{

CupsLibrary load()
{
    void *handle = loaded_library::open("libcups.so.2", RTLD_NOW | RTLD_LOCAL,
                                        "Could not load the printing system's library");
    const auto bind = [handle](auto &slot, const char *name) {
        loaded_library::bind(handle, slot, name, "The printing system's library");
    };
    CupsLibrary lib{};
    bind(lib.createJob, "cupsCreateJob");
    bind(lib.startDocument, "cupsStartDocument");
    bind(lib.writeRequestData, "cupsWriteRequestData");
    bind(lib.finishDocument, "cupsFinishDocument");
    bind(lib.cancelJob2, "cupsCancelJob2");
    return lib; // the handle stays open for the life of the program
}

} // namespace

const CupsLibrary &cups_library()
{
    // Initialised once, even when threads arrive together. If load throws, nothing is stored and
    // the next call tries again.
    static const CupsLibrary lib = load();
    return lib;
}
