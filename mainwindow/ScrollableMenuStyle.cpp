#include "mainwindow/ScrollableMenuStyle.h"

#include <QApplication>

// A fresh copy of the application's style: a proxy takes ownership of its base.
ScrollableMenuStyle::ScrollableMenuStyle(QObject* parent) : QProxyStyle(QApplication::style()->name()) {
    setParent(parent);
}

int ScrollableMenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                   QStyleHintReturn* returnData) const {
    if (hint == QStyle::SH_Menu_Scrollable)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
