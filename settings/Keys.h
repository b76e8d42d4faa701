#pragma once
// Every setting the program keeps in its settings file, once: section, key and default.

#include <cstdint>

namespace settings {

struct IntKey {
    const char* section;
    const char* name;
    std::int32_t defaultValue;
};

struct FlagKey {
    const char* section;
    const char* name;
    bool defaultValue;
};

// A key whose default is worked out where it is read (the window centred on the screen).
struct PlaceKey {
    const char* section;
    const char* name;
};

// [Settings]: the Properties dialog's choices.
inline constexpr IntKey kFrequency {"Settings", "Frequency", 3};
inline constexpr IntKey kStyle {"Settings", "Style", 0};
inline constexpr FlagKey kAlwaysOnTop {"Settings", "AlwaysOnTop", false};
inline constexpr FlagKey kStartStats {"Settings", "StartStats", false};
inline constexpr IntKey kForegroundColor {"Settings", "ForegroundColor", 9};
inline constexpr IntKey kBackgroundColor {"Settings", "BackgroundColor", 15};

// [Desktop]: where the statistics window was closed, and its client size.
inline constexpr PlaceKey kWindowTop {"Desktop", "Top"};
inline constexpr PlaceKey kWindowLeft {"Desktop", "Left"};
inline constexpr IntKey kWindowHeight {"Desktop", "Height", 67};
inline constexpr IntKey kWindowWidth {"Desktop", "Width", 364};

} // namespace settings
