#pragma once

#include <QString>

namespace SupMisc {

// The text between two double quotes, for names inside messages.
QString QStr(const QString& text);

}  // namespace SupMisc
