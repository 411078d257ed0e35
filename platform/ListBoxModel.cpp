#include "platform/ListBoxModel.h"

#include <QCollator>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Texts as the C locale's collator compares them with case ignored: each
// UTF-16 unit in turn, by the case-folded value of its character (a pair of
// surrogates counts at its second unit as the whole character's folded
// value, a lone surrogate as itself), a text that runs out first before a
// longer one. Folded once per row, so that sorting compares plain numbers.
class FoldedTexts {
public:
    // A row as the sort moves it: its first six folded units packed in order
    // (each one more than its value, 0 past the end), so that most
    // comparisons never leave the array being sorted.
    struct Row {
        quint64 head[2];
        int row;
    };

    explicit FoldedTexts(const QStringList& texts) {
        qsizetype units = 0;
        for (const QString& text : texts)
            units += text.size();
        folded_.reserve(size_t(units));
        starts_.reserve(size_t(texts.size()) + 1);
        rows_.reserve(size_t(texts.size()));
        for (const QString& text : texts) {
            const size_t start = folded_.size();
            starts_.push_back(start);
            Fold(text);
            Row row{{Head(start, 0), Head(start, kHeadUnits)}, int(rows_.size())};
            rows_.push_back(row);
        }
        starts_.push_back(folded_.size());
    }

    // The rows in order, equal texts in the order they came.
    QList<int> Order() {
        std::stable_sort(rows_.begin(), rows_.end(), [this](const Row& a, const Row& b) { return Less(a, b); });
        QList<int> order;
        order.reserve(qsizetype(rows_.size()));
        for (const Row& row : rows_)
            order.append(row.row);
        return order;
    }

private:
    static constexpr size_t kHeadUnits = 3;  // 21 bits each: one more than the largest character
    static constexpr size_t kUnitBits = 21;

    bool Less(const Row& a, const Row& b) const {
        if (a.head[0] != b.head[0])
            return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1])
            return a.head[1] < b.head[1];
        // Equal heads: both texts are equal when either ended within them.
        if ((a.head[1] & kLastUnitMask) == 0)
            return false;
        const char32_t* first = folded_.data() + starts_[size_t(a.row)] + 2 * kHeadUnits;
        const char32_t* second = folded_.data() + starts_[size_t(b.row)] + 2 * kHeadUnits;
        return std::lexicographical_compare(first, folded_.data() + starts_[size_t(a.row) + 1], second,
                                            folded_.data() + starts_[size_t(b.row) + 1]);
    }

    static constexpr quint64 kLastUnitMask = (quint64(1) << kUnitBits) - 1;

    // Called as soon as a text is folded: it ends where the folded units do.
    quint64 Head(size_t start, size_t skip) const {
        quint64 head = 0;
        for (size_t i = 0; i < kHeadUnits; ++i) {
            const size_t at = start + skip + i;
            head = head << kUnitBits | (at < folded_.size() ? quint64(folded_[at]) + 1 : 0);
        }
        return head;
    }

    void Fold(const QString& text) {
        char16_t previous = 0;
        for (const QChar unit : text) {
            const char16_t code = unit.unicode();
            char32_t character = code;
            if (QChar::isLowSurrogate(code) && QChar::isHighSurrogate(previous))
                character = QChar::surrogateToUcs4(previous, code);
            if (character < 0x80)
                folded_.push_back(character >= 'A' && character <= 'Z' ? character + ('a' - 'A') : character);
            else
                folded_.push_back(QChar::toCaseFolded(character));
            previous = code;
        }
    }

    std::vector<char32_t> folded_;
    std::vector<size_t> starts_;  // row's first folded unit; one more for the end
    std::vector<Row> rows_;
};

}  // namespace

ListBoxModel::ListBoxModel(int columnCount, QObject* parent)
    : QAbstractTableModel(parent),
      columns_(std::max(1, columnCount)),
      headings_(std::max(1, columnCount)),
      columnTexts_(std::max(1, columnCount)) {}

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
        return Cell(index.row(), index.column());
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

// An empty list is reset, not grown: views then lay the rows out once.
bool ListBoxModel::beginAppend(qsizetype count) {
    const int first = rowCount();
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

void ListBoxModel::Append(const QList<QStringList>& rows, const QList<QPixmap>& pictures) {
    if (rows.isEmpty())
        return;
    const int first = rowCount();
    const bool wasEmpty = beginAppend(rows.size());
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
    endAppend(wasEmpty);
}

void ListBoxModel::AppendColumns(QList<QStringList> columns, const QList<int>& pictureOfRow,
                                 const QList<QPixmap>& pictures) {
    const qsizetype count = pictureOfRow.size();
    if (count == 0)
        return;
    const int first = rowCount();
    const bool wasEmpty = beginAppend(count);
    for (qsizetype column = 0; column < columns_.size(); ++column) {
        QStringList given = column < columns.size() ? std::move(columns[column]) : QStringList();
        given.resize(count);
        if (wasEmpty)
            columns_[column] = std::move(given);
        else
            columns_[column].append(std::move(given));
    }
    QList<int> numbers;
    for (const QPixmap& picture : pictures)
        numbers.append(pictureNumber(picture));
    pictures_.reserve(first + count);
    for (const int picture : pictureOfRow)
        pictures_.append(numbers.value(picture, -1));
    endAppend(wasEmpty);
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
    if (const auto& text = columnTexts_.at(column))
        return text(row);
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

void ListBoxModel::SetColumnText(int column, std::function<QString(int row)> text) {
    if (column < 0 || column >= columnTexts_.size())
        return;
    columnTexts_[column] = std::move(text);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::DisplayRole});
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
    QStringList given;
    if (const auto& text = columnTexts_.at(column)) {
        given.reserve(count);
        for (int row = 0; row < count; ++row)
            given.append(text(row));
    }
    const QStringList& texts = columnTexts_.at(column) ? given : columns_.at(column);
    QList<int> order;
    if (collator.locale().language() == QLocale::C) {
        // The C locale's sort keys would not ignore case as its comparison
        // does; folded texts order exactly as that comparison.
        order = FoldedTexts(texts).Order();
    } else {
        order.resize(count);
        std::iota(order.begin(), order.end(), 0);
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
