#pragma once

#include "lists/TextColumn.h"

#include <QString>

#include <vector>

class QCollator;

// The last few long sorts of a list: for each, its texts, the order of rows
// it was given and the order it made. Sorted again with the same texts and
// rows (a category listed again, unchanged), the list takes that order
// instead of sorting anew: comparing the texts costs a few milliseconds where
// sorting a hundred thousand rows costs tens. The texts are shared with the
// list, not copied, while it shows them.
//
// The texts kept are entry titles and category names: every list's kept
// sorts go when the program locks or closes its database (ForgetAll), as
// the lists are emptied then. Lists live on the program's main thread only.
class SortMemory {
public:
    SortMemory();
    ~SortMemory();
    SortMemory(const SortMemory&) = delete;
    SortMemory& operator=(const SortMemory&) = delete;

    // Drops the sorts kept by every list there is.
    static void ForgetAll();
    // How many sorts all lists keep, for tests.
    static size_t KeptInAll();
    void Forget();
    bool IsEmpty() const { return kept_.empty(); }

    // When the texts, the rows given and the collator are those of a sort
    // kept, sets `rows` to the order it made and says true.
    [[nodiscard]] bool Recall(const TextColumn& texts, std::vector<int>& rows, const QCollator& collator);

    // Whether a sort of `count` rows is worth keeping: a short one is soon
    // made again.
    static bool Worth(size_t count) { return count >= kRowsWorthKeeping; }

    // Keeps the sort of `texts` that made `sorted` of `given`, in place of
    // the one used longest ago when enough are kept. Keeps nothing when
    // there is no memory for it.
    void Keep(const TextColumn& texts, std::vector<int>&& given, const std::vector<int>& sorted,
              const QCollator& collator);

private:
    static constexpr size_t kRowsWorthKeeping = 10000;
    // Sorts kept: a user going back and forth between a few large categories
    // finds each of them kept.
    static constexpr size_t kSortsKept = 3;

    struct Sort {
        TextColumn texts;
        std::vector<int> given;
        std::vector<int> sorted;
        QString order;  // SortOrder::OrderName of the collator
    };

    std::vector<Sort> kept_;  // the one used last first
    // Every SortMemory there is, for ForgetAll: linked through themselves,
    // so that making one never fails for want of memory.
    SortMemory* previous_ = nullptr;
    SortMemory* next_ = nullptr;
};
