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
class SortMemory {
public:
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
        QString setting;
    };

    // What of a collator makes its order.
    static QString Setting(const QCollator& collator);

    std::vector<Sort> kept_;  // the one used last first
};
