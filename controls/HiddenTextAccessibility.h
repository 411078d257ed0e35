#pragma once

#include <memory>

class QAccessibleEvent;
class QLineEdit;
class QObject;
class QString;

// Keeps what is typed into a field that hides its text (a password, a
// secure code, a masked value) from accessibility clients. Qt's line edit
// tells them every change of its text as it is, whatever it shows, so a
// screen reader's log would hold a master password one character an event.
// Here every text change of such a field goes out in the field's own mask
// characters instead: the screen reader still hears that a character came
// or went, and where, but not which. Every other event goes on unchanged.
// (The keys typed into such a field: `AccessibleApplication`.)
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

    // Whether `object` is a field that hides its text.
    static bool Hides(const QObject* object);

    // Hides the field's text or shows it. Clients keep the role they once
    // read and Qt tells them of no change, so a field that changes is
    // handed to them as a new object ("password text" or "text"), which
    // takes the keyboard where the old one had it.
    static void SetHidden(QLineEdit* field, bool hidden);

    // Gives the field a new text and hides or shows it, in the order that
    // keeps a hidden text to the field: a field to be shown is emptied while
    // it still hides its text, one to be hidden is hidden first.
    static void Replace(QLineEdit* field, const QString& text, bool hidden);
};
