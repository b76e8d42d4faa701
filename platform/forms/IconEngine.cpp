/*
 * Draws icons from a set of pictures, enlarging them only by whole factors so that each source
 * pixel stays an even block. The icon engine keeps the pictures and composes a fresh image for
 * each requested size, centred on a transparent canvas. The same pictures also decide which sizes
 * the icon reports as available. Null pictures are dropped before an engine is made, and an icon
 * without pictures is an empty QIcon.
 */
#include "IconEngine.h"

#include "platform/api/Resources.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace platform {

namespace {

QImage nearest(const QImage& image, QSize to)
{
    // Fast transformation takes the nearest pixel, so no blended colours appear at the edges.
    return image.scaled(to, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

class WholeMultipleEngine final : public QIconEngine {
public:
    explicit WholeMultipleEngine(std::vector<QImage> images) : m_images(std::move(images)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        // The picture is composed in device pixels: a 16 by 16 rectangle at ratio 1.5 asks for 24
        // by 24. The ratio set on the image then maps it back onto the rectangle without another
        // scaling.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage image = wholeMultipleImage(m_images, rect.size() * ratio);
        image.setDevicePixelRatio(ratio);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter->drawImage(rect, image);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return QPixmap::fromImage(wholeMultipleImage(m_images, size));
    }

    // The whole requested size: the picture is centred inside it, so callers that align
    // the result themselves do not move it off the pixel grid.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    // Qt exports exactly these sizes as a StatusNotifierItem's pixmaps and as the window
    // icon, each drawn by pixmap() above.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return wholeMultipleSizes(m_images);
    }

    // Copying the vector is cheap, as QImage shares its pixels until one copy is written to.
    QIconEngine* clone() const override { return new WholeMultipleEngine(m_images); }
    QString key() const override { return QStringLiteral("WholeMultipleEngine"); }
    bool isNull() override { return m_images.empty(); }

private:
    std::vector<QImage> m_images;
};

} // namespace

QImage wholeMultipleImage(const std::vector<QImage>& images, QSize size)
{
    // Negative sides become 0, and a canvas with a side of 0 is null and returned as it is.
    QImage canvas(size.expandedTo(QSize(0, 0)), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(1.0);
    canvas.fill(Qt::transparent);
    if (images.empty() || canvas.isNull())
        return canvas;

    const QImage* best = nullptr;
    int bestFactor = 0;
    long long bestArea = 0;
    for (const QImage& image : images) {
        if (image.isNull())
            continue;
        // The tighter side sets the factor; it is 0 when the picture is larger than the space.
        const int factor = std::min(size.width() / image.width(), size.height() / image.height());
        const long long area =
            static_cast<long long>(image.width()) * factor * image.height() * factor;
        // The largest result wins, and on a tie the wider original, which has more detail. With
        // pictures of 16 and 32, a size of 48 takes 16 tripled (2304 pixels against 1024), while a
        // size of 32 takes the 32 as it is.
        if (factor >= 1 &&
            (area > bestArea || (area == bestArea && best && image.width() > best->width()))) {
            best = &image;
            bestFactor = factor;
            bestArea = area;
        }
    }

    QImage picture;
    if (best) {
        picture = nearest(*best, best->size() * bestFactor);
    } else {
        // Nothing fits even at factor 1, so the narrowest picture is shrunk with its proportions
        // kept; this is the one case without a whole factor.
        const auto smallest =
            std::min_element(images.begin(), images.end(), [](const QImage& a, const QImage& b) {
                return a.width() < b.width();
            });
        picture = nearest(*smallest, smallest->size().scaled(size, Qt::KeepAspectRatio));
    }
    picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // With another ratio the painter would draw the picture at a different size than the centring
    // below assumes.
    picture.setDevicePixelRatio(1.0);

    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // An odd remainder leaves the extra pixel at the right or bottom: 16 in 21 gets 2 before and 3
    // after.
    painter.drawImage(
        QPoint((size.width() - picture.width()) / 2, (size.height() - picture.height()) / 2),
        picture);
    return canvas;
}

QList<QSize> wholeMultipleSizes(const std::vector<QImage>& images)
{
    QList<QSize> sizes;
    const auto add = [&sizes](QSize size) {
        // Multiples can coincide: 16 doubled and 32 itself are listed once.
        if (!sizes.contains(size))
            sizes.append(size);
    };
    int smallest = 0;
    for (const QImage& image : images) {
        if (image.isNull())
            continue;
        smallest = smallest ? std::min(smallest, image.width()) : image.width();
        for (int k = 1; k <= 3; ++k)
            add(image.size() * k);
    }
    if (smallest == 0)
        return {};
    // Common sizes below the narrowest picture are left out, as they would only show it shrunk.
    for (const int size : kCommonIconSizes)
        if (size >= smallest)
            add(QSize(size, size));
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    return sizes;
}

QIcon wholeMultipleIcon(std::vector<QImage> images)
{
    // The engine's isNull and its choice of the narrowest picture count on there being no null
    // images.
    std::erase_if(images, [](const QImage& i) { return i.isNull(); });
    if (images.empty())
        return QIcon();
    // QIcon takes ownership of the engine.
    return QIcon(new WholeMultipleEngine(std::move(images)));
}

QIcon iconForHandle(HICON icon)
{
    const IconResource* resource = iconResource(icon);
    return resource ? wholeMultipleIcon(resource->images) : QIcon();
}

} // namespace platform
