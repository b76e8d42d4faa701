#pragma once
// Writing a shown form's caption straight to the display server. Qt writes a title in two
// trips to the X server of their own, each answered by a batch of notices that wakes both of
// its threads; a form that retitles itself at every sample (the statistics window) writes
// it with the rest of the sample's drawing instead. Optional as IImageWindows is: with none
// installed, or when it declines, Qt sets the title.

#include <QString>
#include <QWidget>

namespace platform {

class IWindowCaptions {
public:
    virtual ~IWindowCaptions() = default;

    // Puts `caption` on the top-level `window`'s native window as its title, as Qt would;
    // false, doing nothing, when it cannot (no native window yet, a text Qt would encode
    // otherwise, another display than X11).
    virtual bool write(QWidget& window, const QString& caption) = 0;
};

} // namespace platform
