#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// The columns of one row to insert, in the order they were set.
class DatabaseRecord {
public:
    // Setting a column twice (names compared ignoring case) replaces its value
    // and keeps its place.
    void SetColumn(const QString& name, const QVariant& value);

    int ColumnCount() const;
    QString ColumnName(int zeroBasedIndex) const;
    QVariant ColumnValue(int zeroBasedIndex) const;
    QVariant Column(const QString& name) const;  // invalid when not set

private:
    int indexOf(const QString& name) const;

    QList<QPair<QString, QVariant>> columns_;
};
