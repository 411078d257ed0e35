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
    bool ok = false;
    const qint64 id = text.toLongLong(&ok, 10);
    if (!ok || QString::number(id) != text)
        return std::nullopt;
    return id;
}

}  // namespace SupMisc
