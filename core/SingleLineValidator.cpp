/*
 * Keeps a line edit on one line. As validator it turns any CR or LF in the text into spaces, and
 * as event filter it sends the Paste key through Paste, which converts the clipboard text first.
 */
#include "core/SingleLineValidator.h"

#include "data/PackedFields.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>

void SingleLineValidator::Install(QLineEdit* field) {
    // The validator is parented to the field, so it is deleted with it.
    auto* validator = new SingleLineValidator(field);
    field->setValidator(validator);
    field->installEventFilter(validator);
}

void SingleLineValidator::Paste(QLineEdit* field) {
    if (!qobject_cast<const SingleLineValidator*>(field->validator())) {
        field->paste();
        return;
    }
    const QString text = QGuiApplication::clipboard()->text();
    // An empty clipboard with nothing selected leaves the field as it is; with a selection,
    // inserting "" removes the selection.
    if (!text.isEmpty() || field->hasSelectedText())
        field->insert(PackedFields::SingleLine(text));
}

QValidator::State SingleLineValidator::validate(QString& input, int& pos) const {
    if (input.contains(QLatin1Char('\n')) || input.contains(QLatin1Char('\r'))) {
        // The cursor stays after the same character: a CRLF before it is one space now.
        pos = int(PackedFields::SingleLine(input.left(pos)).size());
        input = PackedFields::SingleLine(input);
        pos = qMin(pos, int(input.size()));
    }
    // Every input is accepted once its line breaks are replaced: "a\r\nb" with the cursor at 4
    // becomes "a b" with the cursor at 3.
    return Acceptable;
}

bool SingleLineValidator::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) &&
        !field->isReadOnly()) {
        Paste(field);
        return true;
    }
    return QValidator::eventFilter(watched, event);
}
