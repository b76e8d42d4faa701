// The StatusNotifierItem's private icon theme on disk: written again when its folder is
// deleted under the running program, before the host is told of the next picture; and the
// folders that killed instances left behind, removed at the next start while every folder
// in use, of another user or of another shape stays.

#include "platform/linux/SniIconTheme.h"
#include "platform/forms/IconEngine.h"
#include "platform/linux/SniItem.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

const QString kShown = QStringLiteral("LEVEL050");
const QString kNext = QStringLiteral("LEVEL060");

QImage picture(QRgb color)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Whether the theme at path holds the picture at every common size, and its description.
bool themeHolds(const QString& path, const QString& name)
{
    const QDir theme(path + QStringLiteral("/hicolor"));
    if (path.isEmpty() || !QFileInfo::exists(theme.filePath(QStringLiteral("index.theme"))))
        return false;
    for (const int size : kCommonIconSizes)
        if (QImage(theme.filePath(
                       QStringLiteral("%1x%1/gauge/%2.png").arg(size).arg(sniIconName(name))))
                .size() != QSize(size, size))
            return false;
    return true;
}

// Whether someone holds the lock on file (this process through another open counts).
bool lockHeld(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

struct Loss {
    const char* name;
    // What goes from the theme's folder; returns whether it took the folder's path.
    std::function<bool(const QString& folder)> remove;
};

void PrintTo(const Loss& loss, std::ostream* out) { *out << loss.name; }

class ThemeLossTest : public ::testing::TestWithParam<Loss> {};

// The theme is written beside the event loop. A host that reads the item meanwhile gets the
// pixmaps and no name; once the theme is whole, the path comes first (GNOME's extension reads
// it only with NewIconThemePath), then the name of the picture shown.
TEST(SniIconThemeTest, AnnouncedOnlyOnceWholePathBeforeName)
{
    const QImage green = picture(qRgba(0, 0xff, 0, 0xff));
    const QImage cyan = picture(qRgba(0, 0xff, 0xff, 0xff));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    struct Announced {
        QString signal;
        QString path;
        QString name;
        bool whole;
    };
    std::vector<Announced> announced;
    {
        SniItem item(QDBusConnection(QStringLiteral("none")), [](SniClick) {});
        const auto note = [&](const char* signal) {
            const QString path = item.iconThemePath();
            announced.push_back({QString::fromLatin1(signal), path, item.iconName(),
                                 themeHolds(path, kShown) && themeHolds(path, kNext)});
        };
        QObject::connect(&item, &SniItem::NewIconThemePath, [&] { note("NewIconThemePath"); });
        QObject::connect(&item, &SniItem::NewIcon, [&] { note("NewIcon"); });
        item.setIconTheme({{kShown, {green}}, {kNext, {cyan}}});
        item.setIcon(kShown, {green});
        ASSERT_EQ(announced.size(), 1U);
        EXPECT_TRUE(announced[0].name.isEmpty()) << "a name before the theme";
        EXPECT_TRUE(announced[0].path.isEmpty()) << "a path before the theme";
        EXPECT_EQ(item.iconPixmap().size(), 9) << "nothing to draw meanwhile";

        ASSERT_TRUE(runUntil(10000, [&] { return announced.size() == 3; }));
        EXPECT_EQ(announced[1].signal.toStdString(), "NewIconThemePath");
        EXPECT_TRUE(announced[1].whole) << "announced half written";
        EXPECT_EQ(announced[2].signal.toStdString(), "NewIcon");
        EXPECT_EQ(announced[2].name, sniIconName(kShown));
        EXPECT_EQ(announced[2].path, announced[1].path);
        runUntil(50);
        EXPECT_EQ(announced.size(), 3U);
    }
    EXPECT_FALSE(QFileInfo::exists(announced.back().path)) << "the theme outlived its item";

    // An item gone while its theme is being written leaves no folder behind.
    for (int i = 0; i < 3; ++i) {
        SniItem item(QDBusConnection(QStringLiteral("none")), [](SniClick) {});
        item.setIconTheme({{kShown, {green}}});
    }
    EXPECT_TRUE(QDir(runtime).entryList({QStringLiteral("quorvane-*")}, QDir::Dirs).isEmpty())
        << QDir(runtime).entryList().join(QLatin1Char(' ')).toStdString();
}

// lxqt-panel draws nothing for a name its theme path does not hold, not even after a restart:
// the item must never announce a picture whose file is gone.
TEST_P(ThemeLossTest, IsWrittenAgainBeforeTheNextPictureIsAnnounced)
{
    const QImage green = picture(qRgba(0, 0xff, 0, 0xff));
    const QImage cyan = picture(qRgba(0, 0xff, 0xff, 0xff));
    const QString outside = QDir::tempPath() + QStringLiteral("/quorvane-test-outside");
    QDir(outside).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(outside));
    QString path;
    QString original;
    {
        SniItem item(QDBusConnection(QStringLiteral("none")), [](SniClick) {});
        item.setIconTheme({{kShown, {green}}, {kNext, {cyan}}});
        item.setIcon(kShown, {green});
        ASSERT_TRUE(runUntil(10000, [&] { return !item.iconName().isEmpty(); }));
        path = item.iconThemePath();
        original = path;
        ASSERT_TRUE(themeHolds(path, kNext));
        const bool pathTaken = GetParam().remove(path);

        struct Announced {
            QString path;
            QString name;
            bool held = false;
        };
        std::vector<Announced> announced;
        QObject::connect(&item, &SniItem::NewIcon, [&] {
            announced.push_back(
                {item.iconThemePath(), item.iconName(), themeHolds(item.iconThemePath(), kNext)});
        });
        // GNOME's extension reads a new path only with its own signal, before the icon.
        QStringList paths;
        QObject::connect(&item, &SniItem::NewIconThemePath, [&](const QString& announcedPath) {
            if (announced.empty())
                paths << announcedPath;
        });
        item.setIcon(kNext, {cyan});
        ASSERT_EQ(announced.size(), 1U);
        EXPECT_TRUE(announced[0].held)
            << "NewIcon for a file that is gone, in " << announced[0].path.toStdString();
        EXPECT_EQ(announced[0].name.toStdString(), sniIconName(kNext).toStdString());
        if (pathTaken) {
            EXPECT_NE(announced[0].path.toStdString(), path.toStdString())
                << "the theme written into a path not ours";
            EXPECT_EQ(paths, QStringList {announced[0].path}) << "the new path not announced";
            EXPECT_TRUE(QFileInfo(path).isSymLink()) << "the link in our place was removed";
        } else {
            EXPECT_EQ(announced[0].path.toStdString(), path.toStdString());
            EXPECT_TRUE(paths.isEmpty());
        }
        // The folder written again is locked as the first one was: in use now, found
        // stale once this process is gone.
        EXPECT_TRUE(lockHeld(item.iconThemePath() + QStringLiteral("/lock")));
        EXPECT_EQ(SniIconTheme::removeStale(QFileInfo(path).path()), 0);
        EXPECT_TRUE(themeHolds(item.iconThemePath(), kShown));
        path = item.iconThemePath();
    }
    EXPECT_FALSE(QFileInfo::exists(path)) << "the theme outlived its item";
    EXPECT_TRUE(QDir(outside).exists()) << "the item removed a folder not its own";
    if (QFileInfo(original).isSymLink())
        QFile::remove(original);
    QDir(outside).removeRecursively();
}

INSTANTIATE_TEST_SUITE_P(
    Folder, ThemeLossTest,
    ::testing::Values(
        Loss {"WholeFolder",
              [](const QString& folder) { return !QDir(folder).removeRecursively(); }},
        Loss {"ThemeInside",
              [](const QString& folder) {
                  return !QDir(folder + QStringLiteral("/hicolor")).removeRecursively();
              }},
        Loss {"PictureFiles",
              [](const QString& folder) {
                  for (const int size : kCommonIconSizes)
                      QFile::remove(folder + QStringLiteral("/hicolor/%1x%1/gauge/%2.png")
                                                 .arg(size)
                                                 .arg(sniIconName(kNext)));
                  return false;
              }},
        // Someone else's link where the folder was: a new folder, the link left alone.
        Loss {"PathTakenByALink",
              [](const QString& folder) {
                  QDir(folder).removeRecursively();
                  return QFile::link(QDir::tempPath() + QStringLiteral("/quorvane-test-outside"),
                                     folder);
              }}),
    [](const ::testing::TestParamInfo<Loss>& param) { return std::string(param.param.name); });

TEST(ThemeLossTest, NothingMissingChangesNothing)
{
    SniIconTheme theme;
    ASSERT_TRUE(theme.write({{kShown, {picture(qRgba(0, 0xff, 0, 0xff))}}}));
    const QString path = theme.path();
    theme.restore(kShown);
    theme.restore(QStringLiteral("NOTHELD"));
    EXPECT_EQ(theme.path().toStdString(), path.toStdString());
    EXPECT_TRUE(theme.holds(kShown));
    EXPECT_FALSE(theme.holds(QStringLiteral("NOTHELD")));
    theme.remove();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(theme.path().isEmpty());
    EXPECT_FALSE(theme.holds(kShown));
}

// A child process that holds a lock on a file until it is killed.
class LockHolder {
public:
    explicit LockHolder(const QString& file)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        const QByteArray path = QFile::encodeName(file);
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls in the child of a process that may have threads.
            const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
            const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char ok = '0';
        m_locked = m_pid > 0 && ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
    }
    ~LockHolder()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    bool m_locked = false;
};

enum class Lock { None, Free, HeldByAChild, LinkToAFreeFile };

struct Leftover {
    const char* name;
    const char* folder;
    Lock lock;
    bool stale;
    // Changes the folder after it is made: another owner, a link in its place.
    std::function<bool(const QString& base, const QString& folder)> alter = {};
};

void PrintTo(const Leftover& leftover, std::ostream* out) { *out << leftover.name; }

class LeftoverThemeTest : public ::testing::TestWithParam<Leftover> {};

// At start the theme takes away only what provably nobody uses: a dead instance's folder
// on tmpfs is memory that nothing else frees.
TEST_P(LeftoverThemeTest, GoesAtTheNextStartOnlyWhenItsOwnerIsProvablyGone)
{
    const Leftover& c = GetParam();
    QTemporaryDir base;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(base.isValid() && elsewhere.isValid());
    const QString folder = base.filePath(QString::fromLatin1(c.folder));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/hicolor/16x16/gauge")));
    const QString lock = folder + QStringLiteral("/lock");
    const QString freeFile = elsewhere.filePath(QStringLiteral("lock"));
    ASSERT_TRUE(QFile(freeFile).open(QIODevice::WriteOnly));
    if (c.lock == Lock::LinkToAFreeFile) {
        ASSERT_TRUE(QFile::link(freeFile, lock));
    } else if (c.lock != Lock::None) {
        ASSERT_TRUE(QFile(lock).open(QIODevice::WriteOnly));
    }
    std::unique_ptr<LockHolder> holder;
    if (c.lock == Lock::HeldByAChild) {
        holder = std::make_unique<LockHolder>(lock);
        ASSERT_TRUE(holder->locked());
    }
    if (c.alter && !c.alter(base.path(), folder))
        GTEST_SKIP() << "cannot make this case here";
    const QFileInfo before(folder);

    // The next start: a new theme in the same place.
    SniIconTheme theme(base.path());
    ASSERT_TRUE(theme.write({{kShown, {picture(qRgba(0, 0xff, 0, 0xff))}}}));
    EXPECT_TRUE(themeHolds(theme.path(), kShown));
    if (c.stale) {
        EXPECT_FALSE(QFileInfo::exists(folder)) << "a dead instance's folder kept";
    } else {
        const QFileInfo after(folder);
        EXPECT_TRUE(after.exists() || after.isSymLink()) << "removed";
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_TRUE(QFileInfo::exists(freeFile));
    }
    // Another theme made now keeps this one: its process is alive.
    SniIconTheme second(base.path());
    ASSERT_TRUE(second.write({{kShown, {picture(qRgba(0, 0xff, 0, 0xff))}}}));
    EXPECT_TRUE(themeHolds(theme.path(), kShown)) << "a live theme removed";
    EXPECT_NE(second.path().toStdString(), theme.path().toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Folder, LeftoverThemeTest,
    ::testing::Values(
        Leftover {"DeadInstance", "quorvane-Ab3xY9", Lock::Free, true},
        Leftover {"LockHeldByARunningProcess", "quorvane-Ab3xY9", Lock::HeldByAChild, false},
        Leftover {"NoLockFile", "quorvane-Ab3xY9", Lock::None, false},
        Leftover {"LockFileIsALink", "quorvane-Ab3xY9", Lock::LinkToAFreeFile, false},
        Leftover {"NameTooShort", "quorvane-Ab3xY", Lock::Free, false},
        Leftover {"NameTooLong", "quorvane-Ab3xY9z", Lock::Free, false},
        Leftover {"NameOfAnotherProgram", "quorvanex-Ab3xY", Lock::Free, false},
        Leftover {"NameWithAPunctuationMark", "quorvane-Ab.xY9", Lock::Free, false},
        // The stale-looking folder elsewhere, a link to it under the pattern.
        Leftover {"LinkToADeadFolder", "dead", Lock::Free, false,
                  [](const QString& base, const QString& folder) {
                      return QFile::link(folder, base + QStringLiteral("/quorvane-Lk1234"));
                  }},
        Leftover {"FileInsteadOfAFolder", "quorvane-Fi1234", Lock::None, false,
                  [](const QString&, const QString& folder) {
                      QDir(folder).removeRecursively();
                      return QFile(folder).open(QIODevice::WriteOnly);
                  }},
        // Only root can give a folder away.
        Leftover {"AnotherUsersFolder", "quorvane-Us1234", Lock::Free, false,
                  [](const QString&, const QString& folder) {
                      return ::geteuid() == 0 &&
                             ::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0;
                  }}),
    [](const ::testing::TestParamInfo<Leftover>& param) { return std::string(param.param.name); });

} // namespace
