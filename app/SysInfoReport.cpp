/*
 * Assembles the report as one string from facts the caller has already gathered, so nothing here
 * queries the system. Two lookups turn ids into names, and two helpers bring byte counts and
 * DWORDs into signed 32-bit form before they are printed.
 */
#include "SysInfoReport.h"

#include "platform/api/SystemInfo.h"

#include <limits>

using namespace platform;

namespace {

// Kilobytes of a byte count as the report's signed 32-bit number; beyond 2 TB it stays at
// the largest such number instead of turning negative.
std::int32_t kilobytes(std::uint64_t bytes)
{
    // Division drops the remainder: 1023 bytes give 0 and 1535 give 1.
    const std::uint64_t kb = bytes / 1024;
    return kb > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(kb);
}

// The cast keeps the bits, so 4294967295 prints as -1.
std::string signed32(DWORD value) { return std::to_string(static_cast<std::int32_t>(value)); }

} // namespace

const char* PlatformName(DWORD platformId)
{
    switch (platformId) {
    case VER_PLATFORM_WIN32s: return "Windows 3.1";
    case VER_PLATFORM_WIN32_WINDOWS: return "Windows 95";
    case VER_PLATFORM_WIN32_NT: return "Windows NT";
    case VER_PLATFORM_LINUX: return "Linux";
    default: return "";
    }
}

const char* ProcessorName(DWORD processorType)
{
    switch (processorType) {
    case PROCESSOR_INTEL_386: return "80386";
    case PROCESSOR_INTEL_486: return "80486";
    case PROCESSOR_INTEL_PENTIUM: return "Pentium";
    case PROCESSOR_MIPS_R4000: return "MIPS R4000";
    case PROCESSOR_ALPHA_21064: return "ALPHA 21064";
    case PROCESSOR_AMD_X8664: return "x86-64";
    case PROCESSOR_ARM64: return "ARM64";
    default: return "";
    }
}

std::string SysInfoReportText(const SysInfoFacts& facts)
{
    std::string processor = ProcessorName(facts.processorType);
    const auto processors = static_cast<std::int32_t>(facts.processors);
    // Zero or one processor shows the name alone; 4 of x86-64 give "4 x86-64".
    if (processors > 1)
        processor = std::to_string(processors) + " " + processor;

    std::string text = PlatformName(facts.platformId);
    // The mask drops the build's high word: 0x04000457 prints as 1111.
    text += "\r\nRelease " + signed32(facts.majorVersion) + "." + signed32(facts.minorVersion) +
            "   Build " + signed32(facts.buildNumber & 0xFFFF) + "\r\n";
    text += "\r\nProcessor:  " + processor + "\r\n";
    text += "Physical Memory:  " + std::to_string(kilobytes(facts.totalPhysBytes)) + " Kb\r\n";
    text += "Available Memory:  " + std::to_string(kilobytes(facts.availPhysBytes)) + " Kb\r\n";
    // Tests presence, not value, so a count of 0 is printed. No CR LF follows this last line.
    text += "\r\nThreads:  " + (facts.threads ? std::to_string(*facts.threads) : std::string());
    return text;
}
