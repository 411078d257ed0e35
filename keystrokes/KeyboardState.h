#pragma once

#include <optional>

// What the keyboard is doing right now, asked of the X server (other
// applications' key presses count too). Without an X display only the
// Shift key can be seen, through the toolkit.
namespace KeyboardState {

bool CapsLockOn();
bool ShiftDown();

// Tests fix the answers; nullopt goes back to the real keyboard.
struct Fixed {
    bool capsLock = false;
    bool shift = false;
};
void SetFixed(std::optional<Fixed> state);

}  // namespace KeyboardState
