#pragma once
// 32-bit integer arithmetic with overflow detection, for the units whose arithmetic the
// program runs checked. Division truncates toward zero, as C++ division does.

#include "Exceptions.h"

#include <cstdint>

namespace platform::checked {

inline std::int32_t add(std::int32_t a, std::int32_t b)
{
    std::int32_t r;
    if (__builtin_add_overflow(a, b, &r))
        throw EIntOverflow();
    return r;
}

inline std::int32_t sub(std::int32_t a, std::int32_t b)
{
    std::int32_t r;
    if (__builtin_sub_overflow(a, b, &r))
        throw EIntOverflow();
    return r;
}

inline std::int32_t mul(std::int32_t a, std::int32_t b)
{
    std::int32_t r;
    if (__builtin_mul_overflow(a, b, &r))
        throw EIntOverflow();
    return r;
}

// The one 32-bit quotient that overflows is INT32_MIN / -1.
inline std::int32_t div(std::int32_t a, std::int32_t b)
{
    if (b == -1 && a == INT32_MIN)
        throw EIntOverflow();
    return a / b;
}

} // namespace platform::checked
