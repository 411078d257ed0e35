/*
 * Makes a window read as an alert: Describe installs, only on its first call, a factory that
 * answers for windows carrying the marker property, then sets that property on the window. For
 * every other object the factory returns nullptr, which leaves Qt's usual description.
 */
#include "controls/AlertAccessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

constexpr char kAlert[] = "brindlecoveAlert";

QAccessibleInterface* DescribeAlert(const QString&, QObject* object) {
    auto* window = qobject_cast<QWidget*>(object);
    if (!window || !window->isWindow() || !window->property(kAlert).toBool())
        return nullptr;
    return new QAccessibleWidget(window, QAccessible::AlertMessage);
}

}  // namespace

void AlertAccessible::Describe(QWidget* window) {
    static const bool installed = [] {
        QAccessible::installFactory(DescribeAlert);
        return true;
    }();
    Q_UNUSED(installed);
    window->setProperty(kAlert, true);
}
