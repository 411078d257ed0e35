/*
 * Caches the last few sorts of each list and hands one back when the same texts, rows and
 * collation order come again. Every SortMemory links itself at the head of one global chain on
 * construction and unlinks on destruction, so ForgetAll and KeptInAll reach all of them. Recall
 * and Keep keep each cache ordered from most to least recently used.
 */
#include "lists/SortMemory.h"

#include "lists/SortOrder.h"

#include <QCollator>

#include <algorithm>

namespace {

SortMemory* gFirstMemory = nullptr;

}  // namespace

SortMemory::SortMemory() : next_(gFirstMemory) {
    if (next_)
        next_->previous_ = this;
    gFirstMemory = this;
}

// The head has no previous_, so unlinking it moves gFirstMemory on to its successor.
SortMemory::~SortMemory() {
    if (previous_)
        previous_->next_ = next_;
    else
        gFirstMemory = next_;
    if (next_)
        next_->previous_ = previous_;
}

void SortMemory::ForgetAll() {
    for (SortMemory* memory = gFirstMemory; memory; memory = memory->next_)
        memory->Forget();
}

size_t SortMemory::KeptInAll() {
    size_t kept = 0;
    for (const SortMemory* memory = gFirstMemory; memory; memory = memory->next_)
        kept += memory->kept_.size();
    return kept;
}

// Freed, not only emptied: a long list's sorts hold megabytes.
void SortMemory::Forget() { kept_ = std::vector<Sort>(); }

bool SortMemory::Recall(const TextColumn& texts, std::vector<int>& rows, const QCollator& collator) {
    QString order;
    try {
        order = SortOrder::OrderName(collator);
    } catch (...) {
        return false;  // no memory for the name: sorted anew, which says whether it can be
    }
    // Texts are compared last, and only when rows and order already match, since that comparison
    // is the costly one.
    const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const Sort& sort) {
        return sort.given == rows && sort.order == order && sort.texts == texts;
    });
    if (found == kept_.end())
        return false;
    rows = found->sorted;
    // Moves the hit to the front and keeps the rest in order: [A,B,C] recalling C gives [C,A,B].
    std::rotate(kept_.begin(), found, found + 1);
    return true;
}

void SortMemory::Keep(const TextColumn& texts, std::vector<int>&& given, const std::vector<int>& sorted,
                      const QCollator& collator) {
    try {
        // Full at three, the back (least recently used) sort is dropped before the new one goes
        // first.
        if (kept_.size() == kSortsKept)
            kept_.pop_back();
        kept_.insert(kept_.begin(), Sort{texts, std::move(given), sorted, SortOrder::OrderName(collator)});
    } catch (...) {
        // Nothing kept: no memory for it.
    }
}
