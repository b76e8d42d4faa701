// The System Info report's text from the facts the system queries give, line for line.

#include "app/SysInfoReport.h"
#include "platform/api/SystemInfo.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// The example machine: Windows 95 4.0 build 950, one Pentium, 32 MB, 97 threads.
SysInfoFacts exampleMachine()
{
    SysInfoFacts f;
    f.platformId = VER_PLATFORM_WIN32_WINDOWS;
    f.majorVersion = 4;
    f.minorVersion = 0;
    f.buildNumber = 950;
    f.processorType = PROCESSOR_INTEL_PENTIUM;
    f.processors = 1;
    // 33554432 / 1024 gives the 32768 Kb of the expected text, and the available 1048576 bytes
    // give 1024 Kb.
    f.totalPhysBytes = 33554432;
    f.availPhysBytes = 1048576;
    f.threads = 97;
    return f;
}

TEST(SysInfoReportText, ExactTextOfEachCase)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. Each one alters
        // only the facts its case is about.
        void (*change)(SysInfoFacts&);
        const char* text;
    };
    const Case cases[] = {
        {"the example machine", [](SysInfoFacts&) {},
         "Windows 95\r\nRelease 4.0   Build 950\r\n\r\nProcessor:  Pentium\r\n"
         "Physical Memory:  32768 Kb\r\nAvailable Memory:  1024 Kb\r\n\r\nThreads:  97"},
        {"a Linux machine with 24 cores",
         [](SysInfoFacts& f) {
             f.platformId = VER_PLATFORM_LINUX;
             f.majorVersion = 6;
             f.minorVersion = 1;
             f.buildNumber = 0x04000000u | 158u; // only the low word counts
             f.processorType = PROCESSOR_AMD_X8664;
             // A count above one is printed before the processor's name; a single processor shows
             // the name alone.
             f.processors = 24;
             f.totalPhysBytes = 16ull << 30;
             f.availPhysBytes = 1023; // under a kilobyte rounds down to 0
             f.threads = 1234;
         },
         "Linux\r\nRelease 6.1   Build 158\r\n\r\nProcessor:  24 x86-64\r\n"
         "Physical Memory:  16777216 Kb\r\nAvailable Memory:  0 Kb\r\n\r\nThreads:  1234"},
        {"no thread statistic, unlisted platform and processor",
         [](SysInfoFacts& f) {
             // An unknown platform leaves its line empty but keeps the line break. An unknown
             // processor leaves the count and the space after it, "4 ".
             f.platformId = 3;
             f.processorType = 9;
             f.processors = 4;
             // Without a thread count the label and its two spaces stay, with nothing after them.
             f.threads.reset();
         },
         "\r\nRelease 4.0   Build 950\r\n\r\nProcessor:  4 \r\n"
         "Physical Memory:  32768 Kb\r\nAvailable Memory:  1024 Kb\r\n\r\nThreads:  "},
        {"numbers at the ends of their range",
         [](SysInfoFacts& f) {
             // Version numbers are printed as signed 32-bit values: 0x80000000 becomes -2147483648
             // and 0xFFFFFFFF becomes -1. The build keeps its low word, 65535.
             f.majorVersion = 0x80000000u;
             f.minorVersion = 0xFFFFFFFFu;
             f.buildNumber = 0xFFFFFFFFu;
             // Zero processors reads like one: no count is printed.
             f.processors = 0;
             f.totalPhysBytes = ~0ull; // beyond 2 TB stays at the largest 32-bit number
             f.availPhysBytes = 0;
             f.threads = -5;
         },
         "Windows 95\r\nRelease -2147483648.-1   Build 65535\r\n\r\nProcessor:  Pentium\r\n"
         "Physical Memory:  2147483647 Kb\r\nAvailable Memory:  0 Kb\r\n\r\nThreads:  -5"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that no change carries over into the next.
        SysInfoFacts facts = exampleMachine();
        c.change(facts);
        EXPECT_EQ(SysInfoReportText(facts), c.text) << c.what;
    }
}

} // namespace
