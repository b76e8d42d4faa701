#include "Dispatch.h"

namespace platform {

namespace {
ExceptionReporter g_reporter = nullptr;
AfterHandler g_after = nullptr;
} // namespace

void setExceptionReporter(ExceptionReporter reporter) noexcept { g_reporter = reporter; }

void setAfterHandler(AfterHandler after) noexcept { g_after = after; }

void runAfterHandler() noexcept
{
    if (g_after)
        g_after();
}

void reportCurrentException() noexcept
{
    if (g_reporter)
        g_reporter();
}

} // namespace platform
