#pragma once
// Scaling of layouts made at 120 pixels per inch to the screen's resolution.

namespace platform {

// The screen's logical pixels per inch (96 where there is no screen).
int ScreenPixelsPerInch();
// A length from a layout made at 120 pixels per inch, in pixels of a screen with the given
// resolution; rounded to the nearest pixel, halves away from zero.
int ScaleDesign(int pixelsAt120ppi, int screenPixelsPerInch);
// The same for the program's screen.
int ScaleDesign(int pixelsAt120ppi);

} // namespace platform
