/*
 * Reports exceptions on stderr under their readable type names.
 */
#include "ui/action.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>

std::string exception_type_name(const std::exception &e)
{
    std::string name;
    int status = 0;
    // typeid on the reference yields the thrown object's dynamic type, not std::exception.
    char *demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    name = (status == 0 && demangled) ? demangled : typeid(e).name();
    // The demangled buffer comes from malloc, hence free; name already holds a copy, and null is
    // allowed.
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
