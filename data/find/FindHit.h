#pragma once

#include <QString>
#include <QtGlobal>

// The columns a search looks at, in the order an entry's hits are listed.
enum class FindColumn { Description, FieldName, FieldValue, File, Notes };

// One column of one entry that holds the search text.
struct FindHit {
    qint64 categoryID = -1;
    QString category;  // the category's name
    qint64 entryID = -1;
    QString description;
    FindColumn column = FindColumn::Description;
    // The column's whole text; in field values a masked value is one "*" per
    // character. Empty for an entry behind a secure code.
    QString text;
    // The entry has a secure code: it is found by its description only, and
    // nothing else of it is given out.
    bool secured = false;
};
