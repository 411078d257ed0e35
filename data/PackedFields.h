#pragma once

#include <QString>

// An entry's field names, values and masks are packed one per line into
// three columns, so no item may hold a line break of its own: a name or
// value with one would shift every item after it out of step with its mask.
namespace PackedFields {

// Each line break (CR, LF or CRLF) becomes one space.
QString SingleLine(const QString& text);

}  // namespace PackedFields
