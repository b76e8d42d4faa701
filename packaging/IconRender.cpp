// Build-time tool: writes the application icon as PNG files for the icon theme, drawn by
// the same pixel rules the program uses for its tray icon.
//   quorvane_icon_render OUTDIR   ->  OUTDIR/{16,32,48,64}.png

#include "resources/TrayIcons.h"

#include <QImage>
#include <QString>

#include <cstdio>

namespace {

// Nearest-neighbour enlargement by a whole factor keeps every gauge pixel sharp.
QImage enlarge(const QImage& image, int factor)
{
    return image.scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QImage small = resources::LevelImage(resources::GaugeStyle::Green, 50);
    const QImage large = resources::MainIconLarge();
    // 16 and 32 are drawn natively; 48 and 64 are whole multiples of them.
    const struct {
        int size;
        QImage image;
    } icons[] = {{16, small}, {32, large}, {48, enlarge(small, 3)}, {64, enlarge(large, 2)}};
    for (const auto& icon : icons) {
        const QString file = dir + QStringLiteral("/%1.png").arg(icon.size);
        if (icon.image.width() != icon.size || !icon.image.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
