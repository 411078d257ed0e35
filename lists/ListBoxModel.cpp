/*
 * Keeps a list's rows as text columns in the order they were added, with a picture number for each
 * row, and shows them to Qt views through order_, which maps each shown row to its stored row. A
 * sort rewrites only order_, so every other vector stays in added order. Appends, removals and
 * edits reach the stored row through order_ and send the matching model signal. Only the first
 * shownColumns_ columns are columns of the view; the others are kept and still read by Cell.
 * Replacing every row takes two calls: Stage builds the new rows apart, catching allocation
 * failures, and then ShowStaged swaps them in with one reset.
 */
#include "lists/ListBoxModel.h"

#include "lists/SortOrder.h"

#include <algorithm>
#include <numeric>
#include <vector>

// At least one column is always kept, so a count of zero or less gives one.
ListBoxModel::ListBoxModel(int columnCount, QObject* parent)
    : QAbstractTableModel(parent),
      columns_(size_t(std::max(1, columnCount))),
      headings_(std::max(1, columnCount)),
      columnTexts_(std::max(1, columnCount)),
      shownColumns_(std::max(1, columnCount)) {}

int ListBoxModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int ListBoxModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownColumns_; }

int ListBoxModel::KeptColumns() const { return static_cast<int>(columns_.size()); }

// With 4 kept columns and 2 shown, a count of 3 inserts view column 2, a count of 9 is clamped to
// 4 and inserts columns 2 to 3, and a count of 0 is clamped to 1 and removes column 1.
void ListBoxModel::SetShownColumns(int count) {
    count = std::clamp(count, 1, KeptColumns());
    if (count > shownColumns_) {
        beginInsertColumns(QModelIndex(), shownColumns_, count - 1);
        shownColumns_ = count;
        endInsertColumns();
    } else if (count < shownColumns_) {
        beginRemoveColumns(QModelIndex(), count, shownColumns_ - 1);
        shownColumns_ = count;
        endRemoveColumns();
    }
}

// Descriptions are keyed by the pixmap's cache key, which is the key PictureNumber files icons
// under. An empty description removes the entry. Every cell of every row is marked changed because
// any row may show this picture.
void ListBoxModel::DescribePicture(const QPixmap& picture, const QString& description) {
    if (picture.isNull() || pictureDescriptions_.value(picture.cacheKey()) == description)
        return;
    if (description.isEmpty())
        pictureDescriptions_.remove(picture.cacheKey());
    else
        pictureDescriptions_.insert(picture.cacheKey(), description);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, shownColumns_ - 1), {Qt::AccessibleDescriptionRole});
}

QVariant ListBoxModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return Cell(index.row(), index.column());
    // The roles other than display need the row's picture number, read through its stored row; -1
    // means the row has no picture.
    const int picture = pictures_[size_t(order_[size_t(index.row())])];
    if (role == Qt::DecorationRole && index.column() == 0)
        return picture < 0 ? QVariant() : QVariant(icons_.at(picture));
    // Every cell of the row says what its picture shows, whichever cell a
    // screen reader is on.
    if (role == Qt::AccessibleDescriptionRole && picture >= 0) {
        // iconKeys_ at the picture's number gives the cache key that DescribePicture stored the
        // text under.
        const QString description = pictureDescriptions_.value(iconKeys_.at(picture));
        return description.isEmpty() ? QVariant() : QVariant(description);
    }
    return QVariant();
}

QVariant ListBoxModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headings_.size())
        return QVariant();
    return headings_.at(section);
}

Qt::ItemFlags ListBoxModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

void ListBoxModel::Clear() {
    beginResetModel();
    for (TextColumn& column : columns_)
        column.Clear();
    // The row numbers keep their room: refilled (another category), the list
    // writes them into memory it has already touched.
    pictures_.clear();
    order_.clear();
    // The icons are dropped as well, so picture numbers restart at 0 for the next fill;
    // descriptions, kept by cache key, stay.
    icons_.clear();
    iconKeys_.clear();
    endResetModel();
}

// An empty list is reset, not grown: views then lay the rows out once.
bool ListBoxModel::beginAppend(qsizetype count) {
    const int first = rowCount();
    // Returning true tells endAppend to close a reset rather than an insertion. With 5 rows
    // already shown, appending 3 announces rows 5 to 7.
    if (first == 0) {
        beginResetModel();
        return true;
    }
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(count) - 1);
    return false;
}

void ListBoxModel::endAppend(bool wasReset) {
    if (wasReset)
        endResetModel();
    else
        endInsertRows();
}

// New rows are stored after the others and shown after them.
void ListBoxModel::showNewRows(qsizetype count) {
    // The new stored rows are the last `count` entries of pictures_, so callers push the pictures
    // first. If pictures_ grows from 10 to 13, order_ gets 10, 11 and 12.
    const int first = static_cast<int>(pictures_.size() - size_t(count));
    order_.reserve(order_.size() + size_t(count));
    for (int row = first; row < static_cast<int>(pictures_.size()); ++row)
        order_.push_back(row);
}

void ListBoxModel::Append(const QList<QStringList>& rows, const QList<QPixmap>& pictures) {
    if (rows.isEmpty())
        return;
    const bool wasEmpty = beginAppend(rows.size());
    // Each column is filled across all rows before the next one. A row with fewer cells than the
    // kept columns gets empty text from QStringList::value.
    for (size_t column = 0; column < columns_.size(); ++column)
        for (const QStringList& row : rows)
            columns_[column].Append(row.value(qsizetype(column)));
    // A single picture goes to every new row. Otherwise pictures go by position, and rows past the
    // end of the list get a null pixmap, which means number -1.
    if (pictures.size() == 1) {
        pictures_.insert(pictures_.end(), size_t(rows.size()), pictureNumber(pictures.first()));
    } else {
        for (qsizetype row = 0; row < rows.size(); ++row)
            pictures_.push_back(pictureNumber(pictures.value(row)));
    }
    showNewRows(rows.size());
    endAppend(wasEmpty);
}

void ListBoxModel::AppendColumns(QList<TextColumn> columns, const QList<int>& pictureOfRow,
                                 const QList<QPixmap>& pictures) {
    const qsizetype count = pictureOfRow.size();
    if (count == 0)
        return;
    const bool wasEmpty = beginAppend(count);
    for (size_t column = 0; column < columns_.size(); ++column) {
        // Given columns beyond the kept ones are ignored, and missing ones start empty. Each is
        // then sized to the `count` rows that pictureOfRow sets.
        TextColumn given = qsizetype(column) < columns.size() ? std::move(columns[qsizetype(column)]) : TextColumn();
        given.Resize(count);
        // Into an empty list the given column is moved in whole without copying its cells;
        // otherwise its cells are appended one by one.
        if (wasEmpty) {
            columns_[column] = std::move(given);
        } else {
            for (qsizetype row = 0; row < count; ++row)
                columns_[column].Append(given.At(row));
        }
    }
    QList<int> numbers;
    for (const QPixmap& picture : pictures)
        numbers.append(pictureNumber(picture));
    pictures_.reserve(pictures_.size() + size_t(count));
    // An index in pictureOfRow outside `pictures`, negative ones included, gives -1 through
    // QList::value.
    for (const int picture : pictureOfRow)
        pictures_.push_back(numbers.value(picture, -1));
    showNewRows(count);
    endAppend(wasEmpty);
}

void ListBoxModel::Remove(int row) {
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // Erasing stored row s shifts the later stored rows down by one, so order_ entries above s
    // drop by one to keep naming the same rows. For order_ {2,0,1}, removing shown row 1 (stored
    // 0) leaves {2,1}, which becomes {1,0}.
    const int stored = order_[size_t(row)];
    for (TextColumn& column : columns_)
        column.Remove(stored);
    pictures_.erase(pictures_.begin() + stored);
    order_.erase(order_.begin() + row);
    for (int& later : order_)
        if (later > stored)
            --later;
    endRemoveRows();
}

QString ListBoxModel::Cell(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || size_t(column) >= columns_.size())
        return QString();
    const int stored = order_[size_t(row)];
    // For a column with a text function, its kept cells are never read. The function gets the
    // stored row number, which stays with the row through sorts.
    if (const auto& text = columnTexts_.at(column))
        return text(stored);
    return columns_[size_t(column)].Text(stored);
}

void ListBoxModel::SetCell(int row, int column, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0 || size_t(column) >= columns_.size())
        return;
    columns_[size_t(column)].Replace(order_[size_t(row)], text);
    // Hidden columns are no columns of the views, so no signal is sent for them.
    if (column >= shownColumns_)
        return;
    const QModelIndex changed = index(row, column);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

QIcon ListBoxModel::Picture(int row) const {
    if (row < 0 || row >= rowCount())
        return QIcon();
    const int picture = pictures_[size_t(order_[size_t(row)])];
    return picture < 0 ? QIcon() : icons_.at(picture);
}

void ListBoxModel::SetPicture(int row, const QPixmap& picture) {
    if (row < 0 || row >= rowCount())
        return;
    pictures_[size_t(order_[size_t(row)])] = pictureNumber(picture);
    const QModelIndex changed = index(row, 0);
    Q_EMIT dataChanged(changed, changed, {Qt::DecorationRole});
}

void ListBoxModel::SetColumnText(int column, std::function<QString(int row)> text) {
    if (column < 0 || column >= columnTexts_.size())
        return;
    // An empty function makes the column show its kept cells again.
    columnTexts_[column] = std::move(text);
    if (rowCount() > 0 && column < shownColumns_)
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::DisplayRole});
}

QString ListBoxModel::Heading(int column) const { return headings_.value(column); }

void ListBoxModel::SetHeading(int column, const QString& text) {
    if (column < 0 || column >= headings_.size())
        return;
    headings_[column] = text;
    if (column < shownColumns_)
        Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

bool ListBoxModel::Sort(int column, const QCollator& collator) {
    const int count = rowCount();
    // With fewer than two rows, or a column that is not kept, there is nothing to sort, and the
    // call counts as a success.
    if (count < 2 || column < 0 || size_t(column) >= columns_.size())
        return true;
    // A column whose cells a function gives is read once, in the shown order.
    TextColumn given;
    std::vector<int> givenRows;
    // Building the copy may throw when memory runs out. It is done before the reset begins, so
    // views never see a reset that is begun and not ended.
    try {
        if (const auto& text = columnTexts_.at(column)) {
            givenRows.reserve(size_t(count));
            for (int row = 0; row < count; ++row) {
                given.Append(text(order_[size_t(row)]));
                givenRows.push_back(row);
            }
        }
    } catch (...) {
        return false;  // no memory for them: the order stays
    }
    beginResetModel();
    bool sorted;
    if (columnTexts_.at(column)) {
        // givenRows holds shown positions, and once they are sorted each maps to its stored row
        // through the old order_. With order_ {5,3,4} and sorted positions {1,2,0}, the result is
        // {3,4,5}.
        sorted = SortOrder::Sort(given, givenRows, collator);
        if (sorted) {
            for (int& row : givenRows)
                row = order_[size_t(row)];
            order_ = std::move(givenRows);
        }
    } else {
        // Kept cells are sorted by rearranging order_ itself.
        sorted = SortByKeptCells(columns_[size_t(column)], order_, collator);
    }
    endResetModel();
    return sorted;
}

bool ListBoxModel::SortByKeptCells(const TextColumn& texts, std::vector<int>& order, const QCollator& collator) {
    // When keptSorts_ recalls a sort for these texts, this starting order and this collator, the
    // call reports success without running SortOrder.
    if (keptSorts_.Recall(texts, order, collator))
        return true;
    std::vector<int> given;
    // The starting order is copied only when SortMemory::Worth allows it for this many rows. If
    // the copy fails, the sort still runs but its result is not kept.
    if (SortMemory::Worth(order.size())) {
        try {
            given = order;
        } catch (...) {
            // Sorted all the same, and not kept.
        }
    }
    if (!SortOrder::Sort(texts, order, collator))
        return false;
    if (!given.empty())
        keptSorts_.Keep(texts, std::move(given), order, collator);
    return true;
}

bool ListBoxModel::Stage(QList<TextColumn> columns, const QList<int>& pictureOfRow, const QList<QPixmap>& pictures,
                         int sortColumn, const QCollator& collator) {
    // Earlier staged rows are dropped first, so after a failed Stage, ShowStaged has nothing to
    // show.
    staged_.reset();
    const qsizetype count = pictureOfRow.size();
    try {
        Staged next;
        // The staged set has exactly the kept column count: extra given columns are dropped,
        // missing ones start empty, and all are sized to `count`.
        next.columns.resize(columns_.size());
        for (size_t column = 0; column < columns_.size() && qsizetype(column) < columns.size(); ++column)
            next.columns[column] = std::move(columns[qsizetype(column)]);
        for (TextColumn& column : next.columns)
            column.Resize(count);
        std::vector<int> numbers;
        // Pictures are numbered in the staged icon lists, not in icons_, because the staged rows
        // replace every row at once.
        for (const QPixmap& picture : pictures)
            numbers.push_back(PictureNumber(picture, next.icons, next.iconKeys));
        next.pictures.reserve(size_t(count));
        for (const int picture : pictureOfRow)
            next.pictures.push_back(picture >= 0 && size_t(picture) < numbers.size() ? numbers[size_t(picture)] : -1);
        // The staged order starts as 0 to count-1, the order given. It is sorted on kept cells
        // only, through the same remembered sorts that Sort uses.
        next.order.resize(size_t(count));
        std::iota(next.order.begin(), next.order.end(), 0);
        if (sortColumn >= 0 && size_t(sortColumn) < columns_.size() && count >= 2 &&
            !SortByKeptCells(next.columns[size_t(sortColumn)], next.order, collator))
            return false;
        // Only a fully built set reaches staged_.
        staged_ = std::move(next);
        return true;
    } catch (...) {
        return false;  // no memory for them: the rows shown stay
    }
}

void ListBoxModel::ShowStaged() {
    if (!staged_)
        return;
    // One reset covers all the swaps, so views never see the columns of one set with the order of
    // the other. Afterwards staged_ holds the old rows, which the reset at the end frees.
    beginResetModel();
    columns_.swap(staged_->columns);
    pictures_.swap(staged_->pictures);
    order_.swap(staged_->order);
    icons_.swap(staged_->icons);
    iconKeys_.swap(staged_->iconKeys);
    endResetModel();
    staged_.reset();
}

int ListBoxModel::pictureNumber(const QPixmap& picture) { return PictureNumber(picture, icons_, iconKeys_); }

// Pixmaps are told apart by cache key with a linear search. The first picture gets 0, the same
// pixmap again also gets 0, a different one gets 1, and a null pixmap gets -1.
int ListBoxModel::PictureNumber(const QPixmap& picture, QList<QIcon>& icons, QList<qint64>& iconKeys) {
    if (picture.isNull())
        return -1;
    const qint64 key = picture.cacheKey();
    const qsizetype known = iconKeys.indexOf(key);
    if (known >= 0)
        return static_cast<int>(known);
    iconKeys.append(key);
    icons.append(QIcon(picture));
    return static_cast<int>(icons.size() - 1);
}
