/*
 * Differs from NotifyWindow only in its object name; construction and showing are inherited.
 */
#include "core/NotifyBoxWindow.h"

NotifyBoxWindow::NotifyBoxWindow(QWidget* parent) : NotifyWindow(parent) {
    setObjectName(QStringLiteral("NotifyBoxWindow"));
}
