#pragma once

// A C library opened at run time (dlopen) for the actions that need it, and its functions found
// by name: a library linked into the program is loaded at every start, with every library it
// pulls in, before the first window can show.

#include <string>

namespace loaded_library
{

// Opens the library; throws std::runtime_error ("<failure>: <the loader's reason>") when it
// cannot be loaded. The handle stays open for the life of the program.
void *open(const char *soname, int flags, const std::string &failure);

// The function `name` of an opened library; throws std::runtime_error ("<library> lacks
// <name>") when it has none.
void *function(void *handle, const char *name, const std::string &library);

template <class Fn> void bind(void *handle, Fn &slot, const char *name, const std::string &library)
{
    slot = reinterpret_cast<Fn>(function(handle, name, library));
}

} // namespace loaded_library
