#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The texts of one list column, row by row, packed in one UTF-16 buffer with
// where each row's text ends: a column of a hundred thousand rows is two
// allocations instead of a string each, fills straight from a query's UTF-8
// and is freed at once. Both grow in place where they can (Qt's containers
// reallocate), so a long fill does not copy what it has read.
class TextColumn {
public:
    TextColumn() = default;
    static TextColumn FromList(const QStringList& texts);
    QStringList ToList() const;

    qsizetype Count() const { return ends_.size(); }
    // Valid until the column changes.
    QStringView At(qsizetype row) const { return QStringView(units_).sliced(Start(row), ends_[row] - Start(row)); }
    QString Text(qsizetype row) const { return At(row).toString(); }

    void Reserve(qsizetype rows, qsizetype units);
    void Append(QStringView text);
    // The text QString::fromUtf8 makes of the bytes.
    void AppendUtf8(QByteArrayView utf8);
    void Replace(qsizetype row, QStringView text);
    void Remove(qsizetype row);
    // Drops the rows past `rows`, or adds empty ones up to it.
    void Resize(qsizetype rows);
    void Clear();

private:
    qsizetype Start(qsizetype row) const { return row == 0 ? 0 : ends_[row - 1]; }

    QString units_;
    QList<qsizetype> ends_;  // per row: one past its last unit
};
