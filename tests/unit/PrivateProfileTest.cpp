// The private-profile stand-in: the INI text layer and the files on disk.

#include "platform/PrivateProfile.h"
#include "support/FakeProfile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <sys/stat.h>

using platform::profile::findValue;
using platform::profile::setValue;

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(ProfileText, LookupRules)
{
    const std::string text = "; a comment\r\n"
                             "Stray=1\n"
                             "[Settings]\r\n"
                             "  frequency  =  4  \r\n"
                             "Style=\n"
                             "Equals=a=b\n"
                             "# Hidden=9\n"
                             ";Commented=9\n"
                             "no equals sign\n"
                             "=7\n"
                             "[ Desktop ]trailing\n"
                             "Height=68";
    EXPECT_EQ(findValue(text, "SETTINGS", "Frequency"), "4");
    EXPECT_EQ(findValue(text, "Settings", "Style"), "");
    EXPECT_EQ(findValue(text, "Settings", "Equals"), "a=b");
    EXPECT_EQ(findValue(text, "Settings", "Hidden"), std::nullopt);
    EXPECT_EQ(findValue(text, "Settings", "Commented"), std::nullopt);
    EXPECT_EQ(findValue(text, "Settings", "no equals sign"), std::nullopt);
    EXPECT_EQ(findValue(text, "Settings", ""), std::nullopt);
    EXPECT_EQ(findValue(text, "Settings", "Stray"), std::nullopt); // before any section
    EXPECT_EQ(findValue(text, "desktop", "height"), "68");            // no final newline
    EXPECT_EQ(findValue(text, "Desktop", "Frequency"), std::nullopt);
    EXPECT_EQ(findValue("", "Settings", "Frequency"), std::nullopt);
}

TEST(ProfileText, FirstOfDuplicatesWins)
{
    const std::string text = "[Settings]\nStyle=1\nstyle=2\n[Other]\nStyle=5\n"
                             "[SETTINGS]\nStyle=3\nFrequency=4\n";
    EXPECT_EQ(findValue(text, "Settings", "Style"), "1");
    // A key found only in a later copy of the section is still read.
    EXPECT_EQ(findValue(text, "Settings", "Frequency"), "4");

    // A write changes the value that reads see, the first one.
    const auto written = setValue(text, "Settings", "Style", "0");
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, "[Settings]\nStyle=0\nstyle=2\n[Other]\nStyle=5\n"
                        "[SETTINGS]\nStyle=3\nFrequency=4\n");
    const auto later = setValue(text, "Settings", "Frequency", "1");
    ASSERT_TRUE(later);
    EXPECT_EQ(findValue(*later, "Settings", "Frequency"), "1");
}

TEST(ProfileText, HeaderWithoutBracketIsNotASection)
{
    const std::string text = "[Settings]\nStyle=1\n[Desktop\nHeight=5\n";
    EXPECT_EQ(findValue(text, "Desktop", "Height"), std::nullopt);
    EXPECT_EQ(findValue(text, "Settings", "Height"), "5"); // still in [Settings]
    EXPECT_EQ(findValue(text, "Desktop", "Style"), std::nullopt);
}

TEST(ProfileText, WritesKeepEveryOtherByte)
{
    const std::string before = "; my settings\r\n"
                               "[Foreign]\r\n"
                               "Odd = value ; not a comment\r\n"
                               "\r\n"
                               "[Settings]\r\n"
                               "Frequency = 3\r\n"
                               "; keep me\r\n"
                               "\r\n"
                               "[Tail]\r\n"
                               "x=y";
    const auto changed = setValue(before, "settings", "FREQUENCY", "4");
    ASSERT_TRUE(changed);
    EXPECT_EQ(*changed, "; my settings\r\n"
                        "[Foreign]\r\n"
                        "Odd = value ; not a comment\r\n"
                        "\r\n"
                        "[Settings]\r\n"
                        "Frequency =4\r\n"
                        "; keep me\r\n"
                        "\r\n"
                        "[Tail]\r\n"
                        "x=y");

    // New key: after the section's last non-blank line, in the file's line ending.
    const auto added = setValue(before, "Settings", "Style", "2");
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, "; my settings\r\n"
                      "[Foreign]\r\n"
                      "Odd = value ; not a comment\r\n"
                      "\r\n"
                      "[Settings]\r\n"
                      "Frequency = 3\r\n"
                      "; keep me\r\n"
                      "Style=2\r\n"
                      "\r\n"
                      "[Tail]\r\n"
                      "x=y");

    // New key in the last section of a file without a final newline.
    const auto tail = setValue(before, "Tail", "z", "1");
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->substr(before.size()), "\r\nz=1\r\n");
    EXPECT_EQ(tail->substr(0, before.size()), before);

    // New section: at the end, after a blank line.
    const auto section = setValue(before, "Desktop", "Top", "-5");
    ASSERT_TRUE(section);
    EXPECT_EQ(*section, before + "\r\n\r\n[Desktop]\r\nTop=-5\r\n");
}

TEST(ProfileText, NewFileLayout)
{
    auto text = setValue("", "Settings", "Frequency", "3");
    ASSERT_TRUE(text);
    text = setValue(*text, "Settings", "Style", "0");
    ASSERT_TRUE(text);
    text = setValue(*text, "Desktop", "Top", "10");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "[Settings]\nFrequency=3\nStyle=0\n\n[Desktop]\nTop=10\n");
}

TEST(ProfileText, RefusesWhatWouldNotReadBack)
{
    const std::string text = "[Settings]\nStyle=1\n";
    const struct {
        const char* section;
        const char* key;
        std::string value;
    } bad[] = {
        {"Settings", "Style", "1\n[Evil]"},
        {"Settings", "Style", "1\r"},
        {"Settings", "Style", std::string("1\0" "2", 3)},
        {"Settings", "Style", " 1"},
        {"Settings", "Sty=le", "1"},
        {"Settings", "Sty\nle", "1"},
        {"Settings", ";Style", "1"},
        {"Settings", "[Style", "1"},
        {"Settings", "", "1"},
        {"Settings", " Style", "1"},
        {"Set]tings", "Style", "1"},
        {"Set\ntings", "Style", "1"},
        {"", "Style", "1"},
    };
    for (const auto& b : bad)
        EXPECT_EQ(setValue(text, b.section, b.key, b.value), std::nullopt)
            << b.section << "/" << b.key << "=" << b.value;
}

class ProfileFiles : public ::testing::Test {
protected:
    TempDir tmp;
    std::string dir = tmp.path() + "/config/quorvane";
    platform::FileProfile files{dir};
    std::string path = dir + "/QUORVANE.INI";
};

TEST_F(ProfileFiles, MissingFileReadsNothingAndFirstWriteCreatesItPrivately)
{
    EXPECT_EQ(files.readString("Settings", "Frequency", "QUORVANE.INI"), std::nullopt);
    ASSERT_TRUE(files.writeString("Settings", "Frequency", "4", "QUORVANE.INI"));
    EXPECT_EQ(readAll(path), "[Settings]\nFrequency=4\n");
    EXPECT_EQ(files.readString("settings", "frequency", "QUORVANE.INI"), "4");

    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat((tmp.path() + "/config").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(ProfileFiles, WriteKeepsPermissionsAndForeignLines)
{
    ASSERT_TRUE(files.writeString("Settings", "Style", "0", "QUORVANE.INI")); // makes the dir
    const std::string before = "# by hand\r\n[Other]\r\nx = 1\r\n[Settings]\r\nStyle=1\r\n";
    writeAll(path, before);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    ASSERT_TRUE(files.writeString("Settings", "Style", "2", "QUORVANE.INI"));
    EXPECT_EQ(readAll(path), "# by hand\r\n[Other]\r\nx = 1\r\n[Settings]\r\nStyle=2\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ProfileFiles, CApiCopiesAtMostSizeMinusOne)
{
    platform::ScopedBackend<platform::IPrivateProfile> scope(files);
    ASSERT_TRUE(platform::WritePrivateProfileStringA("Settings", "Style", "12345", "QUORVANE.INI"));
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(platform::GetPrivateProfileStringA("Settings", "Style", "", buffer, 4,
                                                 "QUORVANE.INI"),
              3u);
    EXPECT_EQ(std::string(buffer), "123");
    EXPECT_EQ(platform::GetPrivateProfileStringA("Settings", "None", "dflt", buffer, 4,
                                                 "QUORVANE.INI"),
              3u);
    EXPECT_EQ(std::string(buffer), "dfl");
    EXPECT_EQ(platform::GetPrivateProfileStringA("Settings", "None", nullptr, buffer, 4,
                                                 "QUORVANE.INI"),
              0u);
    EXPECT_EQ(std::string(buffer), "");
}

} // namespace
