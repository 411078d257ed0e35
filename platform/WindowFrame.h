#pragma once

#include <QObject>

#include <array>

class QWidget;

// Tells the X11 window manager which title-bar buttons a window has, in the
// Motif hints that window managers read besides Qt's flags. Qt derives its
// hints from the window flags, but a window without any button gets "every
// function" (a manager that reads them would offer minimise and maximise on
// a message window) and every window may be resized. The hints written here
// allow exactly the buttons of the window's flags, resizing only when its
// size may change, and a border without a title bar when the flags ask for
// no title.
//
// Openbox (3.6) takes from these hints only resizing, moving and whether
// there is a title bar; it offers maximise only where the window can be
// resized, and minimise and close on every titled window whatever the hints
// or flags say. Its standard title layout then draws the maximise button,
// inert, beside the minimise button. So a window that must show no button
// there has no title bar, and a fixed size is what takes maximise away.
// The one exception is a window of the tool-bar type, which openbox titles
// without minimise and maximise (see WithoutMinimise).
class WindowFrame : public QObject {
    Q_OBJECT

public:
    // The window's hints follow its flags each time it is shown.
    static void Follow(QWidget* window);
    // For a titled window that no window manager may offer to minimise or
    // maximise (a message). Under openbox, which reads neither from the
    // hints, it is typed as a tool bar, the one type openbox titles without
    // those buttons; openbox then gives it the keyboard on a click in its
    // title bar only, so a click anywhere in it asks for the keyboard too.
    // Other window managers read the hints and see the window's own type.
    static void WithoutMinimise(QWidget* window);

    // flags, functions, decorations, input mode, status, as in _MOTIF_WM_HINTS.
    using MotifHints = std::array<long, 5>;
    static MotifHints HintsFor(Qt::WindowFlags flags, bool resizable);
    // Whether a window with these flags wears a title bar.
    static bool Titled(Qt::WindowFlags flags);

    // The Motif hint bits used.
    enum : long {
        HintFunctions = 1,
        HintDecorations = 2,
        FunctionResize = 2,
        FunctionMove = 4,
        FunctionMinimise = 8,
        FunctionMaximise = 16,
        FunctionClose = 32,
        DecorBorder = 2,
        DecorResizeHandle = 4,
        DecorTitle = 8,
        DecorMenu = 16,
        DecorMinimise = 32,
        DecorMaximise = 64,
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowFrame(QWidget* window);
    void Write();
    void WriteType();

    QWidget* window_;
    bool withoutMinimise_ = false;
};
