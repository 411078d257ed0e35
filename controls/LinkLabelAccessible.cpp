/*
 * Describes LinkLabel widgets to accessibility clients as links. Install registers the factory
 * once, and the factory builds a LinkLabelAccessible only for an object whose class name is
 * LinkLabel and that casts to it. That object names the link by its visible text and turns the
 * press action into the label's Activated signal.
 */
#include "controls/LinkLabelAccessible.h"

#include "controls/LinkLabel.h"

#include <QMetaObject>

namespace {

QAccessibleInterface* DescribeLink(const QString& className, QObject* object) {
    auto* link = qobject_cast<LinkLabel*>(object);
    if (className != QLatin1String("LinkLabel") || !link)
        return nullptr;
    return new LinkLabelAccessible(link);
}

}  // namespace

LinkLabelAccessible::LinkLabelAccessible(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

void LinkLabelAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(DescribeLink);
        return true;
    }();
    Q_UNUSED(installed);
}

QString LinkLabelAccessible::text(QAccessible::Text kind) const {
    auto* link = static_cast<LinkLabel*>(widget());
    // An accessible name set on the label wins; without one, the visible text is the name.
    if (kind == QAccessible::Name && link->accessibleName().isEmpty())
        return link->text();
    return QAccessibleWidget::text(kind);
}

QStringList LinkLabelAccessible::actionNames() const {
    // Press is listed first, ahead of the widget's own actions.
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

// The screen reader's request is answered first: what the link opens may
// take a while or show a message.
void LinkLabelAccessible::doAction(const QString& action) {
    if (action == pressAction()) {
        QMetaObject::invokeMethod(widget(), "Activated", Qt::QueuedConnection);
        return;
    }
    QAccessibleWidget::doAction(action);
}
