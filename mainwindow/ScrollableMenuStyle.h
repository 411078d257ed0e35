#pragma once

#include <QProxyStyle>

// The application's style, except that a menu taller than the screen
// scrolls instead of spreading into columns.
class ScrollableMenuStyle : public QProxyStyle {
    Q_OBJECT

public:
    explicit ScrollableMenuStyle(QObject* parent = nullptr);

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
