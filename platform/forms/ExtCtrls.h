#pragma once
// TPanel and TImage: a bevelled panel with a caption, and an image control that shows a
// bitmap surface unscaled at its top-left corner.

#include "Forms.h"
#include "Graphics.h"

#include <QWidget>

#include <memory>
#include <string>

namespace platform {

class IImageWindows;

enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// A control placed in a parent widget by Left/Top/Width/Height or by Align. Its OnResize
// runs after each size change once the control has a window of its own (from its first
// show on), and once when it gets that window; never before.
class TPanel final : public QWidget, public TComponent, public TAlignedControl, public IClientArea {
public:
    explicit TPanel(QWidget* parent, TComponent* owner = nullptr);

    void SetBounds(int left, int top, int width, int height);
    int Width() const { return width(); }
    int Height() const { return height(); }

    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut cut);
    TBevelCut BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TBevelCut cut);
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int width);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int width);
    TColor Color() const { return m_color; }
    void SetColor(TColor color);
    std::string Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);

    // The area inside the bevels and border, where aligned children go.
    QRect ClientRect() const override;

    TNotifyEvent OnResize;

    void placeAt(const QRect& rect) override;
    QWidget* alignedWidget() override { return this; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void settle();
    void updateClientRect();

    TBevelCut m_bevelOuter = TBevelCut::bvRaised;
    TBevelCut m_bevelInner = TBevelCut::bvNone;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    TColor m_color = clBtnFace;
    std::string m_caption;
    bool m_hasWindow = false;
    QSize m_settledSize;
};

// Shows a bitmap surface at its own top-left corner, unscaled and clipped; where the
// surface does not reach, the parent's colour shows. Repaints only what the surface
// reports changed, and moves the shown pixels for a copy within the surface. Where an
// IImageWindows backend is installed and can draw, both go straight to the control's own
// window on the display server while it is shown and in view; Qt paints it otherwise.
class TImage final : public QWidget, public TComponent, public TAlignedControl {
public:
    explicit TImage(QWidget* parent, TComponent* owner = nullptr);
    ~TImage() override;

    void SetBounds(int left, int top, int width, int height);
    int Width() const { return width(); }
    int Height() const { return height(); }

    // The picture's bitmap, created empty (0 x 0) when there is none yet.
    TBitmap& Bitmap();
    bool HasBitmap() const { return m_bitmap != nullptr; }
    // The bitmap's canvas; where there is no bitmap yet, one of the image's size is made.
    TCanvas& Canvas();

    void placeAt(const QRect& rect) override;
    QWidget* alignedWidget() override { return this; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void attach();
    // Whether this change goes to the server; when not, Qt's copy is brought up to date.
    bool onServer();
    // Repaints through Qt when the server was drawn on since Qt last painted everything.
    void repaintFromImage();
    // Changed pixels for the server, gathered until the handler drawing them ends: a
    // sample's column, filled in parts, goes up as one picture.
    void putLater(const QRect& r);
    void putPending();
    void putNow(const QRect& r);
    static void putAllPending() noexcept;

    std::unique_ptr<TBitmap> m_bitmap;
    QRect m_pending;
    IImageWindows* m_server = nullptr;
    bool m_serverDrawn = false;
};

} // namespace platform
