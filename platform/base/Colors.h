#pragma once
// The named colours and the 16-colour palette: plain values, so the settings and the icon
// pixels can name them without the forms library.

#include "platform/base/Types.h"

#include <array>
#include <cstdint>

namespace platform {

// Colours the program names, $00BBGGRR. System colours have the top bit set and are
// resolved by ColorToRGB (forms/Graphics.h).
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
// The 16 standard colours in colour-picker order; the settings file keeps colours as these
// indexes.
inline constexpr std::array<TColor, 16> kStandardColors {
    clBlack, clMaroon, clGreen, clOlive,  clNavy, clPurple,  clTeal, clSilver,
    clGray,  clRed,    clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};

constexpr TColor clWindow = static_cast<TColor>(0x80000005);
constexpr TColor clWindowText = static_cast<TColor>(0x80000008);
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
constexpr TColor clBtnShadow = static_cast<TColor>(0x80000010);
constexpr TColor clBtnHighlight = static_cast<TColor>(0x80000014);

// The opaque 0xAARRGGBB pixel of a colour that is no system colour.
constexpr std::uint32_t OpaquePixel(TColor color)
{
    const auto bgr = static_cast<std::uint32_t>(color);
    return 0xFF000000U | (bgr & 0xFFU) << 16 | (bgr & 0xFF00U) | (bgr >> 16 & 0xFFU);
}

} // namespace platform
