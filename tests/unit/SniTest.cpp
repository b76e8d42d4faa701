// Our StatusNotifierItem's pure parts: which host kind to show the entry on, the images in
// the item's wire format and its icon theme, the dbusmenu labels, and the D-Bus types'
// signatures.

#include "platform/api/NotifyArea.h"
#include "platform/forms/IconEngine.h"
#include "platform/linux/DbusMenu.h"
#include "platform/linux/SniItem.h"
#include "platform/linux/TrayHosts.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <QDBusMetaType>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <string>
#include <vector>

using namespace platform;

namespace {

// A file that cannot be opened reads as empty bytes, so a missing index.theme shows up in the
// caller as a line not found.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One row of the table: the tray kind in use now, which hosts were found, and the kind to use
// next. The present kind is an input because it decides the answer when no host is found.
struct Choice {
    const char* name;
    TrayKind current;
    bool statusNotifier;
    bool xembed;
    TrayKind next;
};

// GoogleTest finds this by the parameter's namespace and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const Choice& choice, std::ostream* out) { *out << choice.name; }

class ChooseTrayTest : public ::testing::TestWithParam<Choice> {};

TEST_P(ChooseTrayTest, AStatusNotifierItemHostWheneverThereIsOneAndAnXEmbedTrayOnlyWithoutOne)
{
    const Choice& c = GetParam();
    // The two flags are passed by position and both are bool, so swapping them would still
    // compile.
    EXPECT_EQ(chooseTray(c.current, TrayHostsFound {c.statusNotifier, c.xembed}), c.next);
}

constexpr auto None = TrayKind::None;
constexpr auto Sni = TrayKind::StatusNotifier;
constexpr auto XEmbed = TrayKind::XEmbed;

// A StatusNotifier host wins from every present kind, and an XEmbed tray is taken only when it is
// found alone. With neither found the present kind stays: Sni, false, false gives Sni, so the
// entry waits for its host to return instead of falling back to None.
INSTANTIATE_TEST_SUITE_P(
    Hosts, ChooseTrayTest,
    ::testing::Values(Choice {"NoneYet", None, false, false, None},
                      Choice {"FirstSni", None, true, false, Sni},
                      Choice {"FirstXEmbed", None, false, true, XEmbed},
                      Choice {"BothAtFirstSniWins", None, true, true, Sni},
                      Choice {"SniStays", Sni, true, true, Sni},
                      Choice {"SniGoneXEmbedCame", Sni, false, true, XEmbed},
                      Choice {"SniGoneNothingElseWaits", Sni, false, false, Sni},
                      // KDE's xembedsniproxy holds the XEmbed tray beside Plasma's host.
                      Choice {"SniCameBesideTheTray", XEmbed, true, true, Sni},
                      Choice {"XEmbedGoneSniCame", XEmbed, true, false, Sni},
                      Choice {"XEmbedGoneNothingElseWaits", XEmbed, false, false, XEmbed}),
    [](const auto& kind) { return std::string(kind.param.name); });

TEST(SniPixmapTest, ArgbNotPremultipliedInNetworkByteOrderRowByRow)
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0x11, 0x22, 0x33, 0xff));
    // The half transparent pixel tells the formats apart: straight ARGB gives 80 80 40 20, while
    // premultiplied colours would give 80 40 20 10 and little-endian order 20 40 80 80.
    image.setPixel(1, 0, qRgba(0x80, 0x40, 0x20, 0x80));
    image.setPixel(0, 1, qRgba(0, 0, 0, 0));
    image.setPixel(1, 1, qRgba(0xfe, 0xdc, 0xba, 0xff));
    const SniPixmap pixmap = sniPixmap(image);
    EXPECT_EQ(pixmap.width, 2);
    EXPECT_EQ(pixmap.height, 2);
    // One group for each pixel, in the order (0,0), (1,0), (0,1), (1,1); column by column the
    // middle two would change places.
    const QByteArray want = QByteArray::fromHex("ff112233"
                                                "80804020"
                                                "00000000"
                                                "fffedcba");
    EXPECT_EQ(pixmap.bytes.toHex().toStdString(), want.toHex().toStdString());
}

TEST(SniPixmapTest, EveryCommonSizeOnceEachAWholeMultipleCentred)
{
    QImage gauge(16, 16, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before the row is drawn.
    gauge.fill(Qt::transparent);
    // Columns 0 and 15 stay clear, so the checks below can see where the row begins.
    for (int i = 1; i < 15; ++i)
        gauge.setPixel(i, 8, qRgba(0, 0xff, 0, 0xff));
    const QList<SniPixmap> pixmaps = sniPixmaps({gauge});
    std::vector<int> sizes;
    for (const SniPixmap& p : pixmaps) {
        EXPECT_EQ(p.width, p.height);
        EXPECT_EQ(p.bytes.size(), p.width * p.height * 4);
        sizes.push_back(p.width);
        // The list must hold the same drawing that wholeMultipleImage makes for that size, so
        // pixmaps and theme files cannot come to differ.
        EXPECT_EQ(p.bytes, sniPixmap(wholeMultipleImage({gauge}, QSize(p.width, p.width))).bytes);
    }
    EXPECT_EQ(sizes, (std::vector<int> {16, 20, 22, 24, 32, 40, 44, 48, 64}));
    // The 20 px entry: the 16 px picture 1:1 at (2, 2); its row 8 is the lit row.
    const SniPixmap& twenty = pixmaps.at(1);
    // Four bytes a pixel and 20 pixels a row: pixel (3, 10) starts at byte (10 * 20 + 3) * 4 =
    // 812.
    const auto pixel = [&twenty](int x, int y) {
        return twenty.bytes.mid((y * 20 + x) * 4, 4).toHex();
    };
    // Less the margin of 2, these are source pixels (1, 8), the first lit one, (0, 8) to its left
    // and (1, 7) above it. A picture off by one pixel in any direction fails one of the three.
    EXPECT_EQ(pixel(3, 10), QByteArray("ff00ff00"));
    EXPECT_EQ(pixel(2, 10), QByteArray("00000000"));
    EXPECT_EQ(pixel(3, 9), QByteArray("00000000"));
}

// Two gauges differ only in the colour of row 12, so a file saved under the wrong picture's name
// is caught by its pixels.
QImage testGauge(QRgb lit)
{
    QImage gauge(16, 16, QImage::Format_ARGB32);
    gauge.fill(Qt::transparent);
    for (int i = 1; i < 15; ++i) {
        gauge.setPixel(i, 1, qRgba(0, 0, 0, 0xff));
        gauge.setPixel(i, 12, lit);
    }
    return gauge;
}

TEST(SniIconThemeTest, EveryPictureAtEveryCommonSizeUnderItsOwnNameGoneWithTheItem)
{
    const QImage green = testGauge(qRgba(0, 0xff, 0, 0xff));
    const QImage cyan = testGauge(qRgba(0, 0xff, 0xff, 0xff));
    // Kept outside the block because the folder is checked once more after the item is destroyed.
    QString themePath;
    {
        // No connection of this name was made, so the item runs without a bus and is read
        // directly.
        SniItem item(QDBusConnection(QStringLiteral("none")), [](SniClick) {});
        EXPECT_TRUE(item.iconThemePath().isEmpty());
        // The entry without images must neither stop the other two from being written nor get a
        // file itself.
        item.setIconTheme({{QStringLiteral("LEVEL050"), {green}},
                           {QStringLiteral("LEVEL060"), {cyan}},
                           {QStringLiteral("NOIMAGES"), {}}});
        ASSERT_TRUE(runUntil(10000, [&] { return !item.iconThemePath().isEmpty(); }));
        themePath = item.iconThemePath();
        const QDir theme(themePath + QStringLiteral("/hicolor"));

        // A host that loads the name at its own size finds that size's file, drawn 1:1.
        item.setIcon(QStringLiteral("LEVEL050"), {green});
        const QString name = item.iconName();
        EXPECT_FALSE(name.contains(QLatin1Char('/'))) << name.toStdString();
        EXPECT_EQ(name, sniIconName(QStringLiteral("LEVEL050")));
        EXPECT_NE(name, sniIconName(QStringLiteral("LEVEL060")));
        // Every common size, and the slots of panels at 200 % at twice their pixels (Plasma
        // smooth-scales the 1x file without them).
        struct Folder {
            int size;
            int scale;
        };
        std::vector<Folder> expected;
        for (const int size : kCommonIconSizes)
            expected.push_back({size, 1});
        // The order counts: nine folders at 1x, then four at 2x, is the order the Directories line
        // is compared with below.
        for (const int size : {16, 22, 24, 32})
            expected.push_back({size, 2});
        QStringList folders;
        for (const auto& [size, scale] : expected) {
            const QString folder = scale == 1
                                       ? QStringLiteral("%1x%1/gauge").arg(size)
                                       : QStringLiteral("%1x%1@%2/gauge").arg(size).arg(scale);
            folders << folder;
            // Folder 22x22@2 therefore holds files of 44 x 44 pixels.
            const QSize pixels(size * scale, size * scale);
            for (const auto& [picture, image] : {std::pair {QStringLiteral("LEVEL050"), green},
                                                 std::pair {QStringLiteral("LEVEL060"), cyan}}) {
                const QImage file(theme.filePath(folder + "/" + sniIconName(picture) + ".png"));
                // A missing or unreadable file loads as a null image of size 0 x 0 and stops the
                // test here.
                ASSERT_EQ(file.size(), pixels) << folder.toStdString();
                // QImage's comparison also takes the format into account, and a PNG may load in
                // another one, so both sides are converted first.
                EXPECT_EQ(
                    file.convertToFormat(QImage::Format_ARGB32),
                    wholeMultipleImage({image}, pixels).convertToFormat(QImage::Format_ARGB32))
                    << folder.toStdString() << " " << picture.toStdString();
            }
        }
        EXPECT_FALSE(QFileInfo::exists(theme.filePath(
            QStringLiteral("16x16/gauge/") + sniIconName(QStringLiteral("NOIMAGES")) + ".png")));

        // The system's hicolor description lacks 20, 40 and 44 px: ours names every size,
        // each Fixed, so no file of a nearby size is scaled.
        const QStringList index =
            QString::fromUtf8(readAll(theme.filePath(QStringLiteral("index.theme"))))
                .split(QLatin1Char('\n'));
        // The list is searched for a whole line, so a folder too many, too few or out of order
        // fails.
        EXPECT_TRUE(
            index.contains(QStringLiteral("Directories=") + folders.join(QLatin1Char(','))));
        for (qsizetype i = 0; i < folders.size(); ++i) {
            const qsizetype at = index.indexOf(QStringLiteral("[%1]").arg(folders[i]));
            ASSERT_GE(at, 0) << folders[i].toStdString();
            // Only the first three lines after the header are searched, four for a 2x folder, so
            // that a key further down cannot pass for this section's.
            const QStringList section = index.mid(at + 1, expected[i].scale == 1 ? 3 : 4);
            // Size is the size before scaling: 22x22@2 says Size=22 with Scale=2, not Size=44.
            EXPECT_TRUE(section.contains(QStringLiteral("Size=%1").arg(expected[i].size)));
            EXPECT_TRUE(section.contains(QStringLiteral("Type=Fixed")));
            EXPECT_EQ(section.contains(QStringLiteral("Scale=2")), expected[i].scale == 2)
                << folders[i].toStdString();
        }

        // Another picture of the same theme changes the name alone; the folder stays where it was.
        item.setIcon(QStringLiteral("LEVEL060"), {cyan});
        EXPECT_EQ(item.iconName(), sniIconName(QStringLiteral("LEVEL060")));
        EXPECT_EQ(item.iconThemePath(), themePath);
        // A picture the theme lacks: no name, hosts take the pixmaps.
        item.setIcon(QStringLiteral("OTHER"), {green});
        EXPECT_TRUE(item.iconName().isEmpty());
        EXPECT_EQ(item.iconPixmap().size(), 9);
    }
    EXPECT_FALSE(QFileInfo::exists(themePath)) << "the theme outlived its item";
}

TEST(DbusMenuLabelTest, AccessKeysBecomeUnderscores)
{
    // A single & marks the access key and becomes _, && stands for a plain &, and an underscore in
    // the text is doubled so that it is not taken for a mark. An & at the very end still becomes
    // _.
    const std::pair<const char*, const char*> cases[] = {
        {"E&xit", "E_xit"},
        {"&CPU Statistics", "_CPU Statistics"},
        {"Save && Quit", "Save & Quit"},
        {"snake_case", "snake__case"},
        {"plain", "plain"},
        {"end&", "end_"},
    };
    for (const auto& [text, label] : cases)
        EXPECT_EQ(dbusMenuLabel(QString::fromUtf8(text)).toStdString(), label) << text;
}

TEST(SniTypesTest, SignaturesAreThoseOfTheProtocols)
{
    // Made once: the objects register their types with QtDBus.
    DbusMenu menu(nullptr);
    SniItem item(QDBusConnection(QStringLiteral("none")), [](SniClick) {});
    const auto signature = [](QMetaType type) {
        return std::string(QDBusMetaType::typeToSignature(type));
    };
    // Two 32-bit integers for width and height, then the pixels as a byte array. The list and the
    // tool tip nest this signature, so a change to the pixmap shows in all three checks.
    EXPECT_EQ(signature(QMetaType::fromType<SniPixmap>()), "(iiay)");
    EXPECT_EQ(signature(QMetaType::fromType<QList<SniPixmap>>()), "a(iiay)");
    EXPECT_EQ(signature(QMetaType::fromType<SniToolTip>()), "(sa(iiay)ss)");
    // Children travel as variants (av), because a D-Bus signature cannot contain itself.
    EXPECT_EQ(signature(QMetaType::fromType<DbusMenuLayoutItem>()), "(ia{sv}av)");
    EXPECT_EQ(signature(QMetaType::fromType<QList<DbusMenuItemProperties>>()), "a(ia{sv})");
    EXPECT_EQ(signature(QMetaType::fromType<QList<DbusMenuEvent>>()), "a(isvu)");
}

} // namespace
