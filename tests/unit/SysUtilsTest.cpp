// The shared string helpers and the scope guard.

#include "platform/base/SysUtils.h"
#include "platform/base/ScopeExit.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace platform;

namespace {

TEST(SysUtils, TrimSetsDifferInControlCharacters)
{
    const struct {
        std::string_view text;
        std::string_view spaceAndTab;
        std::string_view controlAndSpace;
    } cases[] = {
        {"  a b\t", "a b", "a b"},
        {"\r\n x \x01", "\r\n x \x01", "x"},
        {"\t\v", "\v", ""},
        {"", "", ""},
        {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"}, // a non-breaking space is text to both
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimView(c.text, TrimSet::SpaceAndTab), c.spaceAndTab);
        EXPECT_EQ(TrimView(c.text, TrimSet::ControlAndSpace), c.controlAndSpace);
        EXPECT_EQ(Trim(std::string(c.text)), c.controlAndSpace);
    }
}

TEST(SysUtils, CaseFoldsAsciiLettersOnly)
{
    EXPECT_TRUE(SameTextAscii("KERNEL\\CPUUsage", "kernel\\cpuusage"));
    EXPECT_TRUE(SameTextAscii("", ""));
    EXPECT_FALSE(SameTextAscii("Settings", "Setting"));
    EXPECT_FALSE(SameTextAscii("[", "{")); // '[' + 32 is '{': only letters fold
    // Latin-1 capital and small A grave: a Latin-1 locale or a Unicode fold would match them.
    EXPECT_FALSE(SameTextAscii("\xC0", "\xE0"));
    EXPECT_EQ(UpperCaseAscii("level050-\xE0z"), "LEVEL050-\xE0Z");

    const LessTextAscii less;
    EXPECT_FALSE(less("ABC", "abc"));
    EXPECT_FALSE(less("abc", "ABC"));
    EXPECT_TRUE(less("abc", "ABD"));
    EXPECT_TRUE(less("Z", "\xE0")); // bytes above 127 sort after ASCII, unsigned
    // Case differing after equal bytes, and one key the other's prefix.
    EXPECT_TRUE(less("KERNEL\\CPUUsage", "kernel\\threads"));
    EXPECT_FALSE(less("kernel\\threads", "KERNEL\\CPUUsage"));
    EXPECT_TRUE(less("kernel", "KERNEL\\CPUUsage"));
    EXPECT_FALSE(less("KERNEL\\CPUUsage", "kernel"));
    // '[' and '_' are not letters: byte order, '[' first (folded by +32, '[' would be '{').
    EXPECT_TRUE(less("a[", "A_"));
    EXPECT_FALSE(less("A_", "a["));
}

TEST(ScopeExit, RunsOnceOnEveryWayOut)
{
    int runs = 0;
    {
        const ScopeExit guard([&] { ++runs; });
        EXPECT_EQ(runs, 0);
    }
    EXPECT_EQ(runs, 1);
    try {
        const ScopeExit guard([&] { ++runs; });
        throw std::runtime_error("read failed");
    } catch (const std::runtime_error&) {
        EXPECT_EQ(runs, 2);
    }
}

} // namespace
