#include "controls/KeyboardContextMenu.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

// Keeps a point inside the rectangle, so the menu opens over the widget.
QPoint Inside(const QPoint& point, const QRect& rect) {
    return QPoint(qBound(rect.left(), point.x(), rect.right()), qBound(rect.top(), point.y(), rect.bottom()));
}

// The topmost selected row's middle, scrolled into view; just outside every
// row when none is selected, so that nothing gets selected on the way.
QPoint ListAnchor(QAbstractItemView* list) {
    const QModelIndexList selected =
        list->selectionModel() ? list->selectionModel()->selectedIndexes() : QModelIndexList();
    QModelIndex top;
    for (const QModelIndex& index : selected)
        if (!top.isValid() || index.row() < top.row())
            top = index;
    if (!top.isValid())
        return QPoint(-1, -1);
    top = top.siblingAtColumn(0);
    list->scrollTo(top);
    return Inside(list->visualRect(top).center(), list->viewport()->rect());
}

template <typename TextArea>
QPoint TextAreaAnchor(TextArea* area) {
    return Inside(area->cursorRect().bottomLeft(), area->viewport()->rect());
}

QPoint LineAnchor(QLineEdit* line) {
    const QRect cursor = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    return Inside(cursor.bottomLeft(), line->rect());
}

// The widget that takes the event, and the point in its coordinates.
std::pair<QWidget*, QPoint> Anchor(QWidget* widget) {
    if (auto* list = qobject_cast<QAbstractItemView*>(widget))
        return {list->viewport(), ListAnchor(list)};
    if (auto* area = qobject_cast<QPlainTextEdit*>(widget))
        return {area->viewport(), TextAreaAnchor(area)};
    if (auto* area = qobject_cast<QTextEdit*>(widget))
        return {area->viewport(), TextAreaAnchor(area)};
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return {line, LineAnchor(line)};
    return {widget, widget->rect().center()};
}

}  // namespace

void KeyboardContextMenu::Enable(QWidget* widget) {
    if (widget->findChild<KeyboardContextMenu*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    widget->installEventFilter(new KeyboardContextMenu(widget));
}

bool KeyboardContextMenu::IsMenuKey(const QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
           (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

void KeyboardContextMenu::Open(QWidget* widget) {
    const auto [target, position] = Anchor(widget);
    QContextMenuEvent event(QContextMenuEvent::Keyboard, position, target->mapToGlobal(position));
    QCoreApplication::sendEvent(target, &event);
}

QPoint KeyboardContextMenu::GlobalPosition(QWidget* widget, const QPoint& position) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        return area->viewport()->mapToGlobal(position);
    return widget->mapToGlobal(position);
}

bool KeyboardContextMenu::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    if (event->type() == QEvent::KeyPress && IsMenuKey(static_cast<QKeyEvent*>(event))) {
        Open(widget);
        return true;
    }
    // The window system's own event for the Menu key comes at the mouse, before the key itself.
    if (event->type() == QEvent::ContextMenu && event->spontaneous() &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard)
        return true;
    return false;
}
