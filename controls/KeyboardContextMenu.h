#pragma once

#include <QObject>
#include <QPoint>

class QKeyEvent;
class QWidget;

// Opens a widget's context menu from the keyboard as a right-click opens it.
// The Menu key and Shift+F10 send the widget a context-menu event of the
// keyboard kind, placed on what the keyboard works on: a list's selected row
// (none selected: just outside every row), a text field's cursor, otherwise
// the widget's middle. Scroll areas get it through their viewport, in its
// coordinates, as a mouse click gives it, so one handler serves both.
//
// X11 sends its own keyboard event for the Menu key, placed at the mouse;
// the watched widget never sees that one, so each key opens one menu.
class KeyboardContextMenu : public QObject {
    Q_OBJECT

public:
    // Watches the widget's key presses from now on (once per widget).
    static void Enable(QWidget* widget);

    static bool IsMenuKey(const QKeyEvent* event);

    // Sends the widget a keyboard context-menu event at its anchor.
    static void Open(QWidget* widget);

    // Where a customContextMenuRequested position of the widget lies on the
    // screen (a scroll area's positions are its viewport's).
    static QPoint GlobalPosition(QWidget* widget, const QPoint& position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardContextMenu(QObject* parent) : QObject(parent) {}
};
