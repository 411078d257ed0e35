/*
 * A 5 ms timer calls Poll, which serves the active pop-up menu and then the active modal widget
 * through AnswerMenu and AnswerModal. Both take steps from one shared deque through Take, which
 * picks by kind, so answers, dialog handlers and menu steps each keep their own first-in,
 * first-out order. Work that may open further windows or nested loops is posted to the event loop,
 * so Poll returns and the timer keeps firing. Each window is served once: modals are tagged with a
 * dynamic property, and menus are remembered in lastMenu_ until the next event-loop pass.
 */
#include "support/ModalDriver.h"

#include "core/NotifyWindow.h"
#include "core/YesNoWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace {
const char* const kHandled = "modalDriverHandled";
}

ModalDriver::ModalDriver() {
    // The timer polls for as long as the driver lives; the destructor stops it.
    connect(&timer_, &QTimer::timeout, this, &ModalDriver::Poll);
    timer_.start(5);
}

ModalDriver::~ModalDriver() { timer_.stop(); }

void ModalDriver::QueueAnswer(bool yes) {
    Step step;
    step.kind = Kind::Answer;
    step.yes = yes;
    steps_.push_back(std::move(step));
}

void ModalDriver::QueueHandler(Handler handler) {
    Step step;
    step.kind = Kind::Dialog;
    step.dialog = std::move(handler);
    steps_.push_back(std::move(step));
}

void ModalDriver::CancelNext(int count) {
    for (int i = 0; i < count; ++i)
        QueueHandler([](QWidget* modal) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
}

void ModalDriver::QueueMenuStep(MenuStep menuStep) {
    Step step;
    step.kind = Kind::Menu;
    step.menu = std::move(menuStep);
    steps_.push_back(std::move(step));
}

void ModalDriver::QueuePickAt(int index) {
    // QList::value gives nullptr for an index outside the list, and AnswerMenu then closes the
    // menu without a pick.
    QueueMenuStep([index](QMenu* menu) { return menu->actions().value(index); });
}

void ModalDriver::QueuePickNamed(const QString& objectName) {
    QueueMenuStep([objectName](QMenu* menu) {
        for (QAction* action : menu->actions())
            if (action->objectName() == objectName)
                return action;
        // The cast gives both returns the type QAction*; when no name matches, the menu is
        // dismissed.
        return static_cast<QAction*>(nullptr);
    });
}

void ModalDriver::QueueDismiss() {
    QueueMenuStep([](QMenu*) { return static_cast<QAction*>(nullptr); });
}

void ModalDriver::Click(QWidget* window, const QString& buttonName) {
    auto* button = window->findChild<QAbstractButton*>(buttonName);
    if (!button)
        qFatal("no button %s", qPrintable(buttonName));
    // The click is posted, so the slot behind it runs after Poll returns rather than inside the
    // timer callback. A missing button ends the run through qFatal.
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

bool ModalDriver::Queued(Kind kind) const {
    return std::any_of(steps_.begin(), steps_.end(), [kind](const Step& step) { return step.kind == kind; });
}

// Only the first step of the requested kind is removed, and steps of other kinds keep their
// places. For example, with [Answer yes, Menu m] queued, a pop-up takes m first.
bool ModalDriver::Take(Kind kind, Step* step) {
    const auto found =
        std::find_if(steps_.begin(), steps_.end(), [kind](const Step& queued) { return queued.kind == kind; });
    if (found == steps_.end())
        return false;
    *step = std::move(*found);
    steps_.erase(found);
    return true;
}

void ModalDriver::Poll() {
    // A pop-up opened from inside a dialog is the active popup while the dialog stays the active
    // modal widget, so one tick may serve both.
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        AnswerMenu(menu);
    if (QWidget* modal = QApplication::activeModalWidget())
        AnswerModal(modal);
}

void ModalDriver::AnswerMenu(QMenu* menu) {
    Step step;
    // A menu stays active over several ticks until it closes, and the lastMenu_ check keeps it
    // from using up two steps. With no menu step queued, the pop-up is left open.
    if (!menu->isVisible() || menu == lastMenu_ || !Take(Kind::Menu, &step))
        return;
    lastMenu_ = menu;
    QStringList texts;
    QList<bool> enabled;
    for (QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        enabled << action->isEnabled();
    }
    menusSeen << menu;
    textsSeen << texts;
    enabledSeen << enabled;
    QAction* chosen = step.menu(menu);
    if (!chosen) {
        menu->close();
    } else {
        // Picked from the event loop, not from this poll: the command behind
        // the item may open a window of its own, which the same timer must
        // still be free to answer.
        QPointer<QMenu> guarded(menu);
        QPointer<QAction> item(chosen);
        QMetaObject::invokeMethod(
            this,
            [guarded, item] {
                // The menu or the item may be deleted before the posted call runs; QPointer turns
                // that case into a skip.
                if (!guarded || !item)
                    return;
                guarded->setActiveAction(item);
                // Return triggers the active item as a key press would, so QMenu::exec returns
                // that action.
                QTest::keyClick(guarded, Qt::Key_Return);
            },
            Qt::QueuedConnection);
    }
    // The same menu object may pop up again for a later step.
    QTimer::singleShot(0, this, [this] { lastMenu_ = nullptr; });
}

void ModalDriver::AnswerModal(QWidget* modal) {
    // A modal stays active for many ticks while its posted answer waits, and the property stops it
    // from being answered twice. A new widget object is answered anew.
    if (!modal->isVisible() || modal->property(kHandled).toBool())
        return;
    modal->setProperty(kHandled, true);

    // Message windows never use queued steps. They are recorded, then answered by AnswerMessage
    // when it is set, or else by a posted OK click.
    if (auto* notify = qobject_cast<NotifyWindow*>(modal)) {
        messages << notify->stMsg->text();
        messageKinds << QString::fromLatin1(notify->metaObject()->className());
        if (OnMessage)
            OnMessage(notify->stMsg->text());
        if (AnswerMessage) {
            QPointer<QWidget> guarded(modal);
            QMetaObject::invokeMethod(
                this,
                [answer = AnswerMessage, guarded] {
                    if (guarded)
                        answer(guarded);
                },
                Qt::QueuedConnection);
            return;
        }
        Click(modal, QStringLiteral("btnOk"));
        return;
    }
    if (auto* question = qobject_cast<YesNoWindow*>(modal)) {
        questions << question->stMsg->text();
        Step answer;
        // A question with no queued Answer step gets No.
        const bool yes = Take(Kind::Answer, &answer) && answer.yes;
        Click(modal, yes ? QStringLiteral("btnYes") : QStringLiteral("btnNo"));
        return;
    }
    Step step;
    if (Take(Kind::Dialog, &step)) {
        // The handler is posted as well, so it may open nested dialogs that later ticks still
        // answer.
        Handler handler = std::move(step.dialog);
        QPointer<QWidget> guarded(modal);
        QMetaObject::invokeMethod(
            this,
            [handler, guarded] {
                if (guarded)
                    handler(guarded);
            },
            Qt::QueuedConnection);
        return;
    }
    // An unclaimed window is recorded by class name and closed. A dialog gets done(Rejected) from
    // the event loop, so its exec returns Rejected; any other widget is closed at once.
    unexpected << QString::fromLatin1(modal->metaObject()->className());
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        QMetaObject::invokeMethod(
            dialog, [dialog] { dialog->done(QDialog::Rejected); }, Qt::QueuedConnection);
    else
        modal->close();
}
