#pragma once

// No exception may leave a slot into Qt's event loop. Every action connected to a signal is
// wrapped: an escaping error is printed with its context to stderr, the action is abandoned and
// the program goes on.

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

// Prints "{context}: {type}: {message}" for the exception currently being handled.
void report_escaped_error(const char *context, const std::exception *e);

// The demangled type name of an exception ("std::runtime_error").
std::string exception_type_name(const std::exception &e);

template <class F>
auto guarded(const char *context, F &&action)
{
    return [context, action = std::forward<F>(action)](auto &&...args) mutable {
        try {
            if constexpr (std::is_invocable_v<F &, decltype(args)...>)
                action(std::forward<decltype(args)>(args)...);
            else
                action();
        } catch (const std::exception &e) {
            report_escaped_error(context, &e);
        } catch (...) {
            report_escaped_error(context, nullptr);
        }
    };
}
