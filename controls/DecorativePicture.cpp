#include "controls/DecorativePicture.h"

#include <QAccessibleWidget>

namespace {

// Filler, in the accessibility tree: a screen reader has nothing to say of it.
QAccessibleInterface* DescribeDecoration(const QString& className, QObject* object) {
    if (className != QLatin1String("DecorativePicture"))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Whitespace);
}

}  // namespace

DecorativePicture::DecorativePicture(QWidget* parent) : QLabel(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(DescribeDecoration);
        return true;
    }();
    Q_UNUSED(installed);
}
