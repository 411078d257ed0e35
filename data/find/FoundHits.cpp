#include "data/find/FoundHits.h"

#include <numeric>

FindHit FoundHits::At(qsizetype hit) const {
    FindHit found;
    found.categoryID = CategoryID(hit);
    found.category = Category(hit);
    found.entryID = EntryID(hit);
    found.description = Description(hit);
    found.column = Column(hit);
    found.secured = Secured(hit);
    return found;
}

qint64 FoundHits::EntryID(qsizetype hit) const { return entryOf(hit).id; }

qint64 FoundHits::CategoryID(qsizetype hit) const { return categoryIDs_.at(entryOf(hit).category); }

QString FoundHits::Category(qsizetype hit) const { return categoryNames_.at(entryOf(hit).category); }

QString FoundHits::Description(qsizetype hit) const { return descriptions_.Text(hits_[size_t(hit)].entry); }

FindColumn FoundHits::Column(qsizetype hit) const { return hits_[size_t(hit)].column; }

bool FoundHits::Secured(qsizetype hit) const { return hits_[size_t(hit)].secured; }

void FoundHits::AddCategory(qint64 id, const QString& name) {
    categoryIDs_ << id;
    categoryNames_ << name;
}

void FoundHits::AddEntry(qint64 id, int category, QByteArrayView description) {
    entries_.push_back({id, category});
    descriptions_.AppendUtf8(description);
}

void FoundHits::AddHit(FindColumn column, bool secured) {
    hits_.push_back({qint32(entries_.size() - 1), column, secured});
}

std::vector<qsizetype> FoundHits::GroupByCategory() {
    // Every hit goes straight to its place: counted per category first.
    std::vector<qsizetype> place(size_t(categoryIDs_.size()) + 1, 0);
    for (const Hit& hit : hits_)
        ++place[size_t(entries_[size_t(hit.entry)].category) + 1];
    std::partial_sum(place.begin(), place.end(), place.begin());
    std::vector<qsizetype> from(hits_.size());
    std::vector<Hit> grouped(hits_.size());
    for (size_t i = 0; i < hits_.size(); ++i) {
        const qsizetype to = place[size_t(entries_[size_t(hits_[i].entry)].category)]++;
        grouped[size_t(to)] = hits_[i];
        from[size_t(to)] = qsizetype(i);
    }
    hits_ = std::move(grouped);
    // Built once and kept while the results are shown: no room to spare.
    entries_.shrink_to_fit();
    return from;
}
