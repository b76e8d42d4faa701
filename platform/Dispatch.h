#pragma once
// Every event handler runs through dispatch(): an error that escapes it goes to the
// application's error report and the program goes on. Nothing crosses the Qt event loop.

#include <utility>

namespace platform {

// Reports the error currently being handled (called from a catch block).
void reportCurrentException() noexcept;

template <class Handler> void dispatch(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        reportCurrentException();
    }
}

} // namespace platform
