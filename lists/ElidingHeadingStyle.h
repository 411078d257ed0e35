#pragma once

#include <QProxyStyle>

// The look of a list's headings, but a heading too long for its column
// ends in "…" rather than in a cut letter (Qt's headings draw their text
// whole and let the column's edge cut it).
class ElidingHeadingStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Gives `headings` this style, owned by them.
    static void Install(QWidget* headings);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};
