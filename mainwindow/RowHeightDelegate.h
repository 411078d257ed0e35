#pragma once

#include <QStyledItemDelegate>

// Paints items as usual but gives every row the same fixed height.
class RowHeightDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    RowHeightDelegate(int rowHeight, QObject* parent);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int rowHeight_;
};
