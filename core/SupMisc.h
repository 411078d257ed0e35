#pragma once

#include <QString>

namespace SupMisc {

// The text between two double quotes, for names inside messages.
QString QStr(const QString& text);

// The leading number of a text as an integer, fraction dropped; 0 when the
// text does not start with one ("12abc" gives 12, "abc" and "" give 0).
int Val(const QString& text);

}  // namespace SupMisc
