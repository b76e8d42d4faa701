#include "AboutPicture.h"

namespace resources {

namespace {

constexpr int kSize = 64;
const QRgb kGreen = qRgb(0x00, 0x80, 0x00);
const QRgb kGray = qRgb(0x80, 0x80, 0x80);
const QRgb kWhite = qRgb(0xFF, 0xFF, 0xFF);

// Painted in this order, so a later rule wins where two meet.
QRgb pixelAt(int x, int y)
{
    if (x == 63 || y == 63)
        return kGray;
    if (x == 62 || y == 62)
        return kWhite;
    if (x == 0 || y == 0)
        return kWhite;
    if (x == 1 || y == 1)
        return kGray;
    return kGreen;
}

} // namespace

QImage AboutMeterPicture()
{
    QImage image(kSize, kSize, QImage::Format_RGB32);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            image.setPixel(x, y, pixelAt(x, y));
    return image;
}

} // namespace resources
