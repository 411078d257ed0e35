#include "lists/TextColumn.h"

#include "lists/Utf8Decoder.h"
#include "platform/SecretText.h"
#include "platform/ThreadCount.h"
#include "platform/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Units a block is made for; a longer text gets a block of its own.
constexpr qsizetype kBlockUnits = qsizetype(1) << 16;
// A join of fewer rows stays on the calling thread.
constexpr qsizetype kRowsForThreads = 20000;

}  // namespace

TextColumn& TextColumn::operator=(const TextColumn& other) {
    if (this != &other) {
        // Taken first: the other column may share these blocks.
        QList<QString> blocks = other.blocks_;
        QList<Cell> cells = other.cells_;
        WipeBlocks();
        blocks_ = std::move(blocks);
        cells_ = std::move(cells);
        lastEnd_ = other.lastEnd_;
    }
    return *this;
}

TextColumn& TextColumn::operator=(TextColumn&& other) noexcept {
    if (this != &other) {
        WipeBlocks();
        blocks_ = std::move(other.blocks_);
        cells_ = std::move(other.cells_);
        lastEnd_ = std::exchange(other.lastEnd_, 0);
    }
    return *this;
}

TextColumn::~TextColumn() { WipeBlocks(); }

// A copy shares the list of blocks (each block is then only in that list);
// a column changed since shares single blocks. Either way the column that
// lets go last overwrites them.
void TextColumn::WipeBlocks(qsizetype first) {
    if (!blocks_.isDetached())
        return;
    for (qsizetype block = first; block < blocks_.size(); ++block)
        WipeBlock(blocks_[block]);
}

void TextColumn::WipeBlock(QString& block) {
    // A moved-from block is null, and a null string is never detached. A
    // row removed from the front leaves room before the text (capacity
    // counts it).
    if (block.isDetached())
        SecretText::WipeBytes(block.data() - block.data_ptr().freeSpaceAtBegin(),
                              size_t(block.capacity()) * sizeof(QChar));
}

TextColumn TextColumn::FromList(const QStringList& texts) {
    TextColumn column;
    column.cells_.reserve(texts.size());
    for (const QString& text : texts)
        column.Append(text);
    return column;
}

void TextColumn::CopyCells(const TextColumn& part, quint32 blockOffset, Cell* to) {
    for (const Cell cell : part.cells_)
        *to++ = Cell(cell.block + blockOffset, cell.end);
}

TextColumn TextColumn::Join(std::vector<TextColumn>&& parts) {
    // A part's first row lies in a block of its own, so it starts at its
    // block's beginning, as a row's start is read: the cells only move by
    // the blocks before their part's.
    std::vector<quint32> blockOffsets;
    std::vector<qsizetype> rowOffsets;
    qsizetype rows = 0;
    qsizetype blocks = 0;
    for (const TextColumn& part : parts) {
        blockOffsets.push_back(quint32(blocks));
        rowOffsets.push_back(rows);
        if (part.cells_.isEmpty())
            continue;
        rows += part.Count();
        blocks += part.blocks_.size();
    }
    TextColumn joined;
    joined.cells_.resize(rows);
    // A list that finds no memory to reserve says nothing: looked at here,
    // before any part gives up its blocks.
    joined.blocks_.reserve(blocks);
    if (joined.blocks_.capacity() < blocks)
        throw std::bad_alloc();
    Cell* const cells = joined.cells_.data();
    const auto copyPart = [&parts, &blockOffsets, &rowOffsets, cells](size_t part) {
        CopyCells(parts[part], blockOffsets[part], cells + rowOffsets[part]);
    };
    const size_t threads = rows < kRowsForThreads ? 1 : std::min<size_t>(parts.size(), size_t(ThreadCount::Usable()));
    std::atomic<size_t> next{0};
    const std::exception_ptr failure = WorkerThreads::Run(threads, [&](size_t) {
        for (size_t part = next++; part < parts.size(); part = next++) {
            WorkerThreads::Taking("join", part);
            copyPart(part);
        }
    });
    // Nothing of the parts has moved yet.
    if (failure)
        std::rethrow_exception(failure);
    for (TextColumn& part : parts) {
        if (part.cells_.isEmpty())
            continue;
        for (QString& block : part.blocks_)
            joined.blocks_.append(std::move(block));
        joined.lastEnd_ = part.lastEnd_;
        part.Clear();
    }
    return joined;
}

QStringList TextColumn::ToList() const {
    QStringList texts;
    texts.reserve(Count());
    for (qsizetype row = 0; row < Count(); ++row)
        texts.append(Text(row));
    return texts;
}

bool TextColumn::operator==(const TextColumn& other) const {
    if (Count() != other.Count())
        return false;
    if (Count() == 0)
        return true;  // alike, and an empty column may hold no array of rows to compare
    // A copy shares its blocks and rows until either changes.
    if (cells_.isSharedWith(other.cells_) && blocks_.isSharedWith(other.blocks_))
        return true;
    // Filled alike (the same texts read again), the rows lie where the
    // other's do: each block's stretch of rows is compared at once.
    if (std::memcmp(cells_.constData(), other.cells_.constData(), size_t(Count()) * sizeof(Cell)) == 0) {
        for (qsizetype row = 0; row < Count();) {
            const quint32 block = cells_[row].block;
            const qsizetype start = Start(row);
            while (row + 1 < Count() && cells_[row + 1].block == block)
                ++row;
            const qsizetype size = qsizetype(cells_[row].end) - start;
            if (QStringView(blocks_[block]).sliced(start, size) !=
                QStringView(other.blocks_[block]).sliced(start, size))
                return false;
            ++row;
        }
        return true;
    }
    for (qsizetype row = 0; row < Count(); ++row)
        if (At(row) != other.At(row))
            return false;
    return true;
}

char16_t* TextColumn::Room(qsizetype units) {
    if (blocks_.isEmpty() || lastEnd_ + units > blocks_.last().size()) {
        // Sized at once and never written ahead: memory is touched only as
        // texts fill it.
        QString block;
        block.reserve(std::max(kBlockUnits, units));
        block.resize(block.capacity());
        blocks_.append(std::move(block));
        lastEnd_ = 0;
    }
    return reinterpret_cast<char16_t*>(blocks_.last().data()) + lastEnd_;
}

void TextColumn::Added(qsizetype units) {
    lastEnd_ += units;
    cells_.append(Cell(quint32(blocks_.size() - 1), quint32(lastEnd_)));
}

void TextColumn::Append(QStringView text) {
    std::copy(text.utf16(), text.utf16() + text.size(), Room(text.size()));
    Added(text.size());
}

void TextColumn::AppendUtf8(QByteArrayView utf8) {
    // Decoded in place, without a string made: a text never has more units
    // than bytes.
    char16_t* const first = Room(utf8.size());
    if (const char16_t* const end = Utf8Decoder::ToUtf16(std::string_view(utf8.data(), size_t(utf8.size())), first)) {
        Added(end - first);
        return;
    }
    // Text that is not well formed is left to Qt's decoder.
    Append(QString::fromUtf8(utf8));
}

void TextColumn::AppendNumber(qint64 number) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    AppendUtf8(QByteArrayView(digits, written.ptr - digits));
}

void TextColumn::Replace(qsizetype row, QStringView text) {
    const qsizetype start = Start(row);
    const Cell cell = cells_[row];
    const qsizetype grown = text.size() - (qsizetype(cell.end) - start);
    QString& block = blocks_[cell.block];
    if (block.isDetached() && grown > block.data_ptr().freeSpaceAtEnd()) {
        // Grown here, not by the string, which would free the old block as it is.
        QString larger;
        larger.reserve(block.size() + grown);
        larger.append(block);
        WipeBlock(block);
        block = std::move(larger);
    }
    block.replace(start, qsizetype(cell.end) - start, text.data(), text.size());
    Shift(cell.block, row, grown);
}

void TextColumn::Remove(qsizetype row) {
    const qsizetype start = Start(row);
    const Cell cell = cells_[row];
    const qsizetype size = qsizetype(cell.end) - start;
    blocks_[cell.block].remove(start, size);
    cells_.remove(row);
    Shift(cell.block, row, -size);
}

// The rows of `block` from `row` on moved by `units`.
void TextColumn::Shift(quint32 block, qsizetype row, qsizetype units) {
    for (qsizetype later = row; later < cells_.size() && cells_[later].block == block; ++later)
        cells_[later].end = quint32(qsizetype(cells_[later].end) + units);
    if (block == quint32(blocks_.size() - 1))
        lastEnd_ += units;
}

void TextColumn::Resize(qsizetype rows) {
    if (rows >= Count()) {
        while (Count() < rows)
            Append(QStringView());
        return;
    }
    cells_.resize(rows);
    if (cells_.isEmpty()) {
        WipeBlocks();
        blocks_.clear();
        lastEnd_ = 0;
        return;
    }
    WipeBlocks(qsizetype(cells_.last().block) + 1);
    blocks_.resize(qsizetype(cells_.last().block) + 1);
    lastEnd_ = cells_.last().end;
}

void TextColumn::Clear() {
    // Emptied, not cleared: a long list gives its memory back.
    WipeBlocks();
    blocks_ = QList<QString>();
    cells_ = QList<Cell>();
    lastEnd_ = 0;
}
