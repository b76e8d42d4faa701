#include "TrayFaces.h"

#include "SessionBus.h"
#include "SniItem.h"
#include "XembedTrayWatch.h"
#include "platform/api/Resources.h"
#include "platform/api/Windows.h"
#include "platform/base/Backend.h"
#include "platform/base/LocalText.h"
#include "platform/forms/IconEngine.h"
#include "platform/forms/ImageWindows.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <qpa/qplatformnativeinterface.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace platform {

namespace {

QImage blankImage()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QIcon trayIcon(HICON icon)
{
    const QIcon shown = icon ? iconForHandle(icon) : QIcon();
    return shown.isNull() ? wholeMultipleIcon({blankImage()}) : shown;
}

// Every picture the program holds: any of them may be the entry's next.
std::vector<SniPicture> itemPictures()
{
    std::vector<SniPicture> pictures;
    for (const HICON icon : iconHandles())
        pictures.push_back({QString::fromStdString(iconName(icon)), iconResource(icon)->images});
    return pictures;
}

class StatusNotifierFace final : public TrayFace {
public:
    StatusNotifierFace(TrayClicked clicked, std::function<void()> lost,
                       std::unique_ptr<SessionBusLink> link)
        : m_link(adopted(std::move(link), std::move(lost))),
          // A child of the application, so that tests can find it.
          m_item(
              m_link->connection(),
              [clicked = std::move(clicked)](SniClick click) {
                  switch (click) {
                  case SniClick::Activate:
                      // StatusNotifierItem hosts send no double-click: their primary click
                      // is the activation gesture, which is what a double-click means
                      // elsewhere.
                      clicked(WM_LBUTTONDBLCLK);
                      break;
                  case SniClick::ContextMenu: clicked(WM_RBUTTONUP); break;
                  case SniClick::SecondaryActivate: break;
                  }
              },
              qApp)
    {
        m_item.setIconTheme(itemPictures());
        setPicture(0);
    }

    void show() override { m_item.registerWithWatcher(); }

    void setPicture(HICON icon) override
    {
        const IconResource* resource = icon ? iconResource(icon) : nullptr;
        if (resource)
            m_item.setIcon(QString::fromStdString(iconName(icon)), resource->images);
        else
            m_item.setIcon(QString(), {blankImage()});
    }

    void setText(const std::string& text) override { m_item.setToolTip(localText(text.c_str())); }

    void setMenu(QMenu* menu) override { m_item.setMenu(menu); }

private:
    static std::unique_ptr<SessionBusLink> adopted(std::unique_ptr<SessionBusLink> link,
                                                   std::function<void()> lost)
    {
        if (!link)
            return std::make_unique<SessionBusLink>(QString(), std::move(lost));
        link->setLost(std::move(lost));
        return link;
    }

    std::unique_ptr<SessionBusLink> m_link;
    SniItem m_item;
};

// The icon's window on the tray, which only shows the picture and tells the clicks.
// WORKAROUND: named as Qt names its own tray icon's widget, so that Qt's X11 plugin makes
// its window a tray icon's: with the tray's visual and the XEmbed information, asks the tray
// to dock it as it makes it, and leaves the mapping to the tray.
class XembedIconWindow final : public QWidget {
public:
    XembedIconWindow(const XembedTrayIcon& icon, TrayClicked clicked)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint),
          m_icon(icon), m_clicked(std::move(clicked))
    {
        setObjectName(QStringLiteral("QSystemTrayIconSys"));
        setToolTip(icon.toolTip());
        setAttribute(Qt::WA_AlwaysShowToolTips);
        setAttribute(Qt::WA_QuitOnClose, false);
        setAttribute(Qt::WA_TranslucentBackground);
        // The size trays expect before they give their own.
        setGeometry(QRect(0, 0, 22, 22));
        setMinimumSize(22, 22);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_icon.icon().paint(&painter, rect());
    }

    // A press that follows one of the same button within the double-click time comes as a
    // double-click: for the right button it is the right-click it is (the menu closed with
    // Escape, or a window opened from it, and the next right-click soon after).
    void mousePressEvent(QMouseEvent* event) override { click(event->button(), false); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { click(event->button(), true); }

private:
    void click(Qt::MouseButton button, bool twice)
    {
        if (button == Qt::LeftButton)
            m_clicked(twice ? WM_LBUTTONDBLCLK : WM_LBUTTONUP);
        else if (button == Qt::RightButton)
            m_clicked(WM_RBUTTONUP);
    }

    const XembedTrayIcon& m_icon;
    TrayClicked m_clicked;
};

class XembedFace final : public TrayFace {
public:
    explicit XembedFace(TrayClicked clicked)
        // A child of the application, so that tests can find it.
        : m_icon(new XembedTrayIcon(std::move(clicked), qApp))
    {
        m_icon->setIcon(trayIcon(0));
    }

    ~XembedFace() override
    {
        if (m_widget && m_server && Backend<IImageWindows>::installed() == m_server)
            m_server->untrack(*m_widget);
        delete m_icon.data();
    }

    void show() override { m_icon->show(); }

    // The window repaints through its backing store after a posted update: a pass of the
    // event loop, a paint and a flush of their own at each change of picture. Where the
    // window takes the image's pixels, the picture goes straight to it instead, in the tick's
    // flush. Each picture is painted once per window by the window's own code (the widget
    // grabbed, background and all) and kept.
    void setPicture(HICON icon) override
    {
        const QIcon picture = trayIcon(icon);
        QWidget* widget = iconWidget();
        if (!widget || !m_server || !m_server->drawable(*widget)) {
            m_icon->setIcon(picture);
            return;
        }
        // Painted by Qt when the window is exposed or resized; no repaint now.
        m_icon->setIcon(picture, false);
        if (widget->internalWinId() != m_paintedFor || widget->size() != m_paintedSize) {
            m_painted.clear();
            m_paintedFor = widget->internalWinId();
            m_paintedSize = widget->size();
        }
        QImage& painted = m_painted[icon];
        if (painted.isNull())
            painted = widget->grab().toImage();
        m_server->put(*widget, painted, painted.rect());
    }
    void setText(const std::string& text) override { m_icon->setToolTip(localText(text.c_str())); }
    // The program opens its own menu at the cursor.
    void setMenu(QMenu*) override {}

private:
    // Tracked for pictures put straight on its window from the first change of picture, so
    // that the start makes no round trip for it.
    QWidget* iconWidget()
    {
        if (m_widget)
            return m_widget;
        QWidget* widget = m_icon->window();
        if (!widget)
            return nullptr;
        m_widget = widget;
        m_server = Backend<IImageWindows>::installed();
        if (m_server && !m_server->available())
            m_server = nullptr;
        if (m_server) {
            m_server->track(*widget, [widget] { widget->update(); });
            QObject::connect(widget, &QObject::destroyed, m_icon,
                             [this, widget] { forget(widget); });
        }
        return widget;
    }

    void forget(QWidget* widget)
    {
        if (m_server && Backend<IImageWindows>::installed() == m_server)
            m_server->untrack(*widget);
        m_painted.clear();
        m_paintedFor = 0;
    }

    QPointer<XembedTrayIcon> m_icon;
    QPointer<QWidget> m_widget;
    IImageWindows* m_server = nullptr;
    std::map<HICON, QImage> m_painted;
    WId m_paintedFor = 0;
    QSize m_paintedSize;
};

} // namespace

std::unique_ptr<TrayFace> makeStatusNotifierFace(TrayClicked clicked, std::function<void()> lost,
                                                 std::unique_ptr<SessionBusLink> link)
{
    return std::make_unique<StatusNotifierFace>(std::move(clicked), std::move(lost),
                                                std::move(link));
}

XembedTrayIcon::XembedTrayIcon(TrayClicked clicked, QObject* parent)
    : QObject(parent), m_clicked(std::move(clicked))
{
    // Told by Qt's X11 plugin when the tray goes or another comes; other platforms have no
    // tray to tell of.
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native && native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0)
        connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(trayChanged()));
}

XembedTrayIcon::~XembedTrayIcon() { delete m_window.data(); }

void XembedTrayIcon::show()
{
    m_shown = true;
    if (!m_window)
        dock();
}

void XembedTrayIcon::setIcon(const QIcon& icon, bool repaint)
{
    m_picture = icon;
    if (m_window && repaint)
        m_window->update();
}

void XembedTrayIcon::setToolTip(const QString& text)
{
    m_toolTip = text;
    if (m_window)
        m_window->setToolTip(text);
}

QWidget* XembedTrayIcon::window() const { return m_window; }

// A new window for the new tray, as Qt's own tray icon does: a tray docks a window once.
void XembedTrayIcon::trayChanged()
{
    delete m_window.data();
    if (m_shown)
        dock();
}

// WORKAROUND: Qt gives a window the application's icon (every size of it, drawn and sent to
// the X server twice) as it makes it, before the tray is asked to dock it: half a
// millisecond that no tray shows. The application's icon is held aside while the window is
// made, and the window marked as having its own, so that the icon's coming back is not sent
// to it.
void XembedTrayIcon::dock()
{
    if (!pluginTrayWindow())
        return;
    const QIcon application = QApplication::windowIcon();
    QApplication::setWindowIcon(QIcon());
    m_window = new XembedIconWindow(*this, m_clicked);
    m_window->show();
    m_window->setAttribute(Qt::WA_SetWindowIcon);
    QApplication::setWindowIcon(application);
}

std::unique_ptr<TrayFace> makeXembedFace(TrayClicked clicked)
{
    return std::make_unique<XembedFace>(std::move(clicked));
}

} // namespace platform
