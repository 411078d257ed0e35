#pragma once

#include <QValidator>

// The program's rule for single-line inputs: each line break that comes in
// (pasted, dropped or set by code), a lone carriage return too, becomes a
// space, as field values are stored, so that what is typed later can match
// what was stored. Every text is acceptable; nothing else is changed.
class SingleLineValidator : public QValidator {
    Q_OBJECT

public:
    explicit SingleLineValidator(QObject* parent) : QValidator(parent) {}

    State validate(QString& input, int& pos) const override;
};
