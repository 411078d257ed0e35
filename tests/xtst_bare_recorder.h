#pragma once

// A target as plain as an X application gets: one bare Xlib window that
// takes the keyboard the old way (the input hint, no WM_TAKE_FOCUS) and sets
// no _NET_WM_USER_TIME, as xterm does. A window manager that weighs user
// times cannot tell from such a window when the user last used it, so
// nothing protects its keyboard from a window of the program that asks for
// it. It speaks the recorder's protocol (xtst_support.h): "window ID",
// "center X Y", "text HEX", "active 0|1", "cleared" and "settled" out;
// "clear", "settle" and "quit" in.

#include <QByteArray>
#include <QString>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>
#include <unistd.h>

#include <utility>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace xtst {

inline int BareRecorderMain(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const int left = argc > 3 ? std::atoi(argv[2]) : 80;
    const int top = argc > 3 ? std::atoi(argv[3]) : 720;
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), left, top, 520, 200, 1,
                                              BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window, "Bare recorder");
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window, &hints);
    XSizeHints size{};
    size.flags = USPosition;
    size.x = left;
    size.y = top;
    XSetWMNormalHints(display, window, &size);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XSelectInput(display, window, KeyPressMask | FocusChangeMask | StructureNotifyMask | ExposureMask);
    XMapWindow(display, window);

    auto say = [](const std::string& line) {
        std::fputs((line + "\n").c_str(), stdout);
        std::fflush(stdout);
    };
    QString text;
    bool active = false;
    bool announced = false;
    std::string command;
    bool settling = false;
    for (;;) {
        if (settling) {
            // Every event the server sent before the request is queued now.
            XSync(display, False);
        }
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == Expose && !announced) {
                // Placed and shown: where the window manager put it.
                Window child = None;
                int x = 0, y = 0;
                XTranslateCoordinates(display, window, RootWindow(display, screen), 260, 100, &x, &y, &child);
                say("window " + std::to_string(window));
                say("center " + std::to_string(x) + " " + std::to_string(y));
                announced = true;
            } else if (event.type == FocusIn || event.type == FocusOut) {
                Window focus = None;
                int revertTo = 0;
                XGetInputFocus(display, &focus, &revertTo);
                if ((focus == window) != active) {
                    active = focus == window;
                    say(active ? "active 1" : "active 0");
                }
            } else if (event.type == KeyPress) {
                char bytes[16] = {};
                KeySym sym = NoSymbol;
                const int count = XLookupString(&event.xkey, bytes, sizeof bytes, &sym, nullptr);
                if (sym == XK_Return || sym == XK_KP_Enter)
                    text += QLatin1Char('\n');
                else if ((sym & 0xff000000) == 0x01000000) {
                    const auto character = static_cast<char32_t>(sym & 0xffffff);
                    text += QString::fromUcs4(&character, 1);
                } else if (count > 0)
                    text += QString::fromLatin1(bytes, count);
                else
                    continue;
                say("text " + text.toUtf8().toHex().toStdString());
            }
        }
        if (std::exchange(settling, false))
            say("settled");
        pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
        if (poll(watched, 2, -1) < 0)
            continue;
        if (watched[0].revents) {
            char byte = 0;
            if (read(STDIN_FILENO, &byte, 1) <= 0)
                break;
            if (byte != '\n') {
                command += byte;
                continue;
            }
            if (command == "quit")
                break;
            if (command == "clear") {
                text.clear();
                say("text ");
                say("cleared");
            }
            if (command == "settle")
                settling = true;
            command.clear();
        }
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}

}  // namespace xtst
