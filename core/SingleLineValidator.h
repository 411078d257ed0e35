#pragma once

#include <QValidator>

class QLineEdit;

// The program's rule for single-line inputs: each line break that comes in
// (pasted, dropped or set by code), a lone carriage return too, becomes a
// space, as field values are stored, so that what is typed later can match
// what was stored. Every text is acceptable; nothing else is changed.
//
// A text the validator has to change replaces the field's text, which
// empties its undo history; so a paste from the keyboard or the Edit menu
// is made single-line before it reaches the field, and Undo takes it back.
class SingleLineValidator : public QValidator {
    Q_OBJECT

public:
    // Applies the rule to the field, pastes by Ctrl+V or Shift+Insert included.
    static void Install(QLineEdit* field);
    // Pastes the clipboard's text into the field, as one line where the rule applies.
    static void Paste(QLineEdit* field);

    State validate(QString& input, int& pos) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SingleLineValidator(QObject* parent) : QValidator(parent) {}
};
