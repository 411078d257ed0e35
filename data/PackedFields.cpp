/*
 * Replaces CRLF first, so a Windows line break becomes a single space rather than two.
 */
#include "data/PackedFields.h"

namespace PackedFields {

QString SingleLine(const QString& text) {
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

}  // namespace PackedFields
