#pragma once

#include "lists/TextColumn.h"

#include <QPixmap>
#include <QStringList>
#include <QTableView>

#include <functional>

class ListBoxModel;

// A flat multi-column list with the calls the windows use: rows addressed by
// 0-based index, hidden trailing columns (record IDs, real values), row
// pictures, a current row, sorting and type-to-select. The rows live in a
// model of packed text columns, so lists of a hundred thousand rows fill,
// sort and empty quickly. A table view without a grid or row headings shows
// them: it places rows of one height by arithmetic, where a tree view lays
// out an item for every row before it can show any.
class ListBox : public QTableView {
    Q_OBJECT

public:
    explicit ListBox(int columnCount = 1, QWidget* parent = nullptr);

    // Rows
    void DeleteAllRows();
    void AddRow(const QStringList& cells, const QPixmap& picture = QPixmap());
    // Adds many rows at once; much faster than AddRow in a loop.
    void AddRows(const QList<QStringList>& rows, const QPixmap& picture = QPixmap());
    // Rows with a picture each, by position.
    void AddRows(const QList<QStringList>& rows, const QList<QPixmap>& pictures);
    // Rows given column by column (the quickest way to fill a long list), row
    // r with the picture pictures[pictureOfRow[r]]; pictureOfRow has one item
    // per row.
    void AddColumns(QList<TextColumn> columns, const QList<int>& pictureOfRow, const QList<QPixmap>& pictures);
    void AddColumns(const QList<QStringList>& columns, const QList<int>& pictureOfRow, const QList<QPixmap>& pictures);
    void RemoveRow(int row);
    int ListCount() const;
    int LastIndex() const;  // the row added last, -1 when none
    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString& text);
    void SetRowPicture(int row, const QPixmap& picture);
    QPixmap RowPicture(int row) const;
    // Screen readers hear a row with this picture described so (the row's
    // accessible description): what the picture tells a sighted user.
    void DescribePicture(const QPixmap& picture, const QString& description);
    QRect RowRect(int row) const;  // in viewport coordinates; empty when the row is not laid out

    // Selection: ListIndex is the current (first selected) row, -1 for none.
    int ListIndex() const;
    void SetListIndex(int row);
    int SelCount() const;
    bool Selected(int row) const;
    void SetSelected(int row, bool selected);
    void ScrollToRow(int row, ScrollHint hint = EnsureVisible);

    // Columns: "40%,60%" gives the first columns those shares of the width;
    // columns without a share stay hidden. The columns after the last one
    // shown are no columns of the view: screen readers never hear them.
    void SetColumnWidths(const QString& widths);
    // The columns the rows keep, shown or hidden.
    int ColumnCount() const;
    void SetHeading(int column, const QString& text);
    QString Heading(int column) const;
    // Cells of the column come from `text` whenever they are shown or read,
    // instead of being kept: for long texts of many rows. `text` is given the
    // row's number in the order rows were added (among those still there),
    // whatever order a sort shows them in, so its cells stay with their row.
    void SetColumnText(int column, std::function<QString(int row)> text);
    void SetSortedColumn(int column);
    int SortedColumn() const;
    // Ascending on the sorted column, case ignored, numbers inside names by
    // value, in the user's language; rows with equal names keep their order.
    // False when there was no memory for the sort: the rows keep their order.
    bool Sort();
    // Every row replaced by those given (as AddColumns takes them), sorted
    // as Sort sorts when `sorted`. When there is no memory for the new rows
    // or their sort, nothing changes (rows, order, selection) and it says
    // false; a list filled this way is never seen half filled or unsorted.
    [[nodiscard]] bool ReplaceRows(QList<TextColumn> columns, const QList<int>& pictureOfRow,
                                   const QList<QPixmap>& pictures, bool sorted = true);
    [[nodiscard]] bool ReplaceRows(const QList<QStringList>& rows, const QPixmap& picture = QPixmap());

    // Type-to-select: selects the first row whose column 0 starts with the
    // key's character when it is a letter or a digit. True when the key took
    // part (whether or not a row matched).
    bool TypeSelect(const QString& key);

    // A key press reaches this first; true consumes it. One it ignores
    // (QEvent::ignore) goes on to the window, untouched by the list. Those
    // it leaves otherwise (KeyPress::IsListKey) answer as in every list: the arrows, Page Up,
    // Page Down, Home and End select the row they reach, also when nothing
    // was selected, and with Shift (multiple selection) select the range from
    // the current row to it; Ctrl moves the current row alone; Space selects
    // the current row.
    std::function<bool(QKeyEvent*)> KeyDownHandler;
    // A mouse press reaches this first (local coordinates, whether it is a
    // context click); true consumes it. The Menu key and Shift+F10 come here
    // as a context click on the selected row (none selected: outside every row).
    std::function<bool(const QPoint&, bool contextual)> MouseDownHandler;
    // Background of a row; an invalid colour keeps the default painting.
    std::function<QColor(int row)> RowBackground;

Q_SIGNALS:
    void Change();       // the selection changed
    void DoubleClick();  // double-click on a row

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Shift+click selects the range from the current row to the row clicked.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Rows are painted as a list's: a selection marks the whole row, the
    // focus frame goes round the whole current row.
    void paintEvent(QPaintEvent* event) override;
    // Scrolled to the end, whole rows still start at the top.
    void scrollContentsBy(int dx, int dy) override;
    // Rows take the delegate's height for the first row, as a new font or
    // delegate gives it.
    void doItemsLayout() override;
    // The keys move between rows only, as in a list: Home and End go to the
    // first and last rows, Page Up and Page Down by the list's height, Left
    // and Right move nothing.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    // Hovering over a cell too narrow for its text shows the whole text.
    bool viewportEvent(QEvent* event) override;

private:
    // The list's own answer to a moving key or Space; false leaves the key to Qt.
    bool SelectByKey(const QKeyEvent* event);
    // Makes `row` the current row and the start of the next range.
    void SetCurrentRow(int row, QItemSelectionModel::SelectionFlags selection);
    // Selects the rows from the range's start to `row`, which becomes current.
    void ExtendSelectionTo(int row);
    void ApplyColumnWidths();
    // Sets the rows' height to the delegate's for the first row, if any.
    void FitRowHeight();
    void PaintRow(QPainter& painter, const QStyleOptionViewItem& shared, int row, const QList<int>& columns) const;
    void SetHoverRow(int row);                        // the row under the pointer, -1 for none
    QList<int> SelectedRows() const;                  // ascending
    QString CutText(const QModelIndex& index) const;  // "" when the cell shows all of it

    ListBoxModel* rows_;
    QList<double> columnShares_;
    int sortedColumn_ = 0;
    int lastIndex_ = -1;
    int hoverRow_ = -1;
    // Where a range starts: the current row as a click, a key, type-to-select
    // or the program last set it, never moved by the range itself. Qt keeps
    // its own start, which only its clicks and plain arrows move.
    QPersistentModelIndex rangeStart_;
    bool extending_ = false;     // a range is moving the current row
    bool rangeByMouse_ = false;  // the pressed button drew a range
};
