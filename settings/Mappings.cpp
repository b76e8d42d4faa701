#include "Mappings.h"

#include <array>

namespace settings {

unsigned StartupInterval(std::int32_t frequency)
{
    static constexpr std::array<unsigned, 5> kIntervals{50, 100, 250, 500, 1000};
    if (frequency >= 0 && frequency < static_cast<std::int32_t>(kIntervals.size()))
        return kIntervals[static_cast<std::size_t>(frequency)];
    return 2000;
}

std::optional<unsigned> DialogInterval(std::int32_t index)
{
    static constexpr std::array<unsigned, 6> kIntervals{50, 100, 250, 500, 1000, 2000};
    if (index >= 0 && index < static_cast<std::int32_t>(kIntervals.size()))
        return kIntervals[static_cast<std::size_t>(index)];
    return std::nullopt;
}

char StyleLetter(std::int32_t style)
{
    switch (style) {
    case 0:
        return 'L';
    case 1:
        return 'R';
    default:
        return 'S';
    }
}

platform::TColor PaletteColor(std::int32_t index)
{
    // $00BBGGRR.
    static constexpr std::array<platform::TColor, 16> kPalette{
        0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
        0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    if (index >= 0 && index < static_cast<std::int32_t>(kPalette.size()))
        return kPalette[static_cast<std::size_t>(index)];
    return kOutOfRangeColor;
}

platform::TColor GridLineColorFor(std::int32_t backgroundIndex)
{
    switch (backgroundIndex) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 8: case 12:
        return 0xFFFFFF;
    default:
        return 0x000000;
    }
}

} // namespace settings
