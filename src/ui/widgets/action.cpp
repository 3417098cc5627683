/*
 * Holds the error reporting that guarded() relies on: printing what escaped an action, and
 * checking that no database session is open as one begins. Both write to stderr and flush at once.
 */
#include "ui/widgets/action.h"

#include "core/database/session.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>
#include <utility>

std::string exception_type_name(const std::exception &e)
{
    std::string name;
    int status = 0;
    char *demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    // On failure the raw type name is used; the demangled buffer comes from malloc, hence the
    // free, which accepts null.
    name = (status == 0 && demangled) ? demangled : typeid(e).name();
    std::free(demangled);
    return name;
}

void report_escaped_error(const char *context, const std::exception *e)
{
    if (e)
        std::fprintf(stderr, "Error in %s: %s: %s\n", context, exception_type_name(*e).c_str(), e->what());
    else
        std::fprintf(stderr, "Error in %s: unknown exception\n", context);
    std::fflush(stderr);
}

namespace {
OpenSessionHandler &open_session_handler()
{
    static OpenSessionHandler handler = nullptr;
    return handler;
}
} // namespace

OpenSessionHandler set_open_session_handler(OpenSessionHandler handler)
{
    // Handing back the previous handler lets a caller restore it afterwards.
    return std::exchange(open_session_handler(), handler);
}

void check_no_session_open(const char *context)
{
    const int open = open_session_count();
    if (open == 0)
        return;
    std::fprintf(stderr,
                 "Programming error: %s began while %d database session(s) were open; no session "
                 "may stay open while the program waits for the user\n",
                 context, open);
    std::fflush(stderr);
    // Runs after the flush, so the message is out even if the handler throws or ends the program.
    if (const OpenSessionHandler handler = open_session_handler())
        handler(context);
}
