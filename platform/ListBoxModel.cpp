#include "platform/ListBoxModel.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

ListBoxModel::ListBoxModel(int columnCount, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::max(1, columnCount)), headings_(std::max(1, columnCount)) {}

int ListBoxModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(pictures_.size());
}

int ListBoxModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ListBoxModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return columns_.at(index.column()).at(index.row());
    if (role == Qt::DecorationRole && index.column() == 0) {
        const int picture = pictures_.at(index.row());
        return picture < 0 ? QVariant() : QVariant(icons_.at(picture));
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
    for (QStringList& column : columns_)
        column.clear();
    pictures_.clear();
    icons_.clear();
    iconKeys_.clear();
    endResetModel();
}

void ListBoxModel::Append(const QList<QStringList>& rows, const QList<QPixmap>& pictures) {
    if (rows.isEmpty())
        return;
    const int first = rowCount();
    // An empty list is reset, not grown: views then lay the rows out once.
    const bool wasEmpty = first == 0;
    if (wasEmpty)
        beginResetModel();
    else
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    for (qsizetype column = 0; column < columns_.size(); ++column) {
        QStringList& cells = columns_[column];
        cells.reserve(first + rows.size());
        for (const QStringList& row : rows)
            cells.append(row.value(column));
    }
    if (pictures.size() == 1) {
        pictures_.insert(pictures_.size(), rows.size(), pictureNumber(pictures.first()));
    } else {
        pictures_.reserve(first + rows.size());
        for (qsizetype row = 0; row < rows.size(); ++row)
            pictures_.append(pictureNumber(pictures.value(row)));
    }
    if (wasEmpty)
        endResetModel();
    else
        endInsertRows();
}

void ListBoxModel::Remove(int row) {
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    for (QStringList& column : columns_)
        column.removeAt(row);
    pictures_.removeAt(row);
    endRemoveRows();
}

QString ListBoxModel::Cell(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_.size())
        return QString();
    return columns_.at(column).at(row);
}

void ListBoxModel::SetCell(int row, int column, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns_.size())
        return;
    columns_[column][row] = text;
    const QModelIndex changed = index(row, column);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
}

QIcon ListBoxModel::Picture(int row) const {
    if (row < 0 || row >= rowCount() || pictures_.at(row) < 0)
        return QIcon();
    return icons_.at(pictures_.at(row));
}

void ListBoxModel::SetPicture(int row, const QPixmap& picture) {
    if (row < 0 || row >= rowCount())
        return;
    pictures_[row] = pictureNumber(picture);
    const QModelIndex changed = index(row, 0);
    Q_EMIT dataChanged(changed, changed, {Qt::DecorationRole});
}

QString ListBoxModel::Heading(int column) const { return headings_.value(column); }

void ListBoxModel::SetHeading(int column, const QString& text) {
    if (column < 0 || column >= headings_.size())
        return;
    headings_[column] = text;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void ListBoxModel::Sort(int column, const QCollator& collator) {
    const int count = rowCount();
    if (count < 2 || column < 0 || column >= columns_.size())
        return;
    const QStringList& texts = columns_.at(column);
    QList<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    if (collator.locale().language() == QLocale::C) {
        // The C locale compares character codes directly; its sort keys would
        // not ignore case as its comparison does.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return collator.compare(texts.at(a), texts.at(b)) < 0; });
    } else {
        QList<QCollatorSortKey> keys;
        keys.reserve(count);
        for (const QString& text : texts)
            keys.append(collator.sortKey(text));
        std::stable_sort(order.begin(), order.end(),
                         [&keys](int a, int b) { return keys.at(a).compare(keys.at(b)) < 0; });
    }

    beginResetModel();
    for (QStringList& cells : columns_) {
        QStringList sorted;
        sorted.reserve(count);
        for (int row : std::as_const(order))
            sorted.append(std::move(cells[row]));
        cells = std::move(sorted);
    }
    QList<int> pictures;
    pictures.reserve(count);
    for (int row : std::as_const(order))
        pictures.append(pictures_.at(row));
    pictures_ = std::move(pictures);
    endResetModel();
}

int ListBoxModel::pictureNumber(const QPixmap& picture) {
    if (picture.isNull())
        return -1;
    const qint64 key = picture.cacheKey();
    const qsizetype known = iconKeys_.indexOf(key);
    if (known >= 0)
        return static_cast<int>(known);
    iconKeys_.append(key);
    icons_.append(QIcon(picture));
    return static_cast<int>(icons_.size() - 1);
}
