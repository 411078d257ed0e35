#pragma once

// The reading order of a window, which Tab follows: top to bottom, and left
// to right along a line. Shared by the check of each window's focus chain
// and the check of what a screen reader hears as Tab goes round.

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace ReadingOrder {

// Two controls share a line when the middle of each lies within the height
// of the other; a list beside a column of buttons does not share a line with
// them, and comes before them when its top is higher.
inline bool ReadBefore(const QRect& a, const QRect& b) {
    const bool oneLine = a.top() <= b.center().y() && b.center().y() <= a.bottom() && b.top() <= a.center().y() &&
                         a.center().y() <= b.bottom();
    if (oneLine || a.top() == b.top())
        return a.left() < b.left();
    return a.top() < b.top();
}

// Where a Tab round (each control's name and place, once round, starting
// anywhere) goes against the reading order, "" when it follows it: from the
// control read first, no control comes after one that is read after it.
inline QString Fault(QList<std::pair<QString, QRect>> cycle) {
    if (cycle.isEmpty())
        return QString();
    qsizetype first = 0;
    for (qsizetype i = 1; i < cycle.size(); ++i)
        if (ReadBefore(cycle[i].second, cycle[first].second))
            first = i;
    std::rotate(cycle.begin(), cycle.begin() + first, cycle.end());
    QStringList faults;
    for (qsizetype i = 0; i < cycle.size(); ++i)
        for (qsizetype j = i + 1; j < cycle.size(); ++j)
            if (ReadBefore(cycle[j].second, cycle[i].second))
                faults << cycle[j].first + QStringLiteral(" is read before ") + cycle[i].first;
    if (faults.isEmpty())
        return QString();
    QStringList order;
    for (const auto& control : std::as_const(cycle))
        order << control.first;
    return faults.join(QStringLiteral(", ")) + QStringLiteral(" (Tab: ") + order.join(QStringLiteral(" | ")) +
           QStringLiteral(")");
}

}  // namespace ReadingOrder
