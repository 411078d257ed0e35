#pragma once

#include "keystrokes/KeystrokeWire.h"
#include "keystrokes/LentKey.h"

#include <X11/Xlib.h>

#include <vector>

// The keystroke process's side of a run: its own X connection, on which it
// grabs the server, asks for the focus and sends one key's events, as the
// run asks over its socket. It is the only process that ever holds the
// grab, and it holds it only while it works on one request: a program
// stopped or starved between two keys (or in the middle of one, waiting for
// the answer) leaves every other client served.
//
// It also lends the run its spare key codes, and keeps the list: when the
// run's socket closes before the run gave them back (the program killed),
// it gives them back itself.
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
    KeyReply Lend(const KeyRequest& request);
    void GiveBack();

    Display* display_;
    int xkbEventType_ = 0;
    KeyboardNow now_;
    std::vector<LentKey> lent_;
    bool memoryUnlocked_ = false;
};
