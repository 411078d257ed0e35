/*
 * Lets the user reorder a ListBox's rows by hand: a filter on the list's viewport turns a
 * left-button press and move into a drag that carries the pressed row's number, accepts only drags
 * coming from this same list, and turns the drop point into a target row. Alt+Up and Alt+Down,
 * once MoveWithAltArrows asks for them, come through the same filter on the list itself. Every
 * move ends in MoveRow, which copies each row's cells for ColumnCount columns, moves one row and
 * refills the list, so only those texts survive a move.
 */
#include "lists/RowArranger.h"

#include "lists/ListBox.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace {
// The drag data is the dragged row's number as text; a drop needs this format and this list as its
// source.
const QString kRowFormat = QStringLiteral("application/x-brindlecove-list-row");
}

RowArranger::RowArranger(ListBox* list) : QObject(list), list_(list), viewport_(list->viewport()) {
    list->viewport()->setAcceptDrops(true);
    list->viewport()->installEventFilter(this);
}

void RowArranger::MoveRow(ListBox* list, int from, int to) {
    const int count = list->ListCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    const int columns = list->ColumnCount();
    QList<QStringList> rows;
    rows.reserve(count);
    for (int row = 0; row < count; ++row) {
        QStringList cells;
        for (int column = 0; column < columns; ++column)
            cells << list->Cell(row, column);
        rows << cells;
    }
    // QList::move puts the row at index `to` once it has left `from`: with five rows, move(1, 3)
    // gives the order 0, 2, 3, 1, 4.
    rows.move(from, to);
    list->DeleteAllRows();
    list->AddRows(rows);
    list->SetListIndex(to);
}

void RowArranger::RemoveSelected() {
    if (list_->SelCount() == 0)
        return;
    // Which rows go is settled first: removing a row may move the selection.
    QList<int> selected;
    for (int row = 0; row < list_->ListCount(); ++row)
        if (list_->Selected(row))
            selected << row;
    // Removed from last to first so the numbers still to remove stay valid: removing row 2 first
    // would shift row 5 to 4.
    for (qsizetype i = selected.size() - 1; i >= 0; --i)
        list_->RemoveRow(selected[i]);
    list_->setFocus();
}

void RowArranger::MoveSelected(int offset) {
    if (list_->SelCount() != 1)
        return;
    const int row = list_->ListIndex();
    const int target = row + offset;
    if (target < 0 || target >= list_->ListCount())
        return;
    MoveRow(list_, row, target);
}

void RowArranger::MoveWithAltArrows() {
    // The flag keeps a second call from installing the filter again.
    if (!altArrows_)
        list_->installEventFilter(this);
    altArrows_ = true;
}

int RowArranger::DropRow(const QPoint& position) const {
    const QModelIndex index = list_->indexAt(position);
    if (!index.isValid())
        return list_->ListCount();
    const QRect rect = list_->visualRect(index);
    // A drop below a row's middle goes after that row, above it before; a drop outside every row
    // goes to the end.
    return position.y() > rect.center().y() ? index.row() + 1 : index.row();
}

bool RowArranger::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        // Taken at either end too: a plain arrow's move of the selection
        // would surprise the user who asked to move the row.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool up = key->key() == Qt::Key_Up;
        // The keypad modifier is masked out so keypad arrows count too; any other modifier beside
        // Alt leaves the key to the list.
        if ((up || key->key() == Qt::Key_Down) && (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
            MoveSelected(up ? -1 : 1);
            return true;
        }
    }
    if (watched != viewport_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        pressedAt_ = mouse->position().toPoint();
        const QModelIndex index = list_->indexAt(pressedAt_);
        // Only a left press on a row can start a drag; -1 marks any other press.
        pressedRow_ = mouse->button() == Qt::LeftButton && index.isValid() ? index.row() : -1;
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (pressedRow_ < 0 || !(mouse->buttons() & Qt::LeftButton) ||
            (mouse->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
            break;
        auto* data = new QMimeData;
        data->setData(kRowFormat, QByteArray::number(pressedRow_));
        auto* drag = new QDrag(list_);
        drag->setMimeData(data);
        // Cleared before the drag runs, so the same press cannot start a second drag.
        pressedRow_ = -1;
        drag->exec(Qt::MoveAction);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (drag->source() == list_ && drag->mimeData()->hasFormat(kRowFormat)) {
            drag->setDropAction(Qt::MoveAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // Taken either way, so the viewport never handles these drags itself.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->source() != list_ || !drop->mimeData()->hasFormat(kRowFormat))
            return true;
        const int from = drop->mimeData()->data(kRowFormat).toInt();
        int to = DropRow(drop->position().toPoint());
        // Dropping row 1 below row 3 gives 4 here, then 3: once row 1 leaves, old row 3 sits at 2,
        // and index 3 lies just after it.
        if (to > from)
            --to;  // the row leaves its old place first
        // The target is held to the last row.
        MoveRow(list_, from, qMin(to, list_->ListCount() - 1));
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
