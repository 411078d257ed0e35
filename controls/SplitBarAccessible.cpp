/*
 * Registers, once, a factory that describes each SplitBar as a separator that also exposes
 * QAccessibleValueInterface. The value is the bar's Position. Minimum, maximum and step come from
 * the bar and SplitBar::kStep. A value a reader sets goes through SplitBar::MoveTo. Without an
 * explicit accessible name, the bar is named after the panes on either side.
 */
#include "controls/SplitBarAccessible.h"

#include "controls/SplitBar.h"
#include "controls/Splitview.h"

namespace {

QAccessibleInterface* DescribeSplitBar(const QString& className, QObject* object) {
    auto* bar = qobject_cast<SplitBar*>(object);
    // Matches only when Qt asks under the SplitBar class name, so subclasses fall through to their
    // own description.
    if (className != QLatin1String("SplitBar") || !bar)
        return nullptr;
    return new SplitBarAccessible(bar);
}

}  // namespace

SplitBarAccessible::SplitBarAccessible(SplitBar* bar) : QAccessibleWidget(bar, QAccessible::Separator) {}

void SplitBarAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(DescribeSplitBar);
        return true;
    }();
    Q_UNUSED(installed);
}

SplitBar* SplitBarAccessible::Bar() const { return static_cast<SplitBar*>(widget()); }

QString SplitBarAccessible::text(QAccessible::Text kind) const {
    SplitBar* bar = Bar();
    if (kind == QAccessible::Value)
        return QString::number(bar->Position());
    if (kind != QAccessible::Name || !bar->accessibleName().isEmpty())
        return QAccessibleWidget::text(kind);
    // Bar k sits between panes k-1 and k: for bar 1 between panes named "Categories" and
    // "Passwords" the name is "Divider between Categories and Passwords". The size check guards
    // panes[divider] while the bar list is out of step with the panes.
    const QList<QWidget*>& panes = bar->Owner()->Subviews();
    const int divider = bar->Divider();
    const QString before = divider < panes.size() ? panes[divider - 1]->accessibleName() : QString();
    const QString after = divider < panes.size() ? panes[divider]->accessibleName() : QString();
    if (before.isEmpty() || after.isEmpty())
        return QStringLiteral("Divider");
    return QStringLiteral("Divider between %1 and %2").arg(before, after);
}

void* SplitBarAccessible::interface_cast(QAccessible::InterfaceType type) {
    // Without this, Qt would not find the value interface, and readers could neither read nor set
    // the position.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QVariant SplitBarAccessible::currentValue() const { return Bar()->Position(); }

// MoveTo clamps through the split view's DividerRange and pane limits, so an out-of-range value
// lands on the nearest allowed place.
void SplitBarAccessible::setCurrentValue(const QVariant& value) { Bar()->MoveTo(value.toInt()); }

QVariant SplitBarAccessible::maximumValue() const { return Bar()->Maximum(); }

QVariant SplitBarAccessible::minimumValue() const { return Bar()->Minimum(); }

QVariant SplitBarAccessible::minimumStepSize() const { return SplitBar::kStep; }
