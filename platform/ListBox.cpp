/*
 * ListBox shows a flat, single-selection table drawn by a QTreeView over its own ListBoxModel,
 * with fixed column widths given as shares of the viewport. Rows arrive one row at a time (AddRow,
 * AddRows) or one column at a time (AddColumns). lastIndex_ follows the last row added: it is
 * reset by DeleteAllRows and pulled back into range by RemoveRow. Callers hook in through
 * KeyDownHandler, MouseDownHandler and RowBackground, which may claim an event before the tree
 * view sees it, and through the DoubleClick signal. A tooltip shows a cell's full text only when
 * the cell cuts it off.
 */
#include "platform/ListBox.h"

#include "platform/KeyboardContextMenu.h"
#include "platform/ListBoxModel.h"

#include <QCollator>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

// The model is parented to the view, so it lives exactly as long as the list.
ListBox::ListBox(int columnCount, QWidget* parent) : QTreeView(parent), rows_(new ListBoxModel(columnCount, this)) {
    setModel(rows_);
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
    // "100%" gives column 0 the whole viewport width and hides every other column, since those
    // have no share.
    SetColumnWidths(QStringLiteral("100%"));
    // Connected after setModel because setModel replaces the selection model, and a connection to
    // the old one would never fire.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListBox::Change);
    KeyboardContextMenu::Enable(this);
}

void ListBox::DeleteAllRows() {
    // Emptying a list with a selection reports the selection change, as
    // removing the selected rows one by one would.
    selectionModel()->clear();
    rows_->Clear();
    lastIndex_ = -1;
}

void ListBox::AddRow(const QStringList& cells, const QPixmap& picture) { AddRows({cells}, picture); }

void ListBox::AddRows(const QList<QStringList>& rows, const QPixmap& picture) {
    // Wraps the single picture in a one-item list and goes through the list overload.
    AddRows(rows, QList<QPixmap>{picture});
}

void ListBox::AddRows(const QList<QStringList>& rows, const QList<QPixmap>& pictures) {
    // An empty batch adds nothing and leaves lastIndex_ as it was.
    if (rows.isEmpty())
        return;
    rows_->Append(rows, pictures);
    lastIndex_ = rows_->rowCount() - 1;
}

void ListBox::AddColumns(QList<TextColumn> columns, const QList<int>& pictureOfRow, const QList<QPixmap>& pictures) {
    // An empty pictureOfRow adds nothing and leaves lastIndex_ as it was.
    if (pictureOfRow.isEmpty())
        return;
    rows_->AppendColumns(std::move(columns), pictureOfRow, pictures);
    lastIndex_ = rows_->rowCount() - 1;
}

void ListBox::AddColumns(const QList<QStringList>& columns, const QList<int>& pictureOfRow,
                         const QList<QPixmap>& pictures) {
    QList<TextColumn> packed;
    packed.reserve(columns.size());
    // Each text column is packed through TextColumn::FromList before the move-taking overload
    // runs.
    for (const QStringList& column : columns)
        packed.append(TextColumn::FromList(column));
    AddColumns(std::move(packed), pictureOfRow, pictures);
}

void ListBox::RemoveRow(int row) {
    rows_->Remove(row);
    // For example, with 5 rows and lastIndex_ 4, removing a row leaves 4 rows and lastIndex_ 3.
    // Removing the only row leaves -1.
    if (lastIndex_ >= rows_->rowCount())
        lastIndex_ = rows_->rowCount() - 1;
}

int ListBox::ListCount() const { return rows_->rowCount(); }

int ListBox::LastIndex() const { return lastIndex_; }

QString ListBox::Cell(int row, int column) const { return rows_->Cell(row, column); }

void ListBox::SetCell(int row, int column, const QString& text) { rows_->SetCell(row, column, text); }

void ListBox::SetRowPicture(int row, const QPixmap& picture) { rows_->SetPicture(row, picture); }

QPixmap ListBox::RowPicture(int row) const {
    const QIcon icon = rows_->Picture(row);
    if (icon.isNull())
        return QPixmap();
    // iconSize() is invalid unless someone set it, hence the 16 by 16 fallback.
    return icon.pixmap(iconSize().isValid() ? iconSize() : QSize(16, 16));
}

QRect ListBox::RowRect(int row) const {
    if (row < 0 || row >= ListCount())
        return QRect();
    return visualRect(rows_->index(row, 0));
}

QList<int> ListBox::SelectedRows() const {
    QList<int> rows;
    // Selection ranges may come in any order and may overlap, so the rows are sorted and
    // duplicates dropped.
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange& range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int ListBox::ListIndex() const {
    const QList<int> rows = SelectedRows();
    // The lowest selected row, or -1 when nothing is selected.
    return rows.isEmpty() ? -1 : rows.first();
}

void ListBox::SetListIndex(int row) {
    // Any row out of range, -1 included, clears the selection.
    if (row < 0 || row >= ListCount()) {
        clearSelection();
        return;
    }
    // setCurrentIndex also moves the current row, so arrow keys go on from the row chosen here.
    selectionModel()->setCurrentIndex(rows_->index(row, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int ListBox::SelCount() const { return static_cast<int>(SelectedRows().size()); }

bool ListBox::Selected(int row) const {
    return row >= 0 && row < ListCount() && selectionModel()->isSelected(rows_->index(row, 0));
}

void ListBox::SetSelected(int row, bool selected) {
    if (row < 0 || row >= ListCount())
        return;
    selectionModel()->select(
        rows_->index(row, 0),
        (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

void ListBox::ScrollToRow(int row, ScrollHint hint) {
    if (row >= 0 && row < ListCount())
        scrollTo(rows_->index(row, 0), hint);
}

void ListBox::SetColumnWidths(const QString& widths) {
    columnShares_.clear();
    // For example, "30%, 70%" gives shares 0.3 and 0.7, and "50,,50" gives 0.5 and 0.5. Text that
    // is not a number reads as 0, which hides its column.
    for (const QString& part : widths.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString share = part.trimmed();
        share.remove(QLatin1Char('%'));
        columnShares_ << share.toDouble() / 100.0;
    }
    ApplyColumnWidths();
}

void ListBox::ApplyColumnWidths() {
    // Widths are truncated: a 401-pixel viewport with share 0.3 gives 120 pixels. Columns past the
    // share list are hidden.
    const int available = viewport()->width();
    for (int column = 0; column < rows_->columnCount(); ++column) {
        const bool shown = column < columnShares_.size() && columnShares_[column] > 0;
        setColumnHidden(column, !shown);
        if (shown)
            setColumnWidth(column, static_cast<int>(available * columnShares_[column]));
    }
}

void ListBox::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    // Reapplied after the base class has resized the viewport, so widths keep following its new
    // width.
    ApplyColumnWidths();
}

void ListBox::SetHeading(int column, const QString& text) { rows_->SetHeading(column, text); }

void ListBox::SetColumnText(int column, std::function<QString(int row)> text) {
    rows_->SetColumnText(column, std::move(text));
}

QString ListBox::Heading(int column) const { return rows_->Heading(column); }

void ListBox::SetSortedColumn(int column) { sortedColumn_ = column; }

int ListBox::SortedColumn() const { return sortedColumn_; }

void ListBox::Sort() {
    QCollator collator;
    // Numeric mode sorts "Item 9" before "Item 10", and case is ignored.
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    rows_->Sort(sortedColumn_, collator);
}

bool ListBox::TypeSelect(const QString& key) {
    if (key.isEmpty())
        return false;
    // Compares uppercased first characters: "b" picks the first row from the top whose
    // first-column text starts with "b" or "B".
    const QChar typed = key.at(0).toUpper();
    const bool letter = typed >= QLatin1Char('A') && typed <= QLatin1Char('Z');
    const bool digit = typed >= QLatin1Char('0') && typed <= QLatin1Char('9');
    if (!letter && !digit)
        return false;
    for (int row = 0; row < ListCount(); ++row) {
        const QString text = rows_->Cell(row, 0);
        if (!text.isEmpty() && text.at(0).toUpper() == typed) {
            SetListIndex(row);
            ScrollToRow(row);
            return true;
        }
    }
    // True for any letter or digit even when no row matches, so the key counts as handled.
    // Anything else returns false.
    return true;
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    // A handler that returns true takes the key, and the tree view never sees it.
    if (KeyDownHandler && KeyDownHandler(event)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    // A left click with Meta held counts as a context click, the same as a right click.
    const bool contextual = event->button() == Qt::RightButton ||
                            (event->button() == Qt::LeftButton && (event->modifiers() & Qt::MetaModifier));
    if (MouseDownHandler && MouseDownHandler(event->position().toPoint(), contextual)) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class runs first, so the click has selected the row before DoubleClick goes out.
    // Clicks on empty space below the rows raise nothing.
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        Q_EMIT DoubleClick();
}

void ListBox::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The fill goes under the base drawing. An invalid colour leaves the row's usual background.
    if (RowBackground && !index.parent().isValid()) {
        const QColor background = RowBackground(index.row());
        if (background.isValid())
            painter->fillRect(option.rect, background);
    }
    QTreeView::drawRow(painter, option, index);
}

bool ListBox::viewportEvent(QEvent* event) {
    // The Menu key or Shift+F10: a context click on the selected row.
    if (event->type() == QEvent::ContextMenu && MouseDownHandler &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        // The handler's answer is ignored: a keyboard menu request is always taken here.
        MouseDownHandler(static_cast<QContextMenuEvent*>(event)->pos(), true);
        event->accept();
        return true;
    }
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = CutText(index);
    // Hides a tip still showing from another cell when this one fits.
    if (text.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // Escaped: a name such as "<Username>" is text, not markup. A name reads
    // best on one line; a long text (a find result) is wrapped.
    constexpr qsizetype kOneLine = 120;
    const QString paragraph =
        text.size() <= kOneLine ? QStringLiteral("<p style='white-space:pre'>") : QStringLiteral("<p>");
    // Passing the cell's rectangle hides the tip once the mouse leaves that cell.
    QToolTip::showText(help->globalPos(), paragraph + text.toHtmlEscaped() + QStringLiteral("</p>"), viewport(),
                       visualRect(index));
    return true;
}

QString ListBox::CutText(const QModelIndex& index) const {
    if (!index.isValid())
        return QString();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    // The delegate's size hint is the width the whole text needs. The display text comes back only
    // when that is wider than the cell's visible width.
    const QSize needed = itemDelegateForIndex(index)->sizeHint(option, index);
    return needed.width() > option.rect.width() ? index.data(Qt::DisplayRole).toString() : QString();
}
