#pragma once

#include <QString>

#include <optional>

namespace SupMisc {

// The text between two double quotes, for names inside messages.
QString QStr(const QString& text);

// The leading number of a text as an integer, fraction dropped; 0 when the
// text does not start with one ("12abc" gives 12, "abc" and "" give 0).
int Val(const QString& text);

// The entry or category ID a list's hidden column holds, as QString::number
// wrote it; nullopt for any other text. IDs run over all of 64 bits (0 and
// negative ones included, any a file edited elsewhere holds), so no text
// stands for an ID it does not spell out exactly: not "5 " or "05" for 5,
// and no failed read for 0.
std::optional<qint64> ID(const QString& text);

}  // namespace SupMisc
