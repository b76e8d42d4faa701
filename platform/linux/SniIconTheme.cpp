#include "SniIconTheme.h"

#include "platform/forms/IconEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <system_error>
#include <thread>

namespace platform {

namespace {

// The folders' names: the prefix and mkdtemp's six letters or digits.
constexpr char kPrefix[] = "quorvane-";
constexpr std::size_t kRandomLength = 6;
constexpr char kLockFile[] = "lock";

// Closes a descriptor when it goes out of scope.
struct Fd {
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int release()
    {
        const int f = fd;
        fd = -1;
        return f;
    }
    int fd;
};

bool themeFolderName(const char* name)
{
    const std::size_t prefix = std::size(kPrefix) - 1;
    if (std::strlen(name) != prefix + kRandomLength || std::strncmp(name, kPrefix, prefix) != 0)
        return false;
    return std::all_of(name + prefix, name + prefix + kRandomLength, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

bool ownedByUs(const struct stat& st) { return st.st_uid == ::geteuid(); }

// The folders' last part. Not one of the system hicolor description's contexts ("apps",
// "status", ...): KDE's icon loader reads only that description, never ours, so it finds no
// picture by name and Plasma draws IconPixmap, which it takes at the size it draws (44 px at
// 200 %, where a name of ours would be the 48 px file scaled down). Hosts that read our
// description find the names.
constexpr char kContext[] = "gauge";

// One folder of the theme: pictures of size x size points at a scale (device pixels per
// point).
struct ThemeFolder {
    int size;
    int scale;

    QString path() const
    {
        return scale == 1 ? QStringLiteral("%1x%1/%2").arg(size).arg(QLatin1String(kContext))
                          : QStringLiteral("%1x%1@%2/%3")
                                .arg(size)
                                .arg(scale)
                                .arg(QLatin1String(kContext));
    }
    int pixels() const { return size * scale; }
};

// Every common size, and the slots of panels at 200 % for hosts that ask by scale.
std::vector<ThemeFolder> themeFolders()
{
    std::vector<ThemeFolder> folders;
    for (const int size : kCommonIconSizes)
        folders.push_back({size, 1});
    for (const int size : {16, 22, 24, 32})
        folders.push_back({size, 2});
    return folders;
}

// The theme's description. Hosts that put our folder first in their search path read it in
// place of the system's hicolor one, which lacks 20, 40 and 44 px; Fixed: a host is given
// the file of the size it asked for as it is, never one of a nearby size scaled.
QByteArray themeIndex()
{
    QStringList folders;
    QString sections;
    for (const ThemeFolder& folder : themeFolders()) {
        folders << folder.path();
        sections += QStringLiteral("\n[%1]\nSize=%2\n").arg(folder.path()).arg(folder.size);
        if (folder.scale != 1)
            sections += QStringLiteral("Scale=%1\n").arg(folder.scale);
        sections += QStringLiteral("Context=Applications\nType=Fixed\n");
    }
    return QStringLiteral("[Icon Theme]\nName=%1\nHidden=true\nDirectories=%2\n%3")
        .arg(QCoreApplication::applicationName(), folders.join(QLatin1Char(',')), sections)
        .toUtf8();
}

// Private folders in the user's runtime directory when there is one: other users cannot
// read or replace them there.
QString defaultBase()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QDir(runtime).exists() ? runtime : QDir::tempPath();
}

} // namespace

QString sniIconName(const QString& pictureName)
{
    // The program's name first: a host may look in the desktop's own theme before ours.
    const QString program = QCoreApplication::applicationName().toLower();
    return program.isEmpty() ? pictureName.toLower()
                             : program + QLatin1Char('-') + pictureName.toLower();
}

SniIconTheme::SniIconTheme(QString base) : m_base(base.isEmpty() ? defaultBase() : std::move(base))
{
}

SniIconTheme::~SniIconTheme() { remove(); }

bool SniIconTheme::write(const std::vector<SniPicture>& pictures)
{
    m_pictures.clear();
    for (const SniPicture& picture : pictures)
        if (!picture.name.isEmpty() && !picture.images.empty() &&
            std::none_of(m_pictures.begin(), m_pictures.end(),
                         [&](const SniPicture& p) { return p.name == picture.name; }))
            m_pictures.push_back(picture);
    if (m_path.isEmpty()) {
        // A killed instance's folder on tmpfs is memory that nothing else would free.
        removeStale(m_base);
        if (!makeFolder())
            return false;
    }
    if (writeFiles())
        return true;
    remove();
    return false;
}

void SniIconTheme::restore(const QString& name)
{
    if (!holds(name))
        return;
    // The one look per picture change: everything is written at once, so one file gone
    // means the folder was cleaned out.
    struct stat st {};
    if (::stat(QFile::encodeName(pictureFile(name)).constData(), &st) == 0)
        return;
    const QString old = m_path;
    m_names.clear();
    if (makeFolderAt(old) && lockFolder() && writeFiles())
        return;
    // Something not ours took the path (or it cannot be written): a new folder, and the
    // old path is left to whoever has it now.
    remove();
    if (!makeFolder() || !writeFiles())
        remove();
}

void SniIconTheme::remove()
{
    struct stat st {};
    if (!m_path.isEmpty() && ::lstat(QFile::encodeName(m_path).constData(), &st) == 0 &&
        S_ISDIR(st.st_mode) && st.st_dev == m_device && st.st_ino == m_inode)
        QDir(m_path).removeRecursively();
    // Unlocked only once the folder is gone: a sweep in another process must never see it
    // half removed and unlocked.
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
    m_path.clear();
    m_names.clear();
}

int SniIconTheme::removeStale(const QString& base)
{
    Fd baseFd {::open(QFile::encodeName(base).constData(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (baseFd.fd < 0)
        return 0;
    const int listFd = ::dup(baseFd.fd);
    DIR* entries = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!entries) {
        if (listFd >= 0)
            ::close(listFd);
        return 0;
    }
    QStringList stale;
    // Locks taken stay held until the folders are gone, so no second sweep removes them
    // at the same time as a new instance reads them.
    std::vector<int> locks;
    while (const dirent* entry = ::readdir(entries)) {
        if (!themeFolderName(entry->d_name))
            continue;
        // O_NOFOLLOW: a link under the name is refused, a folder it points at left alone.
        Fd folder {
            ::openat(baseFd.fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
        struct stat folderStat {};
        if (folder.fd < 0 || ::fstat(folder.fd, &folderStat) != 0 || !ownedByUs(folderStat))
            continue;
        Fd lock {::openat(folder.fd, kLockFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
        struct stat lockStat {};
        if (lock.fd < 0 || ::fstat(lock.fd, &lockStat) != 0 || !S_ISREG(lockStat.st_mode) ||
            !ownedByUs(lockStat))
            continue;
        // Held: its process lives. A folder without a lock is being made, or is not ours.
        if (::flock(lock.fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still the folder that was checked, not something put under its name since.
        struct stat now {};
        if (::fstatat(baseFd.fd, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) != 0 ||
            now.st_dev != folderStat.st_dev || now.st_ino != folderStat.st_ino)
            continue;
        stale << QDir(base).filePath(QFile::decodeName(entry->d_name));
        locks.push_back(lock.release());
    }
    ::closedir(entries);
    int removed = 0;
    for (const QString& folder : stale)
        removed += QDir(folder).removeRecursively() ? 1 : 0;
    for (const int lock : locks)
        ::close(lock);
    return removed;
}

bool SniIconTheme::makeFolder()
{
    QByteArray name = QFile::encodeName(QDir(m_base).filePath(QString::fromLatin1(kPrefix))) +
                      QByteArray(kRandomLength, 'X');
    if (!::mkdtemp(name.data()))
        return false;
    m_path = QFile::decodeName(name);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        m_path.clear();
        return false;
    }
    m_device = st.st_dev;
    m_inode = st.st_ino;
    return lockFolder();
}

bool SniIconTheme::makeFolderAt(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    // Our own folder still there (only its contents went), or one made anew here. An
    // existing one of any other kind may be another instance's that took the free name.
    const bool made = ::mkdir(name.constData(), 0700) == 0;
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || !ownedByUs(st))
        return false;
    if (!made && (st.st_dev != m_device || st.st_ino != m_inode))
        return false;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_path = path;
    return true;
}

bool SniIconTheme::lockFolder()
{
    Fd folder {::open(QFile::encodeName(m_path).constData(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat st {};
    if (folder.fd < 0 || ::fstat(folder.fd, &st) != 0 || st.st_dev != m_device ||
        st.st_ino != m_inode)
        return false;
    // Locked under a name no sweep looks at, then renamed: a sweep never finds the lock
    // file unlocked while this process lives. CLOEXEC: a program we start must not keep
    // the folder alive after us.
    constexpr char kNewLock[] = "lock.new";
    Fd lock {
        ::openat(folder.fd, kNewLock, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (lock.fd < 0 || ::flock(lock.fd, LOCK_EX | LOCK_NB) != 0 ||
        ::renameat(folder.fd, kNewLock, folder.fd, kLockFile) != 0)
        return false;
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = lock.release();
    return true;
}

namespace {

// Writes picture at the size of every folder of theme. Folders of the same pixels (32x32 and
// 16x16@2, ...) share one file: each file written costs start-up time.
bool writePicture(const QDir& theme, const std::vector<ThemeFolder>& folders,
                  const SniPicture& picture)
{
    const QString file = QLatin1Char('/') + sniIconName(picture.name) + QStringLiteral(".png");
    std::map<int, QByteArray> filesOfPixels;
    return std::all_of(folders.begin(), folders.end(), [&](const ThemeFolder& folder) {
        const QString path = theme.filePath(folder.path() + file);
        const QByteArray name = QFile::encodeName(path);
        const auto same = filesOfPixels.find(folder.pixels());
        if (same != filesOfPixels.end() && ::link(same->second.constData(), name.constData()) == 0)
            return true;
        const QSize pixels(folder.pixels(), folder.pixels());
        if (!wholeMultipleImage(picture.images, pixels).save(path, "PNG"))
            return false;
        filesOfPixels.emplace(folder.pixels(), name);
        return true;
    });
}

} // namespace

bool SniIconTheme::writeFiles()
{
    m_names.clear();
    const QDir theme(m_path + QStringLiteral("/hicolor"));
    const std::vector<ThemeFolder> folders = themeFolders();
    for (const ThemeFolder& folder : folders)
        if (!theme.mkpath(folder.path()))
            return false;
    // Each picture's files on a core of its own: the theme is most of the time from start to
    // icon on a StatusNotifierItem host.
    std::vector<char> written(m_pictures.size(), 0);
    std::atomic<std::size_t> next {0};
    const auto writeSome = [&] {
        for (std::size_t i = next++; i < m_pictures.size(); i = next++)
            written[i] = writePicture(theme, folders, m_pictures[i]) ? 1 : 0;
    };
    const unsigned cores = std::max(1U, std::min(4U, std::thread::hardware_concurrency()));
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < cores; ++i) {
        try {
            helpers.emplace_back(writeSome);
        } catch (const std::system_error&) {
            break; // no thread to be had: this one writes the rest
        }
    }
    writeSome();
    for (std::thread& helper : helpers)
        helper.join();
    QStringList names;
    for (std::size_t i = 0; i < m_pictures.size(); ++i)
        if (written[i])
            names << m_pictures[i].name;
    QFile index(theme.filePath(QStringLiteral("index.theme")));
    if (!index.open(QIODevice::WriteOnly) || index.write(themeIndex()) < 0 || !index.flush())
        return false;
    m_names = names;
    return true;
}

QString SniIconTheme::pictureFile(const QString& name) const
{
    return QStringLiteral("%1/hicolor/%2/%3.png")
        .arg(m_path, themeFolders().front().path(), sniIconName(name));
}

} // namespace platform
