#pragma once

#include <QString>

class QKeyEvent;

// What a key press means to a list that selects rows by their first character.
namespace KeyPress {

// Keys a list answers itself, as everywhere else: arrows, paging, Home, End,
// Tab, and Space, which selects the current row.
bool IsListKey(const QKeyEvent* event);

// The character a key stands for; with Ctrl held the letter or digit itself.
QString KeyCharacter(const QKeyEvent* event);

}  // namespace KeyPress
