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

// Called as an action begins, and as a dialog or message box is about to wait for the user. A
// database session still open at that point was kept across a wait for the user (an action runs
// only from the event loop, and a dialog's loop is the only way into another action while one
// is running): a programming error, printed to stderr and handed to the installed handler.
void check_no_session_open(const char *context);

// Replaces what a programming error found by check_no_session_open does beyond printing it
// (nothing more by default; the tests make it fail the running test). nullptr restores that.
// Returns the handler it replaced.
using OpenSessionHandler = void (*)(const char *context);
OpenSessionHandler set_open_session_handler(OpenSessionHandler handler);

template <class F>
auto guarded(const char *context, F &&action)
{
    return [context, action = std::forward<F>(action)](auto &&...args) mutable {
        try {
            check_no_session_open(context);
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
