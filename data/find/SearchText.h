#pragma once

#include "data/find/FindOptions.h"

#include <QString>

#include <string>
#include <string_view>

// The text a find looks for, prepared once, and whether a stored text holds
// it: exactly what QString::fromUtf8(stored).toUpper().contains(
// text.toUpper()) tells (without the capitals when the case counts; as a
// whole word only between spaces or the ends, line ends and punctuation
// belonging to the word), but worked out on the stored UTF-8 itself, as the
// find does for every text of every entry. The text is matched literally: no
// character has a special meaning.
class SearchText {
public:
    SearchText(const QString& text, FindOptions options);

    // Whether the UTF-8 text holds the search text.
    bool Matches(std::string_view utf8) const;
    // Whether packed field values hold it with every masked value left out
    // (as an empty line).
    bool MatchesValues(std::string_view values, std::string_view masks) const;

private:
    bool wholeWord_;
    bool caseSensitive_;
    // Nothing holds an empty text, one with half of a pair of surrogates
    // (Qt never reads one from UTF-8), or a whole word with a space.
    bool findsNothing_;
    bool hasLineEnd_;
    bool hasReplacement_;  // U+FFFD, which Qt reads for a broken character
    QString text_;         // in capitals unless the case counts
    std::string utf8_;     // the same, as the stored bytes are
};
