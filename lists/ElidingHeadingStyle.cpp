#include "lists/ElidingHeadingStyle.h"

#include <QStyleOptionHeader>
#include <QWidget>

void ElidingHeadingStyle::Install(QWidget* headings) {
    auto* style = new ElidingHeadingStyle;
    style->setParent(headings);
    headings->setStyle(style);
}

void ElidingHeadingStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget) const {
    const auto* heading = qstyleoption_cast<const QStyleOptionHeader*>(option);
    if (element != CE_HeaderLabel || !heading || heading->text.isEmpty()) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QStyleOptionHeader shortened(*heading);
    int room = heading->rect.width();
    if (!heading->icon.isNull())
        room -= pixelMetric(PM_SmallIconSize, heading, widget) + 2;
    shortened.text = heading->fontMetrics.elidedText(heading->text, Qt::ElideRight, room);
    QProxyStyle::drawControl(element, &shortened, painter, widget);
}
