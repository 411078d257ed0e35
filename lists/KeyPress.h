#pragma once

#include <QString>

class QKeyEvent;

// What a key press means to a list that selects rows by their first character.
namespace KeyPress {

// Arrows, paging, Home, End and Tab: keys that move through a list as everywhere else.
bool IsNavigationKey(const QKeyEvent* event);

// The character a key stands for; with Ctrl held the letter or digit itself.
QString KeyCharacter(const QKeyEvent* event);

}  // namespace KeyPress
