#pragma once
// The text of the System Info report, from what the system queries and the thread count
// gave: a pure function, so every line can be checked without a form or a message box.

#include "platform/base/Types.h"

#include <cstdint>
#include <optional>
#include <string>

struct SysInfoFacts {
    platform::DWORD platformId = 0;
    platform::DWORD majorVersion = 0;
    platform::DWORD minorVersion = 0;
    platform::DWORD buildNumber = 0;
    platform::DWORD processorType = 0;
    platform::DWORD processors = 0;
    std::uint64_t totalPhysBytes = 0;
    std::uint64_t availPhysBytes = 0;
    // Nothing when there is no statistic: the count is left blank rather than made up.
    std::optional<std::int32_t> threads;
};

// Lines end in CR LF. Version numbers and counts are signed 32-bit, as given; the build is
// its low word; memory is in whole kilobytes; more than one processor puts the count first.
std::string SysInfoReportText(const SysInfoFacts& facts);

// Names of the platform ids and processor types in the report; empty for an unlisted one.
const char* PlatformName(platform::DWORD platformId);
const char* ProcessorName(platform::DWORD processorType);
