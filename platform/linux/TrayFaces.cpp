#include "TrayFaces.h"

#include "SessionBus.h"
#include "SniItem.h"
#include "platform/api/Resources.h"
#include "platform/api/Windows.h"
#include "platform/forms/IconEngine.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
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
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->inherits("QSystemTrayIconSys"))
                widget->setAttribute(Qt::WA_SetWindowIcon);
        QApplication::setWindowIcon(application);
    }
    void setPicture(HICON icon) override { m_tray->setIcon(trayIcon(icon)); }
    void setText(const std::string& text) override
    {
        m_tray->setToolTip(QString::fromLocal8Bit(text.c_str()));
    }
    // The program opens its own menu at the cursor.
    void setMenu(QMenu*) override {}

private:
    QPointer<QSystemTrayIcon> m_tray;
    RightDoubleClick m_rightDoubleClick;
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
