// TIniFile and its number parse, over the fake profile and over real files.

#include "settings/IniFile.h"
#include "platform/api/PrivateProfile.h"
#include "platform/base/Exceptions.h"
#include "platform/linux/FileProfile.h"
#include "support/FakeProfile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

using platform::IPrivateProfile;
using platform::ScopedBackend;

namespace {

// Checks the number parse by table, then TIniFile over an in-memory profile, and last over real
// files. TIniFile is given a file name but no store: its calls go to the IPrivateProfile that a
// ScopedBackend has put in place, so that scope has to be set up before a read or write and the
// backend has to outlive it. The fake holds file texts in one member and the calls made in
// another, which lets a test plant text directly and compare exactly what was asked of the
// profile.
struct ParseCase {
    const char* text;
    std::optional<std::int32_t> expected;
};

TEST(ParseInt, Table)
{
    // Decimal text may have leading spaces and one sign, and has to fit a signed 32-bit value.
    // Text beginning with $ or 0x takes neither, and its digits fill 32 bits that are then read as
    // signed: $FFFFFFFF gives -1 and $80000000 the lowest value, while decimal 2147483648 is
    // refused. Nothing may follow the digits in either form.
    const ParseCase cases[] = {
        {"4", 4},
        {"0x4", 4},
        {"0X4", 4},
        {"$4", 4},
        {" 4", 4},
        {"   -17", -17},
        {"+4", 4},
        {"-0", 0},
        {"0", 0},
        {"00000000000000000004", 4},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"0x1F", 31},
        {"$1f", 31},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"$7fffffff", INT32_MAX},
        {"$000000000010", 16}, // leading zeros are not significant
        {"0x00000000FFFFFFFF", -1},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"abc", std::nullopt},
        {"3x", std::nullopt},
        {"1.5", std::nullopt},
        {"-$3", std::nullopt},
        {"+$3", std::nullopt},
        {"$-3", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt}, // two characters: not converted, then not a number
        {"0X", std::nullopt},
        {"0x-3", std::nullopt},
        {" 0x4", std::nullopt}, // the 0x rule looks at the first two characters only
        {"4 ", std::nullopt},
        {"4\t", std::nullopt},
        {"\t4", std::nullopt}, // only spaces are skipped
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"--4", std::nullopt},
        {"- 4", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$100000000", std::nullopt},
        {"$FFFFFFFFF", std::nullopt},
        {"$G", std::nullopt},
        {"1e3", std::nullopt},
        {"4\n", std::nullopt},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(settings::ParseInt(c.text), c.expected) << "text: \"" << c.text << "\"";
}

TEST(ParseInt, EmbeddedNulIsNotANumber)
{
    // The explicit length keeps the zero byte in the string. Built from the literal alone, the
    // text would end before it and be a valid 4.
    EXPECT_EQ(settings::ParseInt(std::string("4\0", 2)), std::nullopt);
    // The literal is split because "\04" in one piece is a single octal escape, one character
    // instead of a zero byte followed by the digit.
    EXPECT_EQ(settings::ParseInt(std::string("\0"
                                             "4",
                                             2)),
              std::nullopt);
}

class IniFileFake : public ::testing::Test {
protected:
    // Has to be declared before the scope: members are destroyed in reverse order, so the backend
    // is uninstalled while the fake still exists.
    FakePrivateProfile fake;
    ScopedBackend<IPrivateProfile> scope {fake};
};

TEST_F(IniFileFake, ReadIntGivesDefaultForMissingFileKeyOrBadValue)
{
    TIniFile ini("QUORVANE.INI");
    // No file text has been planted yet, so this is the missing-file case.
    EXPECT_EQ(ini.ReadInt("Settings", "Frequency", 3), 3);
    fake.files["QUORVANE.INI"] = "[Settings]\nFrequency=abc\nStyle=\n";
    EXPECT_EQ(ini.ReadInt("Settings", "Frequency", 3), 3);
    EXPECT_EQ(ini.ReadInt("Settings", "Style", 0), 0);
    EXPECT_EQ(ini.ReadInt("Settings", "Missing", -7), -7);
    EXPECT_EQ(ini.ReadInt("Other", "Frequency", 5), 5);
}

TEST_F(IniFileFake, ReadFlagIsNonZero)
{
    // Flags follow the number rules: -1 and $10 (16) are non-zero and so true, while "yes" is no
    // number and leaves the default to decide. E is therefore read with both defaults.
    fake.files["QUORVANE.INI"] = "[Settings]\nA=2\nB=-1\nC=$10\nD=0\nE=yes\nF=1\n";
    TIniFile ini("QUORVANE.INI");
    EXPECT_TRUE(ini.ReadFlag("Settings", "A", false));
    EXPECT_TRUE(ini.ReadFlag("Settings", "B", false));
    EXPECT_TRUE(ini.ReadFlag("Settings", "C", false));
    EXPECT_FALSE(ini.ReadFlag("Settings", "D", true));
    EXPECT_FALSE(ini.ReadFlag("Settings", "E", false)); // unparsable: the default
    EXPECT_TRUE(ini.ReadFlag("Settings", "E", true));
    EXPECT_TRUE(ini.ReadFlag("Settings", "F", false));
    EXPECT_TRUE(ini.ReadFlag("Settings", "Missing", true));
    EXPECT_FALSE(ini.ReadFlag("Settings", "Missing", false));
}

TEST_F(IniFileFake, WritesUseThePlainTextForms)
{
    TIniFile ini("QUORVANE.INI");
    ini.WriteInt("Settings", "Frequency", -1);
    ini.WriteInt("Settings", "Style", 15);
    ini.WriteInt("Desktop", "Top", INT32_MIN);
    ini.WriteFlag("Settings", "AlwaysOnTop", true);
    ini.WriteFlag("Settings", "StartStats", false);
    const std::vector<FakePrivateProfile::Call> expected {
        {"write", "Settings", "Frequency", "-1", "QUORVANE.INI"},
        {"write", "Settings", "Style", "15", "QUORVANE.INI"},
        {"write", "Desktop", "Top", "-2147483648", "QUORVANE.INI"},
        {"write", "Settings", "AlwaysOnTop", "1", "QUORVANE.INI"},
        {"write", "Settings", "StartStats", "0", "QUORVANE.INI"},
    };
    // Compares the complete list in order, so an extra read or write would fail too. It has to
    // come before the ReadInt below, which adds a call of its own.
    EXPECT_EQ(fake.calls, expected);
    // The lowest value has no positive counterpart in 32 bits, so it would be lost if the digits
    // were parsed as a signed number before the sign was applied.
    EXPECT_EQ(ini.ReadInt("Desktop", "Top", 0), INT32_MIN);
}

TEST_F(IniFileFake, NothingIsCachedBetweenCalls)
{
    TIniFile ini("QUORVANE.INI");
    fake.files["QUORVANE.INI"] = "[Settings]\nStyle=1\n";
    EXPECT_EQ(ini.ReadInt("Settings", "Style", 0), 1);
    // Changes the text behind the open object; a value kept from the first read would give 1
    // again.
    fake.files["QUORVANE.INI"] = "[Settings]\nStyle=2\n";
    EXPECT_EQ(ini.ReadInt("Settings", "Style", 0), 2);
    EXPECT_EQ(fake.keysOf("read").size(), 2u);
}

TEST_F(IniFileFake, FailedWriteRaisesWithTheFileNameAsPassed)
{
    // Zero allows no successful write, so both the WriteInt and the WriteFlag below fail.
    fake.failWritesAfter = 0;
    TIniFile ini("QUORVANE.INI");
    try {
        ini.WriteInt("Settings", "Frequency", 4);
        // Without this the test would pass when nothing is thrown, since the message check sits in
        // the catch block.
        FAIL() << "no error raised";
    } catch (const platform::EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to QUORVANE.INI");
    }
    EXPECT_THROW(ini.WriteFlag("Settings", "StartStats", true), platform::EIniFileException);
}

TEST_F(IniFileFake, ReadTextKeepsAtMost1023Characters)
{
    const std::string longValue(5000, '7');
    fake.files["QUORVANE.INI"] =
        "[Settings]\nFrequency=" + longValue + "\nShort=" + std::string(1023, 'a') + "\n";
    TIniFile ini("QUORVANE.INI");
    EXPECT_EQ(ini.ReadText("Settings", "Frequency", ""), std::string(1023, '7'));
    // A value exactly at the limit comes back whole, which pins the bound from below as the
    // 5000-character value does from above.
    EXPECT_EQ(ini.ReadText("Settings", "Short", ""), std::string(1023, 'a'));
    // A long default is cut the same way.
    EXPECT_EQ(ini.ReadText("Settings", "Missing", std::string(2000, 'd')), std::string(1023, 'd'));
    // 1023 digits of zeros then 1: the cut leaves only zeros, so the number reads as 0.
    fake.files["QUORVANE.INI"] = "[Settings]\nFrequency=" + std::string(1023, '0') + "1\n";
    // The 1 is character 1024 and falls away. The default is 3, so a result of 0 shows that the
    // cut text was parsed and not refused.
    EXPECT_EQ(ini.ReadInt("Settings", "Frequency", 3), 0);
}

TEST(IniFileOnDisk, RoundTripOfEveryKey)
{
    // Declared first so that it is destroyed last, after the scope and the profile that works
    // inside it.
    TempDir dir;
    platform::FileProfile files(dir.path() + "/quorvane");
    ScopedBackend<IPrivateProfile> scope(files);
    TIniFile ini("QUORVANE.INI");
    ini.WriteInt("Settings", "Frequency", 4);
    ini.WriteInt("Settings", "Style", 2);
    ini.WriteFlag("Settings", "AlwaysOnTop", true);
    ini.WriteFlag("Settings", "StartStats", false);
    ini.WriteInt("Settings", "ForegroundColor", 12);
    ini.WriteInt("Settings", "BackgroundColor", 0);
    ini.WriteInt("Desktop", "Top", -20);
    ini.WriteInt("Desktop", "Left", 100);
    ini.WriteInt("Desktop", "Height", 67);
    ini.WriteInt("Desktop", "Width", 364);

    // A second object reads while the first still exists, so writes have to be visible without
    // closing anything. Each default below differs from the value written, so a lost key cannot
    // pass for a stored one.
    TIniFile again("QUORVANE.INI");
    // Section and key are spelled in another letter case than when written, and still have to
    // match.
    EXPECT_EQ(again.ReadInt("settings", "FREQUENCY", 3), 4);
    EXPECT_EQ(again.ReadInt("Settings", "Style", 0), 2);
    EXPECT_TRUE(again.ReadFlag("Settings", "AlwaysOnTop", false));
    EXPECT_FALSE(again.ReadFlag("Settings", "StartStats", true));
    EXPECT_EQ(again.ReadInt("Settings", "ForegroundColor", 9), 12);
    EXPECT_EQ(again.ReadInt("Settings", "BackgroundColor", 15), 0);
    EXPECT_EQ(again.ReadInt("Desktop", "Top", 0), -20);
    EXPECT_EQ(again.ReadInt("Desktop", "Left", 0), 100);
    EXPECT_EQ(again.ReadInt("Desktop", "Height", 0), 67);
    EXPECT_EQ(again.ReadInt("Desktop", "Width", 0), 364);
}

} // namespace
