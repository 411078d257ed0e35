#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// The texts of one list column, row by row, packed in a few large UTF-16
// blocks with where each row's text lies: a column of a hundred thousand rows
// is a few dozen allocations instead of a string each, fills straight from a
// query's UTF-8 and is freed at once. A block is never moved once made, so a
// long fill copies nothing it has read and touches no more memory than the
// texts need.
//
// The texts are entry titles and category names: the last column to let go
// of a block overwrites it (unused room too) before it is freed, so that no
// list leaves them in freed memory, where they would outlive a lock.
class TextColumn {
public:
    TextColumn() = default;
    TextColumn(const TextColumn&) = default;
    TextColumn(TextColumn&&) noexcept = default;
    TextColumn& operator=(const TextColumn& other);
    TextColumn& operator=(TextColumn&& other) noexcept;
    ~TextColumn();
    static TextColumn FromList(const QStringList& texts);
    // The rows of `parts` one after the other, their blocks moved, not
    // copied. Throws what its threads threw (no memory), once all have
    // ended, with the parts left as they were.
    static TextColumn Join(std::vector<TextColumn>&& parts);
    QStringList ToList() const;

    qsizetype Count() const { return cells_.size(); }
    // Valid until the column changes.
    QStringView At(qsizetype row) const {
        const Cell cell = cells_[row];
        const qsizetype start = Start(row);
        return QStringView(blocks_[cell.block]).sliced(start, qsizetype(cell.end) - start);
    }
    QString Text(qsizetype row) const { return At(row).toString(); }
    // The same texts, row by row.
    bool operator==(const TextColumn& other) const;

    void Append(QStringView text);
    // The text QString::fromUtf8 makes of the bytes.
    void AppendUtf8(QByteArrayView utf8);
    void AppendNumber(qint64 number);  // its decimal digits
    void Replace(qsizetype row, QStringView text);
    void Remove(qsizetype row);
    // Drops the rows past `rows`, or adds empty ones up to it.
    void Resize(qsizetype rows);
    void Clear();

private:
    // Where a row's text ends: its block, and one past its last unit there.
    // A row starts where the one before it ends when both share a block.
    struct Cell {
        // Left unset: a long join sizes its list at once and has each part
        // written by a thread of its own, so that fresh memory is touched
        // (and faulted in) only there, on several processors at once.
        Cell() {}
        Cell(quint32 inBlock, quint32 atEnd) : block(inBlock), end(atEnd) {}
        quint32 block;
        quint32 end;  // a list cell's text stays far below 4 G units
    };
    static void CopyCells(const TextColumn& part, quint32 blockOffset, Cell* to);

    qsizetype Start(qsizetype row) const {
        return row > 0 && cells_[row - 1].block == cells_[row].block ? qsizetype(cells_[row - 1].end) : 0;
    }
    // Where the next text goes, with room for `units`; a new block when the
    // last one lacks it.
    char16_t* Room(qsizetype units);
    void Added(qsizetype units);  // a text of `units` was written at Room
    void Shift(quint32 block, qsizetype row, qsizetype units);
    // Overwrites the blocks from `first` on that no other column shares.
    void WipeBlocks(qsizetype first = 0);
    static void WipeBlock(QString& block);

    QList<QString> blocks_;  // each as long as its capacity; the last one used up to lastEnd_
    QList<Cell> cells_;
    qsizetype lastEnd_ = 0;
};
