#pragma once
// The tray level icons and the application icon, drawn from their pixel rule: a sunken
// square gauge whose interior fills from the bottom.

#include <QImage>

#include <string>

namespace resources {

enum class GaugeStyle { Green, Blue, TrafficLight };

// The 16 x 16 level image of a style for a level 0, 10, ... 100 (ARGB32).
QImage LevelImage(GaugeStyle style, int level);
// The 32 x 32 image of the application icon.
QImage MainIconLarge();

// Registers "LEVEL000" ... "SEVEL100", "MAINICON" and "DEFICON".
void RegisterTrayIcons();

} // namespace resources
