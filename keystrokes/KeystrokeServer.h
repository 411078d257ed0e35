#pragma once

#include "keystrokes/KeystrokeWire.h"

#include <X11/Xlib.h>

// The keystroke process's side of a run: its own X connection, on which it
// grabs the server, asks for the focus and sends one key's events, as the
// run asks over its socket. It is the only process that ever holds the
// grab, and it holds it only while it works on one request: a program
// stopped or starved between two keys (or in the middle of one, waiting for
// the answer) leaves every other client served.
class KeystrokeServer {
public:
    // Serves the run on `socket` until the run closes it; the process's
    // exit status. Opens the display named by DISPLAY.
    static int Serve(int socket);

private:
    explicit KeystrokeServer(Display* display);
    [[nodiscard]] bool Open();
    void ReadKeyboardEvents();
    KeyReply Look();
    KeyReply Send(const KeyRequest& request);
    void Queue(const KeyRequest& request);

    Display* display_;
    int xkbEventType_ = 0;
    KeyboardNow now_;
};
