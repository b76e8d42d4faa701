#pragma once
// Unit Options.

#include <cstdint>
#include <string>

// Value in decimal with leading zeros, cut to its last Width characters.
std::string ZeroPad(std::uint16_t Value, std::uint8_t Width);
