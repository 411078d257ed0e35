#include "platform/ListBoxModel.h"

#include <QCollator>

#include <algorithm>
#include <numeric>
#include <thread>
#include <vector>

namespace {

// Texts as the C locale's collator compares them with case ignored: each
// UTF-16 unit in turn, by the case-folded value of its character (a pair of
// surrogates counts at its second unit as the whole character's folded
// value, a lone surrogate as itself), a text that runs out first before a
// longer one. Equal texts keep the order they came in.
//
// Sorted three folded units at a time, packed in one number kept beside each
// row: the rows are sorted by their first three, then each run that shares
// them by the next three, and so on. Each unit is folded once, and long
// shared beginnings (many entries of one kind) cost a few passes over
// numbers instead of comparing the texts again at every step of a sort.
class FoldedTexts {
public:
    // `texts` in the order they stand, `stored[i]` the row of the i-th.
    FoldedTexts(const TextColumn& texts, const std::vector<int>& stored) {
        rows_.reserve(stored.size());
        for (size_t place = 0; place < stored.size(); ++place) {
            const QStringView text = texts.At(stored[place]);
            rows_.push_back(Row{Chunk(text, 0), text.utf16(), quint32(text.size()), int(place)});
        }
    }

    // Places in the given order, sorted.
    std::vector<int> Order() {
        std::vector<Run> runs;
        SortRun({0, rows_.size(), 0}, runs);
        // The runs left share nothing: a long list spreads them over a few
        // threads, the longest first to the least loaded.
        const size_t threads = rows_.size() < kRowsForThreads
                                   ? 1
                                   : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMostThreads);
        std::vector<std::vector<Run>> shares(threads);
        std::vector<size_t> loads(threads);
        std::sort(runs.begin(), runs.end(),
                  [](const Run& a, const Run& b) { return a.end - a.begin > b.end - b.begin; });
        for (const Run& run : runs) {
            const auto least = size_t(std::min_element(loads.begin(), loads.end()) - loads.begin());
            shares[least].push_back(run);
            loads[least] += run.end - run.begin;
        }
        std::vector<std::thread> helpers;
        for (size_t share = 1; share < threads; ++share)
            helpers.emplace_back([this, &shares, share] { SortRuns(std::move(shares[share])); });
        SortRuns(std::move(shares[0]));
        for (std::thread& helper : helpers)
            helper.join();

        std::vector<int> order;
        order.reserve(rows_.size());
        for (const Row& row : rows_)
            order.push_back(row.place);
        return order;
    }

private:
    struct Run {
        size_t begin;
        size_t end;
        qsizetype depth;  // units its rows share
    };

    void SortRuns(std::vector<Run> work) {
        while (!work.empty()) {
            const Run run = work.back();
            work.pop_back();
            SortRun(run, work);
        }
    }

    // Sorts the run by its rows' chunks; its parts that share them are
    // re-keyed by the next units and left in `work`.
    void SortRun(const Run& run, std::vector<Run>& work) {
        const auto first = rows_.begin() + qsizetype(run.begin);
        const auto last = rows_.begin() + qsizetype(run.end);
        std::sort(first, last, [](const Row& a, const Row& b) { return a.chunk < b.chunk; });
        for (auto same = first; same != last;) {
            const quint64 chunk = same->chunk;
            const auto end = std::find_if(same, last, [chunk](const Row& row) { return row.chunk != chunk; });
            if (end - same > 1) {
                if ((chunk & kLastUnitMask) == 0) {
                    // Ended within these units: equal texts, in the order they came.
                    std::sort(same, end, [](const Row& a, const Row& b) { return a.place < b.place; });
                } else {
                    const qsizetype depth = run.depth + kChunkUnits;
                    for (auto row = same; row != end; ++row) {
                        // The texts lie anywhere: the one a few rows on is asked for early.
                        if (end - row > kLookAhead)
                            __builtin_prefetch(row[kLookAhead].text + depth);
                        row->chunk = Chunk(QStringView(row->text, qsizetype(row->size)), depth);
                    }
                    work.push_back({size_t(same - rows_.begin()), size_t(end - rows_.begin()), depth});
                }
            }
            same = end;
        }
    }

    struct Row {
        quint64 chunk;  // three folded units from the run's depth, each one more than its value, 0 past the end
        const char16_t* text;
        quint32 size;  // a list cell's text stays far below 4 G units
        int place;
    };

    static constexpr qsizetype kLookAhead = 8;
    static constexpr size_t kRowsForThreads = 20000;
    static constexpr size_t kMostThreads = 4;
    static constexpr qsizetype kChunkUnits = 3;  // 21 bits each: one more than the largest character
    static constexpr int kUnitBits = 21;
    static constexpr quint64 kLastUnitMask = (quint64(1) << kUnitBits) - 1;

    static quint64 Chunk(QStringView text, qsizetype skip) {
        quint64 chunk = 0;
        for (qsizetype i = 0; i < kChunkUnits; ++i) {
            const qsizetype at = skip + i;
            chunk = chunk << kUnitBits | (at < text.size() ? quint64(Folded(text, at)) + 1 : 0);
        }
        return chunk;
    }

    // The folded value of the unit at `at`.
    static char32_t Folded(QStringView text, qsizetype at) {
        const char16_t code = text.utf16()[at];
        if (code < 0x80)
            return code >= u'A' && code <= u'Z' ? char32_t(code + (u'a' - u'A')) : char32_t(code);
        if (QChar::isLowSurrogate(code) && at > 0 && QChar::isHighSurrogate(text.utf16()[at - 1]))
            return QChar::toCaseFolded(QChar::surrogateToUcs4(text.utf16()[at - 1], code));
        return QChar::toCaseFolded(char32_t(code));
    }

    std::vector<Row> rows_;
};

// The places of `texts` (in the order they stand) sorted by the collator's
// keys; equal keys keep their order.
std::vector<int> CollatedOrder(const TextColumn& texts, const std::vector<int>& stored, const QCollator& collator) {
    std::vector<QCollatorSortKey> keys;
    keys.reserve(stored.size());
    for (const int row : stored)
        keys.push_back(collator.sortKey(texts.Text(row)));
    std::vector<int> order(stored.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&keys](int a, int b) {
        const int compared = keys[size_t(a)].compare(keys[size_t(b)]);
        return compared != 0 ? compared < 0 : a < b;
    });
    return order;
}

}  // namespace

ListBoxModel::ListBoxModel(int columnCount, QObject* parent)
    : QAbstractTableModel(parent),
      columns_(size_t(std::max(1, columnCount))),
      headings_(std::max(1, columnCount)),
      columnTexts_(std::max(1, columnCount)) {}

int ListBoxModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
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
        const int picture = pictures_[size_t(order_[size_t(index.row())])];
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
    for (TextColumn& column : columns_)
        column.Clear();
    std::vector<int>().swap(pictures_);
    std::vector<int>().swap(order_);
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

// New rows are stored after the others and shown after them.
void ListBoxModel::showNewRows(qsizetype count) {
    const int first = static_cast<int>(pictures_.size() - size_t(count));
    order_.reserve(order_.size() + size_t(count));
    for (int row = first; row < static_cast<int>(pictures_.size()); ++row)
        order_.push_back(row);
}

void ListBoxModel::Append(const QList<QStringList>& rows, const QList<QPixmap>& pictures) {
    if (rows.isEmpty())
        return;
    const bool wasEmpty = beginAppend(rows.size());
    for (size_t column = 0; column < columns_.size(); ++column)
        for (const QStringList& row : rows)
            columns_[column].Append(row.value(qsizetype(column)));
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
        TextColumn given = qsizetype(column) < columns.size() ? std::move(columns[qsizetype(column)]) : TextColumn();
        given.Resize(count);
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
    for (const int picture : pictureOfRow)
        pictures_.push_back(numbers.value(picture, -1));
    showNewRows(count);
    endAppend(wasEmpty);
}

void ListBoxModel::Remove(int row) {
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows(QModelIndex(), row, row);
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
    if (const auto& text = columnTexts_.at(column))
        return text(stored);
    return columns_[size_t(column)].Text(stored);
}

void ListBoxModel::SetCell(int row, int column, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0 || size_t(column) >= columns_.size())
        return;
    columns_[size_t(column)].Replace(order_[size_t(row)], text);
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
    if (count < 2 || column < 0 || size_t(column) >= columns_.size())
        return;
    // A column whose cells a function gives is read once, in the shown order.
    TextColumn given;
    std::vector<int> givenRows;
    if (const auto& text = columnTexts_.at(column)) {
        for (int row = 0; row < count; ++row) {
            given.Append(text(order_[size_t(row)]));
            givenRows.push_back(row);
        }
    }
    const bool computed = bool(columnTexts_.at(column));
    const TextColumn& texts = computed ? given : columns_[size_t(column)];
    const std::vector<int>& stored = computed ? givenRows : order_;
    // The C locale's sort keys would not ignore case as its comparison does;
    // folded texts order exactly as that comparison.
    const std::vector<int> places = collator.locale().language() == QLocale::C ? FoldedTexts(texts, stored).Order()
                                                                               : CollatedOrder(texts, stored, collator);

    beginResetModel();
    std::vector<int> order;
    order.reserve(order_.size());
    for (const int place : places)
        order.push_back(order_[size_t(place)]);
    order_ = std::move(order);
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
