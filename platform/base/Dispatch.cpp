/*
 * Holds the process's single error reporter, a plain pointer that is called only when set.
 */
#include "Dispatch.h"

namespace platform {

namespace {
ExceptionReporter g_reporter = nullptr;
} // namespace

void setExceptionReporter(ExceptionReporter reporter) noexcept { g_reporter = reporter; }

void reportCurrentException() noexcept
{
    if (g_reporter)
        g_reporter();
}

} // namespace platform
