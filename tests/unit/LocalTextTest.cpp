// The program's 8-bit text as Qt's: ASCII taken as it is, anything else as the locale's
// converter gives it, up to the first NUL in both.

#include "platform/base/LocalText.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalText, AsTheLocalesConverterGivesIt)
{
    const char* const cases[] = {
        "",
        "CPU Usage: 42 %",
        "[181s]  -  CPU Usage: 100 %",
        "Auslastung: 5 % \xe2\x80\x93 \xc3\xbc", // UTF-8 after ASCII
        "\xc3\xa9t\xc3\xa9",                     // UTF-8 first
        "caf\xe9",                               // a byte that is not UTF-8
        "\x7f\x01 control bytes",
    };
    for (const char* text : cases)
        EXPECT_EQ(platform::localText(text), QString::fromLocal8Bit(text)) << text;
}

TEST(LocalText, EndsAtTheFirstNul)
{
    const char text[] = "CPU\0Usage";
    EXPECT_EQ(platform::localText(text), QStringLiteral("CPU"));
    const char wide[] = "\xc3\xbc\0Usage";
    EXPECT_EQ(platform::localText(wide), QString::fromUtf8("\xc3\xbc"));
}

} // namespace
