/*
 * Builds the widgets of the security dialogs, each created under the given parent, which owns it.
 * It also supplies helpers for text size, masking, sizing, placement and database error text.
 */
#include "security/SecurityUi.h"

#include "core/Globals.h"
#include "platform/Database.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace SecurityUi {

QPushButton* NewButton(const QString& caption, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // With neither auto-default nor default set, Return presses a button only where a dialog wires
    // it explicitly.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setMinimumWidth(80);
    return button;
}

QLineEdit* NewSecretField(const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    // With a custom policy Qt shows no built-in menu for the field and only emits
    // customContextMenuRequested.
    field->setContextMenuPolicy(Qt::CustomContextMenu);
    return field;
}

QLabel* NewLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* NewPicture(const QPixmap& picture, int size, const QString& name, QWidget* parent) {
    auto* holder = new QLabel(parent);
    holder->setObjectName(name);
    holder->setFixedSize(size, size);
    holder->setPixmap(picture);
    return holder;
}

void UseSmallText(QWidget* widget) {
    // The system text is 13 points where the small captions are 11.
    QFont font = widget->font();
    // A font sized in pixels reports -1 points and is left unchanged. A 13-point font becomes 11
    // points.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
    widget->setFont(font);
}

void Reveal(QLineEdit* field, bool plainly) { field->setEchoMode(plainly ? QLineEdit::Normal : QLineEdit::Password); }

void FixSize(QDialog* dialog, int width, int height) {
    const QSize needed = dialog->sizeHint();
    // Example: a size hint of 400 by 110 against 378 by 123 gives a fixed size of 400 by 123.
    dialog->setFixedSize(qMax(width, needed.width()), qMax(height, needed.height()));
}

void PlaceOverFrontWindow(QDialog* dialog) {
    QWidget* front = QApplication::activeWindow();
    // Only a dialog without a parent is reparented. Passing its current flags keeps it a separate
    // window instead of turning it into a child widget.
    if (front && front != dialog && !dialog->parentWidget())
        dialog->setParent(front, dialog->windowFlags());
}

QString ErrorDetails(const Database* db) {
    return Globals::EndOfLine + Globals::EndOfLine + QStringLiteral("Database error: ") +
           QString::number(db->ErrorCode()) + Globals::EndOfLine + db->ErrorMessage();
}

}  // namespace SecurityUi
