#include "core/SingleLineValidator.h"

#include "data/PackedFields.h"

QValidator::State SingleLineValidator::validate(QString& input, int& pos) const {
    if (input.contains(QLatin1Char('\n')) || input.contains(QLatin1Char('\r'))) {
        // The cursor stays after the same character: a CRLF before it is one space now.
        pos = int(PackedFields::SingleLine(input.left(pos)).size());
        input = PackedFields::SingleLine(input);
        pos = qMin(pos, int(input.size()));
    }
    return Acceptable;
}
