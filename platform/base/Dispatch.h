#pragma once
// Every event handler runs through dispatch(): an error that escapes it goes to the
// application's error report and the program goes on. Nothing crosses the Qt event loop.

#include <utility>

namespace platform {

// Hands the error currently being handled to the installed reporter (called from a catch
// block). With none installed, the error is dropped.
void reportCurrentException() noexcept;

// The forms library installs the application's error report here.
using ExceptionReporter = void (*)() noexcept;
void setExceptionReporter(ExceptionReporter reporter) noexcept;

// Work a handler leaves for its end (drawing gathered while it ran, sent at once), run
// after every handler. The forms library installs it.
using AfterHandler = void (*)() noexcept;
void setAfterHandler(AfterHandler after) noexcept;
void runAfterHandler() noexcept;

template <class Handler> void dispatch(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        reportCurrentException();
    }
    runAfterHandler();
}

} // namespace platform
