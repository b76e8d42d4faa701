/*
 * Turns setting indexes into polling intervals and colours, with a fallback for an index that has
 * no entry.
 */
#include "Mappings.h"

#include <array>

namespace settings {

std::optional<unsigned> DialogInterval(std::int32_t index)
{
    static constexpr std::array<unsigned, 6> kIntervals {50, 100, 250, 500, 1000, 2000};
    // The index is tested while still signed; cast first, -1 would become a huge position.
    if (index >= 0 && index < static_cast<std::int32_t>(kIntervals.size()))
        return kIntervals[static_cast<std::size_t>(index)];
    return std::nullopt;
}

unsigned StartupInterval(std::int32_t frequency)
{
    // Frequency 3 gives 500 ms; -1 or 6 has no entry and gives 2000.
    return DialogInterval(frequency).value_or(2000);
}

platform::TColor PaletteColor(std::int32_t index)
{
    const auto& palette = platform::kStandardColors;
    if (index >= 0 && index < static_cast<std::int32_t>(palette.size()))
        return palette[static_cast<std::size_t>(index)];
    return kOutOfRangeColor;
}

platform::TColor GridLineColorFor(std::int32_t backgroundIndex)
{
    switch (backgroundIndex) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 12: return platform::clWhite;
    default: return platform::clBlack;
    }
}

} // namespace settings
