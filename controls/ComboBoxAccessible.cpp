/*
 * Gives Qt combo boxes an accessible description: the accessible name as name, with the current
 * text as value. Install registers the factory only on its first call. Children are the popup view
 * at index 0 and, for an editable box, the line edit at index 1; both the show-menu and the press
 * action toggle the popup.
 */
#include "controls/ComboBoxAccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace {

QAccessibleInterface* DescribeComboBox(const QString& className, QObject* object) {
    auto* box = qobject_cast<QComboBox*>(object);
    // The factory answers only when asked for the class name QComboBox and the object really is
    // one; nullptr leaves the object to other factories or to Qt's default.
    if (className != QLatin1String("QComboBox") || !box)
        return nullptr;
    return new ComboBoxAccessible(box);
}

}  // namespace

ComboBoxAccessible::ComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

void ComboBoxAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(DescribeComboBox);
        return true;
    }();
    Q_UNUSED(installed);
}

QComboBox* ComboBoxAccessible::Box() const { return static_cast<QComboBox*>(widget()); }

QString ComboBoxAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Name)
        return Box()->accessibleName().isEmpty() ? Box()->currentText() : Box()->accessibleName();
    if (kind == QAccessible::Value)
        return Box()->currentText();
    return QAccessibleWidget::text(kind);
}

QAccessible::State ComboBoxAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    // The box reports itself as expanded while its popup view is visible.
    state.expanded = Box()->view()->isVisible();
    state.editable = Box()->isEditable();
    return state;
}

// The list of choices first, then the text input of an editable box.
int ComboBoxAccessible::childCount() const { return Box()->isEditable() ? 2 : 1; }

QAccessibleInterface* ComboBoxAccessible::child(int index) const {
    if (index == 0)
        return QAccessible::queryAccessibleInterface(Box()->view());
    // Index 1 exists only for an editable box; any other index gets nullptr.
    if (index == 1 && Box()->isEditable())
        return QAccessible::queryAccessibleInterface(Box()->lineEdit());
    return nullptr;
}

int ComboBoxAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child)
        return -1;
    if (child->object() == Box()->view())
        return 0;
    if (Box()->isEditable() && child->object() == Box()->lineEdit())
        return 1;
    return -1;
}

QStringList ComboBoxAccessible::actionNames() const {
    // The box's two actions come first, ahead of the widget's own.
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
}

void ComboBoxAccessible::doAction(const QString& action) {
    if (action == showMenuAction() || action == pressAction()) {
        // Either action toggles the popup: a shown popup hides, a hidden one shows.
        if (Box()->view()->isVisible())
            Box()->hidePopup();
        else
            Box()->showPopup();
        return;
    }
    QAccessibleWidget::doAction(action);
}
