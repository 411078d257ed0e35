#include "controls/HiddenTextAccessibility.h"

#include <QAccessible>
#include <QLineEdit>
#include <QStyle>

namespace {

// The handler installed before this one; null when Qt delivered events itself.
QAccessible::UpdateHandler replacedHandler = nullptr;

// A text of the same length in the field's mask character, so that the
// positions of later events still add up.
QString MaskOf(const QString& text, QChar mask) { return QString(text.size(), mask); }

void Deliver(QAccessibleEvent* event) {
    if (replacedHandler) {
        replacedHandler(event);
        return;
    }
    // A table's change of rows or columns is the one event Qt keeps books
    // on before it reaches a handler (it moves and drops the objects it
    // made for the cells and headers), and the desktop's bridge does
    // nothing more with it. Handed to Qt again, the books would be kept
    // twice: a second header dropped, later ones given the wrong rows.
    if (event->type() == QAccessible::TableModelChanged)
        return;
    // Qt sends an event to the desktop only while no handler is installed.
    // Whatever handlers sit above this one are put back as they were.
    const QAccessible::UpdateHandler installed = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(installed);
}

void Filter(QAccessibleEvent* event) {
    const std::unique_ptr<QAccessibleEvent> masked = HiddenTextAccessibility::Masked(event);
    Deliver(masked ? masked.get() : event);
}

}  // namespace

void HiddenTextAccessibility::Install() {
    static const bool installed = [] {
        replacedHandler = QAccessible::installUpdateHandler(Filter);
        return true;
    }();
    Q_UNUSED(installed);
}

bool HiddenTextAccessibility::Hides(const QObject* object) {
    const auto* field = qobject_cast<const QLineEdit*>(object);
    return field && field->echoMode() != QLineEdit::Normal;
}

void HiddenTextAccessibility::SetHidden(QLineEdit* field, bool hidden) {
    if (Hides(field) == hidden)
        return;
    field->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    if (!QAccessible::isActive())
        return;
    // The old object leaves its parent and is forgotten; the next question
    // about the field makes the new one, which joins the parent.
    QAccessibleEvent gone(field, QAccessible::ObjectDestroyed);
    QAccessible::updateAccessibility(&gone);
    if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(field))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    QAccessibleEvent made(field, QAccessible::ObjectCreated);
    QAccessible::updateAccessibility(&made);
    if (field->hasFocus()) {
        QAccessibleEvent focus(field, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void HiddenTextAccessibility::Replace(QLineEdit* field, const QString& text, bool hidden) {
    if (!hidden && Hides(field))
        field->clear();
    SetHidden(field, hidden);
    field->setText(text);
}

std::unique_ptr<QAccessibleEvent> HiddenTextAccessibility::Masked(QAccessibleEvent* event) {
    if (!Hides(event->object()))
        return nullptr;
    const auto* field = static_cast<const QLineEdit*>(event->object());
    QAccessibleInterface* face = event->accessibleInterface();
    if (!face)
        return nullptr;
    const QChar mask(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field));
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* change = static_cast<const QAccessibleTextInsertEvent*>(event);
        return std::make_unique<QAccessibleTextInsertEvent>(face, change->changePosition(),
                                                            MaskOf(change->textInserted(), mask));
    }
    case QAccessible::TextRemoved: {
        const auto* change = static_cast<const QAccessibleTextRemoveEvent*>(event);
        return std::make_unique<QAccessibleTextRemoveEvent>(face, change->changePosition(),
                                                            MaskOf(change->textRemoved(), mask));
    }
    case QAccessible::TextUpdated: {
        const auto* change = static_cast<const QAccessibleTextUpdateEvent*>(event);
        return std::make_unique<QAccessibleTextUpdateEvent>(
            face, change->changePosition(), MaskOf(change->textRemoved(), mask), MaskOf(change->textInserted(), mask));
    }
    case QAccessible::ValueChanged: {
        const auto* change = static_cast<const QAccessibleValueChangeEvent*>(event);
        return std::make_unique<QAccessibleValueChangeEvent>(face, MaskOf(change->value().toString(), mask));
    }
    default:
        return nullptr;
    }
}
