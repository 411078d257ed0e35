/*
 * A 5 ms timer looks for the active pop-up menu and answers it with the front step of a first-in,
 * first-out queue, after recording the menu's item texts and enabled flags. The step's choice is
 * applied inside the timer callback itself.
 */
#include "support/PopupDriver.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

PopupDriver::PopupDriver() {
    connect(&timer_, &QTimer::timeout, this, &PopupDriver::Poll);
    timer_.start(5);
}

void PopupDriver::QueuePickAt(int index) {
    Queue([index](QMenu* menu) { return menu->actions().value(index); });
}

void PopupDriver::QueuePickNamed(const QString& objectName) {
    Queue([objectName](QMenu* menu) {
        for (QAction* action : menu->actions())
            if (action->objectName() == objectName)
                return action;
        return static_cast<QAction*>(nullptr);
    });
}

void PopupDriver::QueueDismiss() {
    Queue([](QMenu*) { return static_cast<QAction*>(nullptr); });
}

void PopupDriver::Poll() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // A menu already answered is left alone, and so is any menu while no step is queued.
    if (!menu || !menu->isVisible() || menu == lastMenu_ || steps_.empty())
        return;
    lastMenu_ = menu;
    Step step = std::move(steps_.front());
    steps_.pop_front();
    QStringList texts;
    QList<bool> enabled;
    for (QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        enabled << action->isEnabled();
    }
    menusSeen << menu;
    textsSeen << texts;
    enabledSeen << enabled;
    // The step sees the menu only after its items are recorded; returning nullptr means no pick.
    QAction* chosen = step(menu);
    if (chosen) {
        menu->setActiveAction(chosen);
        // Return activates the item set as active, as a user's key press would, so QMenu::exec
        // returns that action.
        QTest::keyClick(menu, Qt::Key_Return);
    } else {
        // With no choice the menu closes, and exec returns null.
        menu->close();
    }
    // The same menu object may pop up again for a later step.
    QTimer::singleShot(0, this, [this] { lastMenu_ = nullptr; });
}
