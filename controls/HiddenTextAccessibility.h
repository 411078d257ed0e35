#pragma once

#include <memory>

class QAccessibleEvent;

// Keeps what is typed into a field that hides its text (a password, a
// secure code, a masked value) from accessibility clients. Qt's line edit
// tells them every change of its text as it is, whatever it shows, so a
// screen reader's log would hold a master password one character an event.
// Here every text change of such a field goes out in the field's own mask
// characters instead: the screen reader still hears that a character came
// or went, and where, but not which. Every other event goes on unchanged.
class HiddenTextAccessibility {
public:
    // Filters every accessibility event of the program from now on; once is
    // enough. Events go on to the handler installed before, or to Qt's own
    // delivery to the desktop's accessibility bus when there was none.
    static void Install();

    // The event to send in place of `event`: the same change in mask
    // characters when it tells the text of a field that hides it; null when
    // the event may go as it is.
    static std::unique_ptr<QAccessibleEvent> Masked(QAccessibleEvent* event);
};
