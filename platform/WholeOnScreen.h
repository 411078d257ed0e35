#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>

class QRect;
class QSize;
class QWidget;

// Where a window with a remembered place opens: whole on the available
// screen. A place that leaves the window whole there is kept exactly;
// otherwise the window moves in, along each side only as far as it must,
// and a window taller (or wider) than the screen starts at its top (left).
//
// The rule holds for the frame the window manager puts round the window.
// That frame is known only once the window has been framed: until then the
// window is placed by the frame it had when last shown, or that the
// program's last framed window had, and once the window manager has shown
// it the place is checked again with the frame it really has.
class WholeOnScreen : public QObject {
    Q_OBJECT

public:
    // The corner of a frame of `frame`'s size that lies whole in `available`:
    // `wanted` itself when the frame lies whole there already.
    static QPoint Place(const QPoint& wanted, const QSize& frame, const QRect& available);
    // Moves the window's frame corner (as QWidget::move means it) to
    // `wanted`, or as near it as the window lies whole on the screen there
    // (the main screen when `wanted` is on none).
    static void Move(QWidget* window, const QPoint& wanted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WholeOnScreen(QWidget* window);
    QMargins Frame() const;
    QPoint Fitted() const;

    QWidget* window_;
    QPoint wanted_;
    QPoint placed_;
    bool checkWhenShown_ = false;
};
