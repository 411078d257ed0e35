#pragma once

#include <QObject>

class QWidget;
class QWindow;

// Shows a hidden top-level window behind the window in front: not activated,
// and never stacked over that window, not even for a moment.
//
// A window that maps with user time 0 is not given the keyboard, but Openbox
// (3.6) raises every new window it does not focus to the top of its layer as
// it manages it, so the window would flash over the one the user works in
// before any lower the program sends. The window therefore maps in the layer
// below the normal windows (_NET_WM_STATE_BELOW written while it is still
// withdrawn), where that raise stays under every normal window. Once the
// window manager has mapped it, it is asked to leave that layer; Openbox then
// stacks a window it is not focusing just below the focused window of the
// same layer, which is the window in front.
class MapBelow : public QObject {
    Q_OBJECT

public:
    static void Show(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MapBelow(QWindow* handle);

    QWindow* handle_;
};
