#include "core/Globals.h"
#include "core/NotifyWindow.h"
#include "core/YesNoWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs the steps against the modal window once it shows; each step runs on
// the event loop after the one before.
void WhenModal(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start(5);
}

void Later(int ms, std::function<void()> step) { QTimer::singleShot(ms, step); }

}  // namespace

class TestMessages : public QObject {
    Q_OBJECT

private slots:
    void returnAcknowledgesAndEscapeDoesNot() {
        bool stillOpenAfterEscape = false;
        QString shown;
        bool hasCloseBox = true;
        WhenModal([&](QWidget* modal) {
            auto* window = qobject_cast<NotifyWindow*>(modal);
            shown = window->stMsg->text();
            hasCloseBox = modal->windowFlags().testFlag(Qt::WindowCloseButtonHint);
            QTest::keyClick(modal, Qt::Key_Escape);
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
            if (how == "yes")
                window->btnYes->click();
            else if (how == "no")
                window->btnNo->click();
            else if (how == "return")
                QTest::keyClick(modal, Qt::Key_Return);
            else
                modal->close();
        });
        QCOMPARE(Globals::AskUser("Delete it?"), expected);
        QCOMPARE(asked, QString("Delete it?"));
    }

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
