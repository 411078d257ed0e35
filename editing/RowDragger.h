#pragma once

#include <QObject>
#include <QPoint>

class ListBox;

// Lets the user drag a row of a list to a new place in the same list; the
// row order is what the window saves. Rows carry only their texts.
class RowDragger : public QObject {
    Q_OBJECT

public:
    // Watches the list; the dragger lives as long as the list.
    explicit RowDragger(ListBox* list);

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
};
