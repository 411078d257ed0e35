#include "lists/SortMemory.h"

#include <QCollator>

#include <algorithm>

bool SortMemory::Recall(const TextColumn& texts, std::vector<int>& rows, const QCollator& collator) {
    const QString setting = Setting(collator);
    const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const Sort& sort) {
        return sort.given == rows && sort.setting == setting && sort.texts == texts;
    });
    if (found == kept_.end())
        return false;
    rows = found->sorted;
    std::rotate(kept_.begin(), found, found + 1);
    return true;
}

void SortMemory::Keep(const TextColumn& texts, std::vector<int>&& given, const std::vector<int>& sorted,
                      const QCollator& collator) {
    try {
        if (kept_.size() == kSortsKept)
            kept_.pop_back();
        kept_.insert(kept_.begin(), Sort{texts, std::move(given), sorted, Setting(collator)});
    } catch (...) {
        // Nothing kept: no memory for it.
    }
}

QString SortMemory::Setting(const QCollator& collator) {
    return collator.locale().bcp47Name() + u'/' + QString::number(int(collator.caseSensitivity())) +
           QString::number(int(collator.numericMode())) + QString::number(int(collator.ignorePunctuation()));
}
