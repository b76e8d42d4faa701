/*
 * Carries settings to and from the private-profile calls as text. A flag is read as a number, and
 * a number as text that ParseInt turns into a value or nothing, in which case the caller's default
 * applies. Writes run the other way and end in WriteText, which raises when the platform call
 * fails.
 */
#include "IniFile.h"

#include "platform/api/PrivateProfile.h"
#include "platform/base/Exceptions.h"

#include <utility>

TIniFile::TIniFile(std::string FileName) : m_fileName(std::move(FileName)) {}

std::string TIniFile::ReadText(const std::string& Section, const std::string& Key,
                               const std::string& Default) const
{
    char buffer[1024];
    const platform::DWORD copied = platform::GetPrivateProfileStringA(
        Section.c_str(), Key.c_str(), Default.c_str(), buffer, sizeof buffer, m_fileName.c_str());
    return std::string(buffer, copied);
}

void TIniFile::WriteText(const std::string& Section, const std::string& Key,
                         const std::string& Value)
{
    if (!platform::WritePrivateProfileStringA(Section.c_str(), Key.c_str(), Value.c_str(),
                                              m_fileName.c_str()))
        throw platform::EIniFileException("Unable to write to " + m_fileName);
}

std::int32_t TIniFile::ReadInt(const std::string& Section, const std::string& Key,
                               std::int32_t Default) const
{
    // The whole text has to parse: "12abc" gives Default, not 12.
    return settings::ParseInt(ReadText(Section, Key, "")).value_or(Default);
}

void TIniFile::WriteInt(const std::string& Section, const std::string& Key, std::int32_t Value)
{
    WriteText(Section, Key, std::to_string(Value));
}

bool TIniFile::ReadFlag(const std::string& Section, const std::string& Key, bool Default) const
{
    // Default travels as 1 or 0, so a text such as "yes" yields Default rather than true.
    return ReadInt(Section, Key, Default ? 1 : 0) != 0;
}

void TIniFile::WriteFlag(const std::string& Section, const std::string& Key, bool Value)
{
    static const char* const kFlagText[2] = {"0", "1"};
    WriteText(Section, Key, kFlagText[Value ? 1 : 0]);
}

namespace settings {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::int32_t> ParseInt(std::string_view text)
{
    // Declared outside the if because text becomes a view into it and is read until the function
    // returns.
    std::string converted;
    // Tested before spaces are skipped, so "0x1F" gives 31 but " 0x1F" stops at the x and is
    // rejected.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        converted = "$";
        converted += text.substr(2);
        text = converted;
    }
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i == text.size())
        return std::nullopt;

    if (text[i] == '$') {
        ++i;
        if (i == text.size())
            return std::nullopt;
        std::uint32_t value = 0;
        int significant = 0;
        for (; i < text.size(); ++i) {
            const int d = hexDigit(text[i]);
            if (d < 0)
                return std::nullopt;
            // Leading zeros do not count: "$00000000FF" is 255, while "$100000000" has nine
            // significant digits and is refused before the shift could lose bits.
            if (significant > 0 || d != 0)
                ++significant;
            if (significant > 8)
                return std::nullopt;
            value = (value << 4) | static_cast<std::uint32_t>(d);
        }
        // The bit pattern is kept, so "$FFFFFFFF" becomes -1.
        return static_cast<std::int32_t>(value);
    }

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Magnitude up to 2^31 fits; anything beyond is out of range whatever the sign.
    constexpr std::int64_t kLimit = std::int64_t {1} << 31;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Checking after each digit keeps the 64-bit magnitude from overflowing, however long the
        // text is.
        if (magnitude > kLimit)
            return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    // The limit above lets 2147483648 through for either sign; here it survives only when
    // negative.
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace settings
