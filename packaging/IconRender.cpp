// Build-time tool: writes the application icon as PNG files for the icon theme, drawn by
// the same pixel rules the program uses for its tray and window icons.
//   quorvane_icon_render OUTDIR SIZE...  ->  OUTDIR/SIZE.png for each size

#include "platform/forms/IconEngine.h"
#include "resources/TrayIcons.h"

#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTDIR SIZE...\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // The application icon's two drawings; every size is the one that covers the most at
    // a whole multiple, centred on transparency, never resampled.
    const std::vector<QImage> drawings = {resources::MainIconSmall(), resources::MainIconLarge()};
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QString file = dir + QStringLiteral("/%1.png").arg(size);
        const QImage image =
            size > 0 ? platform::wholeMultipleImage(drawings, QSize(size, size)) : QImage();
        if (image.width() != size || !image.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
