#include "TrayFaces.h"

#include "SessionBus.h"
#include "SniItem.h"
#include "platform/api/Resources.h"
#include "platform/api/Windows.h"
#include "platform/base/Backend.h"
#include "platform/forms/IconEngine.h"
#include "platform/forms/ImageWindows.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSystemTrayIcon>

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
    StatusNotifierFace(TrayClicked clicked, std::function<void()> lost)
        : m_link(QString(), std::move(lost)),
          // A child of the application, so that tests can find it.
          m_item(
              m_link.connection(),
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

    void setText(const std::string& text) override
    {
        m_item.setToolTip(QString::fromLocal8Bit(text.c_str()));
    }

    void setMenu(QMenu* menu) override { m_item.setMenu(menu); }

private:
    SessionBusLink m_link;
    SniItem m_item;
};

// WORKAROUND: Qt's XEmbed icon takes a press that follows one of the same button within the
// double-click time as a double-click, and has none for the right button: a right-click soon
// after the last (the menu closed with Escape, or a window opened from it) opened nothing.
// Such a double-click is the right-click it is.
class RightDoubleClick final : public QObject {
public:
    explicit RightDoubleClick(std::function<void()> context) : m_context(std::move(context)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonDblClick ||
            static_cast<QMouseEvent*>(event)->button() != Qt::RightButton ||
            !watched->inherits("QSystemTrayIconSys"))
            return false;
        m_context();
        return true;
    }

private:
    std::function<void()> m_context;
};

class XembedFace final : public TrayFace {
public:
    explicit XembedFace(TrayClicked clicked)
        // A child of the application, so that tests can find it.
        : m_tray(new QSystemTrayIcon(qApp)),
          m_rightDoubleClick([clicked] { clicked(WM_RBUTTONUP); })
    {
        m_tray->setIcon(trayIcon(0));
        QObject::connect(m_tray, &QSystemTrayIcon::activated, m_tray,
                         [clicked = std::move(clicked)](QSystemTrayIcon::ActivationReason reason) {
                             switch (reason) {
                             case QSystemTrayIcon::Trigger: clicked(WM_LBUTTONUP); break;
                             case QSystemTrayIcon::DoubleClick: clicked(WM_LBUTTONDBLCLK); break;
                             case QSystemTrayIcon::Context: clicked(WM_RBUTTONUP); break;
                             default: break;
                             }
                         });
        // The icon's own widget is Qt's, made again when a tray comes back: watched through
        // the application.
        qApp->installEventFilter(&m_rightDoubleClick);
    }

    ~XembedFace() override
    {
        qApp->removeEventFilter(&m_rightDoubleClick);
        if (m_widget && m_server && Backend<IImageWindows>::installed() == m_server)
            m_server->untrack(*m_widget);
        if (m_tray) {
            m_tray->hide();
            delete m_tray.data();
        }
    }

    // WORKAROUND: Qt gives the icon's window the application's icon (every size of it, drawn
    // and sent to the X server twice) before it asks the tray to dock it, half a millisecond
    // that no tray shows. The application's icon is held aside while the window is made, and
    // the window marked as having its own, so that the icon's coming back is not sent to it.
    void show() override
    {
        const QIcon application = QApplication::windowIcon();
        QApplication::setWindowIcon(QIcon());
        m_tray->show();
        if (QWidget* widget = qtIconWidget())
            widget->setAttribute(Qt::WA_SetWindowIcon);
        QApplication::setWindowIcon(application);
    }

    // Qt repaints the icon's window through its backing store after a posted update: a pass
    // of the event loop, a paint and a flush of their own at each change of picture. Where
    // the window takes the image's pixels, the picture goes straight to it instead, in the
    // tick's flush. Each picture is painted once per window by Qt's own code (the widget
    // grabbed, background and all) and kept. Qt's icon still follows, without its repaint,
    // so that Qt paints the current picture when the window is exposed or resized.
    void setPicture(HICON icon) override
    {
        const QIcon picture = trayIcon(icon);
        QWidget* widget = iconWidget();
        if (!widget || !m_server || !m_server->drawable(*widget)) {
            m_tray->setIcon(picture);
            return;
        }
        // WORKAROUND: no other way to give Qt the icon without its repaint.
        widget->setAttribute(Qt::WA_UpdatesDisabled);
        m_tray->setIcon(picture);
        widget->setAttribute(Qt::WA_UpdatesDisabled, false);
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
    void setText(const std::string& text) override
    {
        m_tray->setToolTip(QString::fromLocal8Bit(text.c_str()));
    }
    // The program opens its own menu at the cursor.
    void setMenu(QMenu*) override {}

private:
    // Qt's own widget for the icon, once it has made one.
    static QWidget* qtIconWidget()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("QSystemTrayIconSys"))
                return widget;
        return nullptr;
    }

    // Tracked for pictures put straight on its window from the first change of picture, so
    // that the start makes no round trip for it.
    QWidget* iconWidget()
    {
        if (m_widget)
            return m_widget;
        QWidget* widget = qtIconWidget();
        if (!widget)
            return nullptr;
        m_widget = widget;
        m_server = Backend<IImageWindows>::installed();
        if (m_server && !m_server->available())
            m_server = nullptr;
        if (m_server) {
            m_server->track(*widget, [widget] { widget->update(); });
            QObject::connect(widget, &QObject::destroyed, m_tray,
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

    QPointer<QSystemTrayIcon> m_tray;
    RightDoubleClick m_rightDoubleClick;
    QPointer<QWidget> m_widget;
    IImageWindows* m_server = nullptr;
    std::map<HICON, QImage> m_painted;
    WId m_paintedFor = 0;
    QSize m_paintedSize;
};

} // namespace

std::unique_ptr<TrayFace> makeStatusNotifierFace(TrayClicked clicked, std::function<void()> lost)
{
    return std::make_unique<StatusNotifierFace>(std::move(clicked), std::move(lost));
}

std::unique_ptr<TrayFace> makeXembedFace(TrayClicked clicked)
{
    return std::make_unique<XembedFace>(std::move(clicked));
}

} // namespace platform
