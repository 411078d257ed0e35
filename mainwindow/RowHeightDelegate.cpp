/*
 * Sizes each item as the base delegate would, then replaces only the height with the fixed row
 * height given at construction.
 */
#include "mainwindow/RowHeightDelegate.h"

RowHeightDelegate::RowHeightDelegate(int rowHeight, QObject* parent)
    : QStyledItemDelegate(parent), rowHeight_(rowHeight) {}

QSize RowHeightDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(rowHeight_);
    return size;
}
