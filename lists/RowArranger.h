#pragma once

#include <QObject>
#include <QPoint>

class ListBox;

// Lets the user arrange the rows of a list by hand, where the row order is
// what the window saves (an entry's fields, the steps of a command script):
// dragging a row to a new place, removing the selected rows, moving the one
// selected row up or down. Rows carry only their texts.
class RowArranger : public QObject {
    Q_OBJECT

public:
    // Watches the list for drags; the arranger lives as long as the list.
    explicit RowArranger(ListBox* list);

    // Removes every selected row, then gives the list the focus (the button
    // that asked for it had it). Nothing happens when no row is selected.
    void RemoveSelected();
    // Moves the one selected row by `offset` places when there is room; with
    // no row or several selected nothing moves.
    void MoveSelected(int offset);
    // Lets Alt+Up and Alt+Down move the selected row while the list has the
    // keyboard: what a drag does, by keyboard.
    void MoveWithAltArrows();

    // Moves row `from` so that it ends up at index `to` and selects it.
    static void MoveRow(ListBox* list, int from, int to);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int DropRow(const QPoint& position) const;

    ListBox* list_;
    // Kept apart from the list: the list is gone before its viewport's last events.
    QObject* viewport_;
    QPoint pressedAt_;
    int pressedRow_ = -1;
    bool altArrows_ = false;
};
