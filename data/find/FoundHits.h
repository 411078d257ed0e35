#pragma once

#include "data/find/FindHit.h"
#include "lists/TextColumn.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// The hits of a search that may find a good part of a million entries, kept
// small: per hit its entry and column, per entry its ID, category and
// description (all descriptions in one column of texts, which overwrites
// them as it frees them), each category's name once. The hits' texts are not
// kept; EntrySearch::HitText reads one when needed.
// Hits are counted from 0 in the order EntrySearch lists them.
class FoundHits {
public:
    qsizetype Size() const { return qsizetype(hits_.size()); }
    bool IsEmpty() const { return hits_.empty(); }

    // The hit as EntrySearch::Find gives it, but with its text left empty.
    FindHit At(qsizetype hit) const;
    qint64 EntryID(qsizetype hit) const;
    qint64 CategoryID(qsizetype hit) const;
    QString Category(qsizetype hit) const;
    QString Description(qsizetype hit) const;
    FindColumn Column(qsizetype hit) const;
    bool Secured(qsizetype hit) const;

    // Building, as EntrySearch does: the categories, then each found entry
    // with its hits (entries in the order they were found, hits of an entry
    // in column order), then GroupByCategory.
    void AddCategory(qint64 id, const QString& name);
    // `category` counts the categories in the order they were added.
    // The description as stored (UTF-8), read as QString::fromUtf8 reads it.
    void AddEntry(qint64 id, int category, QByteArrayView description);
    void AddHit(FindColumn column, bool secured);  // of the entry added last
    // Orders the hits by category (in the order the categories were added),
    // each category's hits keeping their order. Returns, for each hit's new
    // place, the place it had.
    std::vector<qsizetype> GroupByCategory();

private:
    struct Entry {
        qint64 id;  // its description is the row of descriptions_ of the same number
        int category;
    };
    struct Hit {
        qint32 entry;
        FindColumn column;
        bool secured;
    };
    const Entry& entryOf(qsizetype hit) const { return entries_[size_t(hits_[size_t(hit)].entry)]; }

    QList<qint64> categoryIDs_;
    QStringList categoryNames_;
    std::vector<Entry> entries_;
    TextColumn descriptions_;
    std::vector<Hit> hits_;
};
