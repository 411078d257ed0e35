/*
 * Lets screen readers see each SmartColorWell as a button, through a factory that Install
 * registers with Qt's accessibility layer once. The button's value and description are the well's
 * colour as getColorAsHexString gives it. Its actions list "press" first, and a press opens the
 * picker on a queued call rather than inside the reader's request.
 */
#include "controls/SmartColorWellAccessible.h"

#include "controls/SmartColorWell.h"

#include <QMetaObject>

namespace {

QAccessibleInterface* DescribeColorWell(const QString&, QObject* object) {
    auto* well = qobject_cast<SmartColorWell*>(object);
    // Returning null for any other object lets Qt fall back to its other factories or its default
    // description.
    return well ? new SmartColorWellAccessible(well) : nullptr;
}

}  // namespace

SmartColorWellAccessible::SmartColorWellAccessible(SmartColorWell* well)
    : QAccessibleWidget(well, QAccessible::Button) {}

void SmartColorWellAccessible::Install() {
    // The function-local static runs its initialiser once, so repeated Install calls register the
    // factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(DescribeColorWell);
        return true;
    }();
    Q_UNUSED(installed);
}

SmartColorWell* SmartColorWellAccessible::Well() const { return static_cast<SmartColorWell*>(widget()); }

QString SmartColorWellAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value || kind == QAccessible::Description)
        return Well()->getColorAsHexString();
    return QAccessibleWidget::text(kind);
}

QStringList SmartColorWellAccessible::actionNames() const {
    // Putting press first makes it the default action a screen reader offers.
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void SmartColorWellAccessible::doAction(const QString& action) {
    if (action != pressAction()) {
        QAccessibleWidget::doAction(action);
        return;
    }
    // The picker is modal: open it once the screen reader's request has been
    // answered, so that the reader does not wait on it.
    QMetaObject::invokeMethod(Well(), &SmartColorWell::pickColor, Qt::QueuedConnection);
}
