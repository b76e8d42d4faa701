#pragma once
// The value mappings shared by start-up, the tick, the chart and the Properties dialog, and
// the settings file's name. The icon styles are a table of their own (resources/TrayIcons.h).

#include "platform/base/Colors.h"
#include "platform/base/Types.h"

#include <cstdint>
#include <optional>

namespace settings {

inline constexpr const char* kIniFileName = "QUORVANE.INI";

// Polling interval in ms for the dialog's selected frequency button 0..5; nothing for no
// selection (-1), which leaves the running interval alone.
std::optional<unsigned> DialogInterval(std::int32_t index);

// Polling interval in ms for a Frequency value read at start-up: the dialog's interval, and
// 2000 (the slowest) for any value that is no button.
unsigned StartupInterval(std::int32_t frequency);

// The 16 standard colours by palette index, in colour-picker order. An index outside 0..15
// gives silver, a light colour the black grid lines (see GridLineColorFor) show up on.
platform::TColor PaletteColor(std::int32_t index);
inline constexpr platform::TColor kOutOfRangeColor = platform::clSilver;

// White grid lines on the dark backgrounds (0..6, 8, 12), black on every other index.
platform::TColor GridLineColorFor(std::int32_t backgroundIndex);

} // namespace settings
