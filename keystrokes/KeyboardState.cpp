/*
 * Answers whether Caps Lock is on and Shift is held. Test answers set by SetFixed come first;
 * otherwise the answer is read from the XKB state of the core keyboard over one lazily opened
 * connection, and Shift alone falls back to Qt when no state can be read.
 */
#include "keystrokes/KeyboardState.h"

#include <QGuiApplication>
#include <QtGlobal>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace KeyboardState {
namespace {

std::optional<Fixed>& FixedState() {
    static std::optional<Fixed> state;
    return state;
}

// One connection for the whole run; opened on first use.
Display* SharedDisplay() {
    // Opened once on first call; with DISPLAY empty or unset it stays null for the whole process
    // and is never retried.
    static Display* display = qEnvironmentVariableIsEmpty("DISPLAY") ? nullptr : XOpenDisplay(nullptr);
    return display;
}

std::optional<XkbStateRec> ServerState() {
    Display* display = SharedDisplay();
    if (!display)
        return std::nullopt;
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return std::nullopt;
    return state;
}

}  // namespace

void SetFixed(std::optional<Fixed> state) { FixedState() = state; }

bool CapsLockOn() {
    if (FixedState())
        return FixedState()->capsLock;
    const std::optional<XkbStateRec> state = ServerState();
    // Caps Lock is a locked modifier; Shift below is read from the base modifiers, those of keys
    // held down.
    return state && (state->locked_mods & LockMask);
}

bool ShiftDown() {
    if (FixedState())
        return FixedState()->shift;
    if (const std::optional<XkbStateRec> state = ServerState())
        return (state->base_mods & ShiftMask) != 0;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

}  // namespace KeyboardState
