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

std::unique_ptr<QAccessibleEvent> HiddenTextAccessibility::Masked(QAccessibleEvent* event) {
    const auto* field = qobject_cast<const QLineEdit*>(event->object());
    if (!field || field->echoMode() == QLineEdit::Normal)
        return nullptr;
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
