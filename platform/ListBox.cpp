#include "platform/ListBox.h"

#include <QCollator>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

ListBox::ListBox(int columnCount, QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(columnCount);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideRight);
    header()->setSectionsMovable(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    header()->setStretchLastSection(false);
    header()->setSortIndicatorShown(false);
    setHeaderLabels(QStringList(columnCount, QString()));
    SetColumnWidths(QStringLiteral("100%"));
    connect(this, &QTreeWidget::itemSelectionChanged, this, &ListBox::Change);
}

void ListBox::DeleteAllRows() {
    clear();
    lastIndex_ = -1;
}

QTreeWidgetItem* ListBox::MakeItem(const QStringList& cells, const QPixmap& picture) const {
    auto* item = new QTreeWidgetItem(cells);
    if (!picture.isNull())
        item->setIcon(0, QIcon(picture));
    return item;
}

void ListBox::AddRow(const QStringList& cells, const QPixmap& picture) {
    addTopLevelItem(MakeItem(cells, picture));
    lastIndex_ = topLevelItemCount() - 1;
}

void ListBox::AddRows(const QList<QStringList>& rows, const QPixmap& picture) {
    if (rows.isEmpty())
        return;
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const QStringList& cells : rows)
        items << MakeItem(cells, picture);
    addTopLevelItems(items);
    lastIndex_ = topLevelItemCount() - 1;
}

void ListBox::RemoveRow(int row) {
    delete takeTopLevelItem(row);
    if (lastIndex_ >= topLevelItemCount())
        lastIndex_ = topLevelItemCount() - 1;
}

int ListBox::ListCount() const { return topLevelItemCount(); }

int ListBox::LastIndex() const { return lastIndex_; }

QString ListBox::Cell(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void ListBox::SetCell(int row, int column, const QString& text) {
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setText(column, text);
}

void ListBox::SetRowPicture(int row, const QPixmap& picture) {
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setIcon(0, picture.isNull() ? QIcon() : QIcon(picture));
}

QPixmap ListBox::RowPicture(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    if (!item || item->icon(0).isNull())
        return QPixmap();
    return item->icon(0).pixmap(iconSize().isValid() ? iconSize() : QSize(16, 16));
}

int ListBox::ListIndex() const {
    const QList<QTreeWidgetItem*> items = selectedItems();
    int first = -1;
    for (QTreeWidgetItem* item : items) {
        const int row = indexOfTopLevelItem(item);
        if (first < 0 || row < first)
            first = row;
    }
    return first;
}

void ListBox::SetListIndex(int row) {
    if (row < 0 || row >= topLevelItemCount()) {
        clearSelection();
        return;
    }
    QTreeWidgetItem* item = topLevelItem(row);
    setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int ListBox::SelCount() const { return static_cast<int>(selectedItems().size()); }

bool ListBox::Selected(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && item->isSelected();
}

void ListBox::SetSelected(int row, bool selected) {
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setSelected(selected);
}

void ListBox::ScrollToRow(int row) {
    if (QTreeWidgetItem* item = topLevelItem(row))
        scrollToItem(item);
}

void ListBox::SetColumnWidths(const QString& widths) {
    columnShares_.clear();
    for (const QString& part : widths.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString share = part.trimmed();
        share.remove(QLatin1Char('%'));
        columnShares_ << share.toDouble() / 100.0;
    }
    ApplyColumnWidths();
}

void ListBox::ApplyColumnWidths() {
    const int available = viewport()->width();
    for (int column = 0; column < columnCount(); ++column) {
        const bool shown = column < columnShares_.size() && columnShares_[column] > 0;
        setColumnHidden(column, !shown);
        if (shown)
            setColumnWidth(column, static_cast<int>(available * columnShares_[column]));
    }
}

void ListBox::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    ApplyColumnWidths();
}

void ListBox::SetHeading(int column, const QString& text) { headerItem()->setText(column, text); }

QString ListBox::Heading(int column) const { return headerItem()->text(column); }

void ListBox::SetSortedColumn(int column) { sortedColumn_ = column; }

int ListBox::SortedColumn() const { return sortedColumn_; }

void ListBox::Sort() {
    const int count = topLevelItemCount();
    if (count < 2)
        return;
    QList<QTreeWidgetItem*> items;
    items.reserve(count);
    for (int row = count - 1; row >= 0; --row)
        items.prepend(takeTopLevelItem(row));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    const int column = sortedColumn_;
    std::stable_sort(items.begin(), items.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        return collator.compare(a->text(column), b->text(column)) < 0;
    });
    addTopLevelItems(items);
}

bool ListBox::TypeSelect(const QString& key) {
    if (key.isEmpty())
        return false;
    const QChar typed = key.at(0).toUpper();
    const bool letter = typed >= QLatin1Char('A') && typed <= QLatin1Char('Z');
    const bool digit = typed >= QLatin1Char('0') && typed <= QLatin1Char('9');
    if (!letter && !digit)
        return false;
    for (int row = 0; row < topLevelItemCount(); ++row) {
        const QString text = topLevelItem(row)->text(0);
        if (!text.isEmpty() && text.at(0).toUpper() == typed) {
            SetListIndex(row);
            ScrollToRow(row);
            return true;
        }
    }
    return true;
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    if (KeyDownHandler && KeyDownHandler(event)) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    const bool contextual = event->button() == Qt::RightButton ||
                            (event->button() == Qt::LeftButton && (event->modifiers() & Qt::MetaModifier));
    if (MouseDownHandler && MouseDownHandler(event->position().toPoint(), contextual)) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()))
        emit DoubleClick();
}

void ListBox::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (RowBackground && !index.parent().isValid()) {
        const QColor background = RowBackground(index.row());
        if (background.isValid())
            painter->fillRect(option.rect, background);
    }
    QTreeWidget::drawRow(painter, option, index);
}
