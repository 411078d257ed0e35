#pragma once

#include "lists/TextColumn.h"

#include <QString>

#include <vector>

class QCollator;

// The order of a list's rows by the texts of one column: a stable sort, as
// comparing every pair of texts with the collator would give, made for lists
// of a hundred thousand rows and more. Long lists are sorted on several
// threads.
class SortOrder {
public:
    // Reorders `rows` (rows of `texts`) so that their texts stand in the
    // collator's order; rows of equal texts keep the order they had. The C
    // locale's order ignores case, as the lists' collator does. False when
    // the sort could not be done (no memory, on any of its threads): the
    // rows are then as they came.
    [[nodiscard]] static bool Sort(const TextColumn& texts, std::vector<int>& rows, const QCollator& collator);

    // What decides the order Sort makes with `collator`: two collators with
    // the same name order every list alike, two with different names may
    // not. The C locale's folded texts are one order whatever else the
    // collator says; every other locale's is the ICU collation its language
    // tag names, with the collator's settings.
    static QString OrderName(const QCollator& collator);

private:
    static bool Folded(const QCollator& collator);
    static void FoldedOrder(const TextColumn& texts, std::vector<int>& rows);
    static void CollatedOrder(const TextColumn& texts, std::vector<int>& rows, const QCollator& collator);
};
