#include "core/SupMisc.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace SupMisc {

QString QStr(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

int Val(const QString& text) {
    static const QRegularExpression number(QStringLiteral(R"(^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0;
    const double value = std::trunc(match.captured(0).trimmed().toDouble());
    if (value >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

std::optional<qint64> ID(const QString& text) {
    // Exactly what QString::number writes, checked in place: reading an ID
    // must not need memory, since the lists read them where none may be left.
    const qsizetype first = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (first == text.size())
        return std::nullopt;
    if (text.at(first) == QLatin1Char('0') && (first == 1 || text.size() > 1))
        return std::nullopt;  // "-0" and leading zeros are not written
    for (qsizetype i = first; i < text.size(); ++i)
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 id = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;  // beyond 64 bits
    return id;
}

}  // namespace SupMisc
