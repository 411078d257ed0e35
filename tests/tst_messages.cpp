/*
 * Drives the program's modal message and question windows through Qt Test. Each test first arms
 * WhenModal, then makes a blocking Globals call (ErrorMsg, InfoBox, ErrorBox, InfoMsg or AskUser)
 * that does not return until its window closes. Inside that call's own event loop the polling
 * timer finds the shown window, reads what the test needs into locals captured by reference, and
 * dismisses it. The test then checks those locals after the call returns, so WhenModal must always
 * come before the blocking call. The cases cover keys, icon and title, answers, sizing of long
 * unbreakable text, and which window a message is made transient for.
 */
#include "core/Globals.h"
#include "core/NotifyWindow.h"
#include "core/YesNoWindow.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <QWindow>

#include <functional>
#include <memory>

namespace {

// Runs the steps against the modal window once it shows; each step runs on
// the event loop after the one before.
void WhenModal(std::function<void(QWidget*)> act) {
    // The timer has no parent and polls every 5 ms. It can only fire once the blocking call below
    // it spins its event loop, which happens while the modal window is being shown.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // A widget can already be the active modal one before it is actually shown, so both
        // conditions are needed before the steps may look at its contents or send it keys.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopping before act matters because act may spin nested loops (qWait, clicks), and a
        // still-running timer would then run the steps a second time. deleteLater is used because
        // the timer is inside its own timeout signal here.
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start(5);
}

// Schedules a step on the event loop after ms milliseconds. The tests use it to look at a window
// once a key press has had time to take effect.
void Later(int ms, std::function<void()> step) { QTimer::singleShot(ms, step); }

}  // namespace

class TestMessages : public QObject {
    Q_OBJECT

private slots:
    // Escape must leave the window open, and Return 20 ms later closes it. The by-reference
    // captures stay valid because ErrorMsg only returns after Return has closed the window, so
    // every step has run by then.
    void returnAcknowledgesAndEscapeDoesNot() {
        bool stillOpenAfterEscape = false;
        QString shown;
        // Starts as true so the last check fails if the step never ran and never cleared it.
        bool hasCloseBox = true;
        WhenModal([&](QWidget* modal) {
            auto* window = qobject_cast<NotifyWindow*>(modal);
            shown = window->stMsg->text();
            hasCloseBox = modal->windowFlags().testFlag(Qt::WindowCloseButtonHint);
            QTest::keyClick(modal, Qt::Key_Escape);
            // modal is captured by value because this step runs after the outer lambda, and its
            // parameter, are gone.
            Later(20, [&, modal] {
                stillOpenAfterEscape = modal->isVisible();
                QTest::keyClick(modal, Qt::Key_Return);
            });
        });
        Globals::ErrorMsg("Line one\nLine two");
        QCOMPARE(shown, QString("Line one\nLine two"));
        QVERIFY(stillOpenAfterEscape);
        QVERIFY(!hasCloseBox);
    }

    void emptyMessageStillShowsTheIcon() {
        bool hasIcon = false;
        QString title;
        WhenModal([&](QWidget* modal) {
            auto* window = qobject_cast<NotifyWindow*>(modal);
            // Even with an empty text, Canvas1 must hold a non-null pixmap.
            hasIcon = !window->Canvas1->pixmap().isNull();
            title = modal->windowTitle();
            window->btnOk->click();
        });
        Globals::InfoBox("");
        QVERIFY(hasIcon);
        QCOMPARE(title, QString("Brindlecove Passwords"));
    }

    void questionAnswers_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("expected");
        // Each row's how names the way the question is dismissed, and expected is what AskUser
        // must return for it. Return and the close box both count as no.
        QTest::newRow("Yes") << "yes" << true;
        QTest::newRow("No") << "no" << false;
        QTest::newRow("Return answers No") << "return" << false;
        QTest::newRow("close box gives no answer") << "close" << false;
    }

    void questionAnswers() {
        QFETCH(QString, how);
        QFETCH(bool, expected);
        Globals::Yes = true;  // a stale answer must not leak into the next question
        QString asked;
        WhenModal([&](QWidget* modal) {
            auto* window = qobject_cast<YesNoWindow*>(modal);
            asked = window->stMsg->text();
            // Any how other than the three named ones closes the window as the close box would,
            // without clicking a button.
            if (how == "yes")
                window->btnYes->click();
            else if (how == "no")
                window->btnNo->click();
            else if (how == "return")
                QTest::keyClick(modal, Qt::Key_Return);
            else
                modal->close();
        });
        // AskUser blocks until the steps above dismiss the window, then returns the answer the row
        // expects.
        QCOMPARE(Globals::AskUser("Delete it?"), expected);
        QCOMPARE(asked, QString("Delete it?"));
    }

    // A word longer than the line (a deep path) must neither be cut off nor
    // make the window wider than the screen: the text scrolls sideways. The
    // window fits the text and the user cannot resize it.
    void longWordStaysReachableOnScreen_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("message") << "msg";
        QTest::newRow("box") << "box";
        QTest::newRow("question") << "ask";
    }

    void longWordStaysReachableOnScreen() {
        QFETCH(QString, how);
        // 300 copies of one letter with no break opportunity, so the label cannot wrap inside it.
        const QString word = QString(300, 'x');
        const QString path = "/home/user/" + word + "/Passwords.db";
        const QString text = '"' + path + "\" could not be opened. The rest of the message wraps as usual.";
        int windowWidth = 0;
        int screenWidth = 0;
        int labelWidth = 0;
        int labelNeeds = 0;
        int labelHeight = 0;
        int labelNeedsHeight = 0;
        bool fixedSize = false;
        WhenModal([&](QWidget* modal) {
            // Equal minimum and maximum sizes mean the window cannot be resized.
            fixedSize = modal->minimumSize() == modal->maximumSize();
            auto* label = modal->findChild<QLabel*>("stMsg");
            windowWidth = modal->frameGeometry().width();
            screenWidth = modal->screen()->availableGeometry().width();
            labelWidth = label->width();
            // The label is at least as wide as the advance of the whole word in its own font, so
            // none of the word is cut off.
            labelNeeds = label->fontMetrics().horizontalAdvance(word);
            labelHeight = label->height();
            // heightForWidth gives the height the wrapped text needs at the label's current width.
            // A shorter label would clip lines.
            labelNeedsHeight = label->heightForWidth(label->width());
            // Message windows close with OK, while the question is answered No so that AskUser
            // returns.
            if (auto* notify = qobject_cast<NotifyWindow*>(modal))
                notify->btnOk->click();
            else
                qobject_cast<YesNoWindow*>(modal)->btnNo->click();
        });
        if (how == "msg")
            Globals::ErrorMsg(text);
        else if (how == "box")
            Globals::ErrorBox(text);
        else
            Globals::AskUser(text);
        // A width of zero would mean the step never ran.
        QVERIFY(windowWidth > 0);
        QVERIFY2(windowWidth <= screenWidth, qPrintable(QString::number(windowWidth)));
        QVERIFY2(labelWidth >= labelNeeds, qPrintable(QString("%1 < %2").arg(labelWidth).arg(labelNeeds)));
        QVERIFY2(labelHeight >= labelNeedsHeight,
                 qPrintable(QString("%1 < %2").arg(labelHeight).arg(labelNeedsHeight)));
        QVERIFY(fixedSize);
    }

    // A message belongs to the window the user came from (its transient
    // parent), so that the window manager keeps it over that window and
    // minimises the two together; a menu open over the window is not that
    // window. Before any window is up, and behind a hidden one, it belongs
    // to none. That window may close while the message is up: the message
    // stays until OK.
    void messageBelongsToTheFrontWindow_data() {
        QTest::addColumn<QString>("front");
        QTest::addColumn<bool>("belongs");
        QTest::newRow("no window yet") << "none" << false;
        QTest::newRow("an active window") << "window" << true;
        QTest::newRow("a menu open over the window") << "menu" << true;
        QTest::newRow("a hidden window") << "hidden" << false;
        QTest::newRow("the window closes while the message is up") << "closes" << true;
    }

    void messageBelongsToTheFrontWindow() {
        QFETCH(QString, front);
        QFETCH(bool, belongs);
        // Held in a unique_ptr so that the closes row can destroy the parent-to-be while the
        // message is up.
        auto window = std::make_unique<QWidget>();
        QMenu menu;  // as the bar's menus, which have no parent
        menu.addAction(QStringLiteral("Item"));
        if (front != "none") {
            window->show();
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
        }
        if (front == "hidden")
            window->hide();
        if (front == "menu") {
            menu.popup(window->mapToGlobal(QPoint(10, 10)));
            QVERIFY(QTest::qWaitForWindowExposed(&menu));
        }
        // Taken before the message so the closes row still has the pointer after the window is
        // destroyed. Rows that expect no parent compare against nullptr instead.
        QWindow* expected = window->windowHandle();
        QWindow* parent = nullptr;
        bool stillUp = false;
        WhenModal([&](QWidget* modal) {
            parent = modal->windowHandle()->transientParent();
            if (front == "closes") {
                // Destroys the would-be parent mid-message. qWait(20) lets the destruction be
                // processed before the check that the message is still visible.
                window.reset();
                QTest::qWait(20);
                stillUp = modal->isVisible();
            }
            qobject_cast<NotifyWindow*>(modal)->btnOk->click();
        });
        Globals::InfoMsg("Done.");
        QCOMPARE(parent, belongs ? expected : nullptr);
        if (front == "closes")
            QVERIFY(stillUp);
    }

    // Mirrors the Escape test for questions: Escape must not close the window, and Yes 20 ms later
    // makes AskUser return true.
    void escapeDoesNotAnswerTheQuestion() {
        bool openAfterEscape = false;
        WhenModal([&](QWidget* modal) {
            QTest::keyClick(modal, Qt::Key_Escape);
            Later(20, [&, modal] {
                openAfterEscape = modal->isVisible();
                qobject_cast<YesNoWindow*>(modal)->btnYes->click();
            });
        });
        QVERIFY(Globals::AskUser("Sure?"));
        QVERIFY(openAfterEscape);
    }
};

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
