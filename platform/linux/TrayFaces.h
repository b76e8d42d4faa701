#pragma once
// One tray entry as a host of one kind shows it: our own StatusNotifierItem, or our own
// icon window on an XEmbed tray. The notification area keeps what the program gave and
// hands each face only what changed; a face shows it the way its protocol does.

#include "platform/base/Types.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QMenu;
class QWidget;

namespace platform {

class SessionBusLink;

class TrayFace {
public:
    // Removes the entry from its host.
    virtual ~TrayFace() = default;

    // Puts the entry on its host, with what was set so far.
    virtual void show() = 0;
    // The entry's picture; 0 or a handle without a picture: a blank one.
    virtual void setPicture(HICON icon) = 0;
    virtual void setText(const std::string& text) = 0;
    // The menu the host may draw itself; nullptr: none. Hosts that cannot draw one leave the
    // menu to the program, which opens its own at the cursor.
    virtual void setMenu(QMenu* menu) = 0;
};

// What the user did on the entry, as the mouse message the program's window gets
// (WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONUP).
using TrayClicked = std::function<void(UINT mouse)>;

// Our own StatusNotifierItem, on a session bus connection of its own: the watcher forgets
// the item when it goes, with its connection. `lost`: the connection was lost, from the
// event loop. `link`: a connection made already, which the item takes over; nullptr: a new
// one.
std::unique_ptr<TrayFace> makeStatusNotifierFace(TrayClicked clicked, std::function<void()> lost,
                                                 std::unique_ptr<SessionBusLink> link = nullptr);

// Our icon on an XEmbed tray: a window of our own, which Qt's X11 plugin docks as it docks
// its own tray icon's. Not Qt's QSystemTrayIcon: that one first asks the session bus
// whether a StatusNotifierItem host is there, waiting up to 25 s for a watcher that does not
// answer, and keeps a "yes" for the process, showing every later icon on that host instead.
// Docks again when a tray goes and another comes.
std::unique_ptr<TrayFace> makeXembedFace(TrayClicked clicked);

// What the XEmbed face shows, and the window it shows it in while a tray is there. A child
// of the application, so that tests can find it.
class XembedTrayIcon final : public QObject {
    Q_OBJECT

public:
    XembedTrayIcon(TrayClicked clicked, QObject* parent);
    ~XembedTrayIcon() override;

    // Docks the icon on the tray, now if one is there, and again whenever one comes.
    void show();
    bool isVisible() const { return m_shown; }
    // `repaint`: whether the window is to repaint now, or only when Qt paints it next.
    void setIcon(const QIcon& icon, bool repaint = true);
    const QIcon& icon() const { return m_picture; }
    void setToolTip(const QString& text);
    const QString& toolTip() const { return m_toolTip; }
    // The window on the tray; nullptr while there is none.
    QWidget* window() const;

private slots:
    void trayChanged();

private:
    void dock();

    TrayClicked m_clicked;
    QIcon m_picture;
    QString m_toolTip;
    bool m_shown = false;
    QPointer<QWidget> m_window;
};

} // namespace platform
