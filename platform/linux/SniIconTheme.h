#pragma once
// The StatusNotifierItem's private icon theme: the pictures the item may show as a small
// hicolor theme (one folder per common size) in a folder quorvane-XXXXXX of its own, in the
// user's runtime directory when there is one. Hosts that load icons by name read it through
// the item's IconThemePath.
//
// The folder holds a lock file that its process keeps locked for as long as it lives, so a
// folder left by a process that was killed can be told from one in use, and is removed when
// the next theme is made.

#include <QImage>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <vector>

namespace platform {

// A picture the item may show: its resource name and images.
struct SniPicture {
    QString name;
    std::vector<QImage> images;
};

// The icon name under which the item's icon theme holds a picture.
QString sniIconName(const QString& pictureName);

class SniIconTheme final {
public:
    // base: the folder the theme's folder is made in; empty: $XDG_RUNTIME_DIR when it
    // exists, else the temporary folder.
    explicit SniIconTheme(QString base = {});
    // Removes the folder.
    ~SniIconTheme();
    SniIconTheme(const SniIconTheme&) = delete;
    SniIconTheme& operator=(const SniIconTheme&) = delete;

    // Makes the folder, first removing those that killed instances left in the same place,
    // and writes every picture at once: a host that has read the theme does not look for
    // files added later (GTK notices a change only by the theme folder's time, in whole
    // seconds). False when no theme could be written.
    bool write(const std::vector<SniPicture>& pictures);

    // The theme's folder; empty when there is none.
    QString path() const { return m_path; }
    // Whether the theme holds the picture under sniIconName(name).
    bool holds(const QString& name) const { return m_names.contains(name); }

    // Writes the theme again when the file of a picture it holds has gone (its folder
    // deleted under us): at the same path when that can be done safely, else in a new
    // folder (path() changes). Costs one stat when nothing is missing.
    void restore(const QString& name);

    // Removes the folder now; path() becomes empty.
    void remove();

    // Removes the folders quorvane-XXXXXX in base whose process is gone: only real folders
    // of this user whose lock file is held by nobody. Returns how many went.
    static int removeStale(const QString& base);

private:
    bool makeFolder();
    bool makeFolderAt(const QString& path);
    bool writeFiles();
    bool lockFolder();
    QString pictureFile(const QString& name) const;

    QString m_base;
    QString m_path;
    // The folder we made, so that removal never takes a folder put in its place.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    int m_lock = -1;
    std::vector<SniPicture> m_pictures;
    QStringList m_names;
};

} // namespace platform
