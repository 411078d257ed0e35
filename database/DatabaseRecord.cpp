/*
 * Keeps the columns of one row as name and value pairs in a list, in the order they were first
 * set. Lookups by name compare ignoring case. Reading by an index outside the list, or by a name
 * never set, gives an invalid QVariant rather than failing.
 */
#include "database/DatabaseRecord.h"

void DatabaseRecord::SetColumn(const QString& name, const QVariant& value) {
    const int index = indexOf(name);
    if (index >= 0)
        columns_[index].second = value;
    else
        columns_.append({name, value});
}

int DatabaseRecord::ColumnCount() const { return int(columns_.size()); }

QString DatabaseRecord::ColumnName(int zeroBasedIndex) const {
    if (zeroBasedIndex < 0 || zeroBasedIndex >= columns_.size())
        return {};
    return columns_[zeroBasedIndex].first;
}

QVariant DatabaseRecord::ColumnValue(int zeroBasedIndex) const {
    if (zeroBasedIndex < 0 || zeroBasedIndex >= columns_.size())
        return {};
    return columns_[zeroBasedIndex].second;
}

QVariant DatabaseRecord::Column(const QString& name) const {
    const int index = indexOf(name);
    return index >= 0 ? columns_[index].second : QVariant();
}

// A linear scan that returns the first match ignoring case, or -1. SetColumn never adds a second
// entry for the same name, so the first match is the only one.
int DatabaseRecord::indexOf(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i) {
        if (columns_[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
