#pragma once
// String helpers of the forms library's run-time.

#include <string>

namespace platform {

// The text without its leading and trailing characters of code 32 or below (blanks and
// control characters).
inline std::string Trim(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= 32)
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32)
        --last;
    return text.substr(first, last - first);
}

} // namespace platform
