#pragma once
// String helpers shared by the whole program: trimming, and letter case without the locale.

#include <algorithm>
#include <string>
#include <string_view>

namespace platform {

// What trimming drops at either end. The settings file's names and values lose only spaces
// and tabs (any other byte is part of what was written); a typed target or caption loses
// every character of code 32 or below (blanks and control characters).
enum class TrimSet { SpaceAndTab, ControlAndSpace };

constexpr bool IsTrimmed(char c, TrimSet set)
{
    return set == TrimSet::SpaceAndTab ? c == ' ' || c == '\t'
                                       : static_cast<unsigned char>(c) <= 32;
}

constexpr std::string_view TrimView(std::string_view text, TrimSet set)
{
    while (!text.empty() && IsTrimmed(text.front(), set))
        text.remove_prefix(1);
    while (!text.empty() && IsTrimmed(text.back(), set))
        text.remove_suffix(1);
    return text;
}

// The text without its leading and trailing characters of code 32 or below.
inline std::string Trim(const std::string& text)
{
    return std::string(TrimView(text, TrimSet::ControlAndSpace));
}

// Letter case, ASCII only. Every name compared without regard to case (settings sections and
// keys, registry keys, resource names, window titles) is ASCII, and what matches must not
// depend on the process locale, which Qt sets from the user's environment.
constexpr char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string UpperCaseAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), AsciiUpper);
    return text;
}

// Whether every byte is ASCII: such text is the same in every 8-bit encoding and in UTF-8.
inline bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

inline bool SameTextAscii(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

// Ordering without regard to ASCII case, byte values otherwise (for ordered containers).
// Transparent, so that a container is searched with a view, without a string made for it.
struct LessTextAscii {
    using is_transparent = void;

    bool operator()(std::string_view a, std::string_view b) const
    {
        const std::size_t n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            // Keys share long prefixes ("KERNEL\..."): equal bytes need no case folding.
            if (a[i] == b[i])
                continue;
            const auto x = static_cast<unsigned char>(AsciiLower(a[i]));
            const auto y = static_cast<unsigned char>(AsciiLower(b[i]));
            if (x != y)
                return x < y;
        }
        return a.size() < b.size();
    }
};

} // namespace platform
