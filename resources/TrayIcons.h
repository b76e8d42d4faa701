#pragma once
// The tray level icons and the application icon, drawn from their pixel rule: a sunken
// square gauge whose interior fills from the bottom.

#include "platform/base/Types.h"

#include <QImage>

#include <cstdint>
#include <span>

namespace resources {

// One tray icon style: one row, read by start-up and Properties (the settings file keeps
// the row's index as Style), by the pictures and their names, and by the dialog's buttons.
// README, the manual page and the help file name the captions and indexes in prose.
struct IconStyle {
    char letter;         // first letter of its icon names: 'L' for "LEVEL000" ... "LEVEL100"
    const char* caption; // its button in Properties
    platform::TColor unlit;
    // The colour of a lit interior row, 2 (top) ... 13 (bottom).
    platform::TColor (*lit)(int row);
};

// The styles in the order of the dialog's buttons.
std::span<const IconStyle> IconStyles();
// The style of a Style value; a value that names no row gives the traffic light.
const IconStyle& IconStyleAt(std::int32_t index);

// The 16 x 16 level image of a style for a level 0, 10, ... 100 (ARGB32).
QImage LevelImage(const IconStyle& style, int level);
// The 32 x 32 image of the application icon.
QImage MainIconLarge();
// The 16 x 16 half-full gauge of the first style: the small application icon.
QImage MainIconSmall();

// Registers "LEVEL000" ... "SEVEL100", "MAINICON" and "DEFICON".
void RegisterTrayIcons();

} // namespace resources
