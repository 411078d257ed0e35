#include "lists/ListBox.h"

#include "controls/KeyboardContextMenu.h"
#include "lists/ElidingHeadingStyle.h"
#include "lists/KeyPress.h"
#include "lists/ListBoxModel.h"
#include "platform/GrownList.h"

#include <QCollator>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolTip>

#include <algorithm>

ListBox::ListBox(int columnCount, QWidget* parent) : QTableView(parent), rows_(new ListBoxModel(columnCount, this)) {
    setModel(rows_);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    // Row heights come from the delegate, however small.
    verticalHeader()->setMinimumSectionSize(1);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideRight);
    QHeaderView* headings = horizontalHeader();
    headings->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    headings->setHighlightSections(false);
    headings->setSectionsClickable(false);
    headings->setSectionsMovable(false);
    headings->setSectionResizeMode(QHeaderView::Fixed);
    headings->setStretchLastSection(false);
    headings->setSortIndicatorShown(false);
    // A heading too long for its column ends in "…" rather than in a cut letter.
    ElidingHeadingStyle::Install(headings);
    SetColumnWidths(QStringLiteral("100%"));
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListBox::Change);
    // Whatever moves the current row outside a range (Qt's own search, the
    // keyboard coming in) moves the range's start with it.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!extending_)
            rangeStart_ = current;
    });
    connect(rows_, &QAbstractItemModel::modelReset, this, [this] { hoverRow_ = -1; });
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
    AddRows(rows, QList<QPixmap>{picture});
}

void ListBox::AddRows(const QList<QStringList>& rows, const QList<QPixmap>& pictures) {
    if (rows.isEmpty())
        return;
    rows_->Append(rows, pictures);
    lastIndex_ = rows_->rowCount() - 1;
}

void ListBox::AddColumns(QList<TextColumn> columns, const QList<int>& pictureOfRow, const QList<QPixmap>& pictures) {
    if (pictureOfRow.isEmpty())
        return;
    rows_->AppendColumns(std::move(columns), pictureOfRow, pictures);
    lastIndex_ = rows_->rowCount() - 1;
}

void ListBox::AddColumns(const QList<QStringList>& columns, const QList<int>& pictureOfRow,
                         const QList<QPixmap>& pictures) {
    QList<TextColumn> packed;
    packed.reserve(columns.size());
    for (const QStringList& column : columns)
        packed.append(TextColumn::FromList(column));
    AddColumns(std::move(packed), pictureOfRow, pictures);
}

void ListBox::RemoveRow(int row) {
    rows_->Remove(row);
    if (lastIndex_ >= rows_->rowCount())
        lastIndex_ = rows_->rowCount() - 1;
}

int ListBox::ListCount() const { return rows_->rowCount(); }

int ListBox::LastIndex() const { return lastIndex_; }

QString ListBox::Cell(int row, int column) const { return rows_->Cell(row, column); }

void ListBox::SetCell(int row, int column, const QString& text) { rows_->SetCell(row, column, text); }

void ListBox::SetRowPicture(int row, const QPixmap& picture) { rows_->SetPicture(row, picture); }

void ListBox::DescribePicture(const QPixmap& picture, const QString& description) {
    rows_->DescribePicture(picture, description);
}

QPixmap ListBox::RowPicture(int row) const {
    const QIcon icon = rows_->Picture(row);
    if (icon.isNull())
        return QPixmap();
    return icon.pixmap(iconSize().isValid() ? iconSize() : QSize(16, 16));
}

QRect ListBox::RowRect(int row) const {
    if (row < 0 || row >= ListCount())
        return QRect();
    return visualRect(rows_->index(row, 0));
}

QList<int> ListBox::SelectedRows() const {
    QList<int> rows;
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
    return rows.isEmpty() ? -1 : rows.first();
}

void ListBox::SetListIndex(int row) {
    if (row < 0 || row >= ListCount()) {
        clearSelection();
        return;
    }
    SetCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void ListBox::SetCurrentRow(int row, QItemSelectionModel::SelectionFlags selection) {
    const QModelIndex index = rows_->index(row, 0);
    selectionModel()->setCurrentIndex(index, selection | QItemSelectionModel::Rows);
    // Also when the row was current already (the end of a range).
    rangeStart_ = index;
}

void ListBox::ExtendSelectionTo(int row) {
    const QModelIndex to = rows_->index(row, 0);
    if (!rangeStart_.isValid())
        rangeStart_ = currentIndex().isValid() ? currentIndex() : to;
    const int start = rangeStart_.row();
    {
        const QScopedValueRollback<bool> ranging(extending_, true);
        selectionModel()->setCurrentIndex(to, QItemSelectionModel::NoUpdate);
    }
    // The range replaces the one before it; rows picked with Ctrl stay.
    const QItemSelection range(rows_->index(std::min(start, row), 0),
                               rows_->index(std::max(start, row), rows_->columnCount() - 1));
    selectionModel()->select(range, QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows);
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
    for (const QString& part : widths.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString share = part.trimmed();
        share.remove(QLatin1Char('%'));
        columnShares_ << share.toDouble() / 100.0;
    }
    int shown = 0;
    for (qsizetype column = 0; column < columnShares_.size(); ++column)
        if (columnShares_[column] > 0)
            shown = static_cast<int>(column) + 1;
    rows_->SetShownColumns(shown);
    ApplyColumnWidths();
}

int ListBox::ColumnCount() const { return rows_->KeptColumns(); }

void ListBox::ApplyColumnWidths() {
    const int available = viewport()->width();
    for (int column = 0; column < rows_->columnCount(); ++column) {
        const bool shown = column < columnShares_.size() && columnShares_[column] > 0;
        setColumnHidden(column, !shown);
        if (shown)
            setColumnWidth(column, static_cast<int>(available * columnShares_[column]));
    }
}

void ListBox::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    ApplyColumnWidths();
}

void ListBox::FitRowHeight() {
    if (rows_->rowCount() == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    int height = 0;
    for (int column = 0; column < rows_->columnCount(); ++column) {
        if (isColumnHidden(column))
            continue;
        const QModelIndex cell = rows_->index(0, column);
        height = std::max(height, itemDelegateForIndex(cell)->sizeHint(option, cell).height());
    }
    if (height <= 0 || height == verticalHeader()->defaultSectionSize())
        return;
    {
        // The headings report each row's new height; the view is told once.
        const QSignalBlocker quiet(verticalHeader());
        verticalHeader()->setDefaultSectionSize(height);
    }
    updateGeometries();
    viewport()->update();
}

void ListBox::doItemsLayout() {
    FitRowHeight();
    QTableView::doItemsLayout();
}

QModelIndex ListBox::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const int count = rows_->rowCount();
    if (count == 0)
        return QModelIndex();
    // Home and End go to the first and last rows, not to a row's first and last cells.
    if (action == MoveHome)
        return rows_->index(0, 0);
    if (action == MoveEnd)
        return rows_->index(count - 1, 0);
    if (!currentIndex().isValid())
        return rows_->index(0, 0);
    switch (action) {
    case MoveNext:
        return QTableView::moveCursor(MoveDown, modifiers);
    case MovePrevious:
        return QTableView::moveCursor(MoveUp, modifiers);
    case MovePageUp:
    case MovePageDown: {
        // A page is the list's height from the current row's top.
        const int top = visualRect(currentIndex()).top();
        const int row = rowAt(action == MovePageUp ? top - viewport()->height() : top + viewport()->height());
        return rows_->index(row >= 0 ? row : (action == MovePageUp ? 0 : count - 1), 0);
    }
    case MoveLeft:
    case MoveRight:
        return currentIndex();
    default:
        return QTableView::moveCursor(action, modifiers);
    }
}

void ListBox::SetHeading(int column, const QString& text) { rows_->SetHeading(column, text); }

void ListBox::SetColumnText(int column, std::function<QString(int row)> text) {
    rows_->SetColumnText(column, std::move(text));
}

QString ListBox::Heading(int column) const { return rows_->Heading(column); }

void ListBox::SetSortedColumn(int column) { sortedColumn_ = column; }

int ListBox::SortedColumn() const { return sortedColumn_; }

namespace {

// The order of every list: case ignored, numbers inside names by value.
QCollator ListCollator() {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

}  // namespace

bool ListBox::Sort() {
    try {
        return rows_->Sort(sortedColumn_, ListCollator());
    } catch (...) {
        return false;  // no memory for the collator: the order stays
    }
}

bool ListBox::ReplaceRows(QList<TextColumn> columns, const QList<int>& pictureOfRow, const QList<QPixmap>& pictures,
                          bool sorted) {
    bool selected = false;
    try {
        selected = selectionModel()->hasSelection();
        if (!rows_->Stage(std::move(columns), pictureOfRow, pictures, sorted ? sortedColumn_ : -1, ListCollator()))
            return false;
    } catch (...) {
        return false;  // no memory for the collator, or to read the selection
    }
    // The reset ends the selection without a word (clearing it first could
    // find no memory once the new rows are made); its end is reported after,
    // as DeleteAllRows reports it.
    rows_->ShowStaged();
    lastIndex_ = rows_->rowCount() - 1;
    if (selected)
        Q_EMIT Change();
    return true;
}

bool ListBox::ReplaceRows(const QList<QStringList>& rows, const QPixmap& picture) {
    QList<TextColumn> columns;
    QList<int> pictureOfRow;
    QList<QPixmap> pictures;
    try {
        pictures = GrownList({picture});
        // Every cell the rows hold, hidden columns too; the list keeps those it has.
        qsizetype count = 0;
        for (const QStringList& row : rows)
            count = std::max(count, row.size());
        for (qsizetype column = 0; column < count; ++column) {
            TextColumn texts;
            for (const QStringList& row : rows)
                texts.Append(row.value(column));
            columns.append(std::move(texts));
        }
        // Grown, not sized at once: a list sized at once that finds no
        // memory is not told so.
        for (qsizetype row = 0; row < rows.size(); ++row)
            pictureOfRow.append(0);
    } catch (...) {
        return false;
    }
    return ReplaceRows(std::move(columns), pictureOfRow, pictures);
}

bool ListBox::TypeSelect(const QString& key) {
    if (key.isEmpty())
        return false;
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
    return true;
}

void ListBox::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (KeyDownHandler && (KeyDownHandler(event) || !event->isAccepted()))
        return;
    if (SelectByKey(event))
        return;
    QTableView::keyPressEvent(event);
}

// Qt selects only when a key moves the current row, and starts a Shift range
// where its last click or plain arrow left it; a list selects wherever the
// key lands and starts the range at the current row, however it came there.
bool ListBox::SelectByKey(const QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool ranges = selectionMode() == ExtendedSelection;
    // Lists that pick rows one by one (MultiSelection) keep Qt's keys.
    if (rows_->rowCount() == 0 || (!ranges && selectionMode() != SingleSelection) ||
        (modifiers & (Qt::AltModifier | Qt::MetaModifier)) || !KeyPress::IsListKey(event))
        return false;
    if (event->key() == Qt::Key_Space) {
        if (!currentIndex().isValid())
            SetCurrentRow(0, QItemSelectionModel::NoUpdate);
        // Ctrl+Space picks the row or leaves it, as in every list.
        QItemSelectionModel::SelectionFlags selection = QItemSelectionModel::ClearAndSelect;
        if (ranges)
            selection = modifiers & Qt::ControlModifier ? QItemSelectionModel::Toggle : QItemSelectionModel::Select;
        selectionModel()->select(currentIndex(), selection | QItemSelectionModel::Rows);
        return true;
    }
    CursorAction action;
    switch (event->key()) {
    case Qt::Key_Up:
        action = MoveUp;
        break;
    case Qt::Key_Down:
        action = MoveDown;
        break;
    case Qt::Key_PageUp:
        action = MovePageUp;
        break;
    case Qt::Key_PageDown:
        action = MovePageDown;
        break;
    case Qt::Key_Home:
        action = MoveHome;
        break;
    case Qt::Key_End:
        action = MoveEnd;
        break;
    default:
        return false;  // Left, Right and Tab as Qt has them
    }
    const int row = moveCursor(action, modifiers).row();
    if (ranges && (modifiers & Qt::ShiftModifier))
        ExtendSelectionTo(row);
    else if (ranges && (modifiers & Qt::ControlModifier))
        // The rows selected so far stay, also when a range follows (as after a Ctrl+click).
        SetCurrentRow(row, QItemSelectionModel::NoUpdate);
    else
        SetCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    return true;
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    const bool contextual = event->button() == Qt::RightButton ||
                            (event->button() == Qt::LeftButton && (event->modifiers() & Qt::MetaModifier));
    if (MouseDownHandler && MouseDownHandler(event->position().toPoint(), contextual)) {
        event->accept();
        return;
    }
    const QModelIndex pressed = indexAt(event->position().toPoint());
    rangeByMouse_ = selectionMode() == ExtendedSelection && event->button() == Qt::LeftButton &&
                    (event->modifiers() & Qt::ShiftModifier) && pressed.isValid();
    if (rangeByMouse_) {
        ExtendSelectionTo(pressed.row());
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
    // A click on the row that is current already starts the next range there too.
    if (event->button() == Qt::LeftButton && pressed.isValid() && pressed == currentIndex())
        rangeStart_ = pressed;
}

void ListBox::mouseMoveEvent(QMouseEvent* event) {
    // Dragging on from a Shift+click stretches its range.
    if (rangeByMouse_) {
        const QModelIndex over = indexAt(event->position().toPoint());
        if ((event->buttons() & Qt::LeftButton) && over.isValid() && over != currentIndex())
            ExtendSelectionTo(over.row());
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void ListBox::mouseReleaseEvent(QMouseEvent* event) {
    if (rangeByMouse_) {
        rangeByMouse_ = false;
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid())
        Q_EMIT DoubleClick();
}

void ListBox::paintEvent(QPaintEvent* event) {
    executeDelayedItemsLayout();
    const int count = rows_->rowCount();
    if (count == 0)
        return;
    const QRect area = event->rect();
    const int first = std::max(0, rowAt(area.top()));
    const int below = rowAt(area.bottom());
    const int last = below < 0 ? count - 1 : below;
    QList<int> columns;
    for (int column = 0; column < rows_->columnCount(); ++column)
        if (!isColumnHidden(column))
            columns.append(column);
    QStyleOptionViewItem shared;
    initViewItemOption(&shared);
    QPainter painter(viewport());
    for (int row = first; row <= last; ++row)
        PaintRow(painter, shared, row, columns);
}

void ListBox::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    const QScrollBar* bar = verticalScrollBar();
    if (dy == 0 || verticalScrollMode() != ScrollPerItem || bar->maximum() == 0 || bar->value() != bar->maximum())
        return;
    const int top = verticalHeader()->sectionPosition(bar->value());
    if (verticalHeader()->offset() != top) {
        verticalHeader()->setOffset(top);
        viewport()->update();
    }
}

void ListBox::PaintRow(QPainter& painter, const QStyleOptionViewItem& shared, int row,
                       const QList<int>& columns) const {
    const QRect whole(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
    if (RowBackground) {
        const QColor background = RowBackground(row);
        if (background.isValid())
            painter.fillRect(whole, background);
    }
    bool selected = false;
    for (qsizetype place = 0; place < columns.size(); ++place) {
        const QModelIndex cell = rows_->index(row, columns.at(place));
        QStyleOptionViewItem option = shared;
        option.rect =
            QRect(columnViewportPosition(cell.column()), whole.y(), columnWidth(cell.column()), whole.height());
        option.showDecorationSelected = true;
        option.viewItemPosition = columns.size() == 1           ? QStyleOptionViewItem::OnlyOne
                                  : place == 0                  ? QStyleOptionViewItem::Beginning
                                  : place == columns.size() - 1 ? QStyleOptionViewItem::End
                                                                : QStyleOptionViewItem::Middle;
        selected = selectionModel()->isSelected(cell);
        option.state.setFlag(QStyle::State_Selected, selected);
        option.state.setFlag(QStyle::State_MouseOver, row == hoverRow_);
        if (option.state & QStyle::State_Enabled)
            option.palette.setCurrentColorGroup(option.state & QStyle::State_Active ? QPalette::Active
                                                                                    : QPalette::Inactive);
        QStyleOptionViewItem panel = option;
        panel.state &= ~QStyle::State_Selected;
        style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &panel, &painter, this);
        itemDelegateForIndex(cell)->paint(&painter, option, cell);
    }
    if (!hasFocus() || currentIndex().row() != row)
        return;
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(shared);
    focus.state |= QStyle::State_KeyboardFocusChange;
    const QPalette::ColorGroup group = shared.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    focus.backgroundColor = shared.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
    focus.rect = QRect(-horizontalHeader()->offset(), whole.y(), horizontalHeader()->length(), whole.height());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter);
}

void ListBox::SetHoverRow(int row) {
    if (row == hoverRow_)
        return;
    for (const int changed : {hoverRow_, row})
        if (changed >= 0 && changed < rows_->rowCount())
            viewport()->update(0, rowViewportPosition(changed), viewport()->width(), rowHeight(changed));
    hoverRow_ = row;
}

bool ListBox::viewportEvent(QEvent* event) {
    // Under the pointer the whole row is marked, as its selection is.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverMove)
        SetHoverRow(indexAt(static_cast<QHoverEvent*>(event)->position().toPoint()).row());
    else if (event->type() == QEvent::HoverLeave)
        SetHoverRow(-1);
    // The Menu key or Shift+F10: a context click on the selected row.
    if (event->type() == QEvent::ContextMenu && MouseDownHandler &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        MouseDownHandler(static_cast<QContextMenuEvent*>(event)->pos(), true);
        event->accept();
        return true;
    }
    if (event->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString text = CutText(index);
    if (text.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // Escaped: a name such as "<Username>" is text, not markup. A name reads
    // best on one line; a long text (a find result) is wrapped.
    constexpr qsizetype kOneLine = 120;
    const QString paragraph =
        text.size() <= kOneLine ? QStringLiteral("<p style='white-space:pre'>") : QStringLiteral("<p>");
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
    const QSize needed = itemDelegateForIndex(index)->sizeHint(option, index);
    return needed.width() > option.rect.width() ? index.data(Qt::DisplayRole).toString() : QString();
}
