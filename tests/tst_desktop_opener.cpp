// Handing the guide, the website and a mail address to the desktop's opener
// (xdg-open), and what the user hears when it cannot open them. A stand-in
// xdg-open first on the PATH writes down what it was given and answers as
// the test says, at once or when the test lets it.

#include "core/SupShell.h"
#include "platform/Desktop.h"
#include "support/FileText.h"
#include "support/ModalDriver.h"
#include "support/StandInOpener.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

class TestDesktopOpener : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void addressReachesTheOpenerAsItStands();
};

void TestDesktopOpener::answers_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QByteArray>("opener");  // the stand-in's answer; empty: there is none
    QTest::addColumn<bool>("late");          // the answer comes after the user stopped waiting
    QTest::addColumn<QString>("reason");     // the message's middle paragraph; empty: no message

    const QString noViewer = QStringLiteral(
        "The desktop found no program to open it (is a PDF viewer installed?). Open this file yourself:");
    const QString guideFailed = QStringLiteral("The desktop could not open it. Open this file yourself:");
    const QString noBrowser = QStringLiteral(
        "The desktop found no program to open it (is a web browser installed?). Open this address in a browser:");
    const QString siteFailed = QStringLiteral("The desktop could not open it. Open this address in a browser:");
    const QString noMailer = QStringLiteral(
        "The desktop found no program to write it (is an e-mail program installed?). Write to this address "
        "yourself:");
    const QString mailFailed = QStringLiteral("The desktop could not start it. Write to this address yourself:");

    QTest::newRow("guide, opened") << "guide" << QByteArray("exit 0") << false << QString();
    QTest::newRow("guide, no viewer (3)") << "guide" << QByteArray("exit 3") << false << noViewer;
    QTest::newRow("guide, bad arguments (1)") << "guide" << QByteArray("exit 1") << false << guideFailed;
    QTest::newRow("guide, the viewer failed (4)") << "guide" << QByteArray("exit 4") << false << guideFailed;
    QTest::newRow("guide, opener killed") << "guide" << QByteArray("kill -9 $$") << false << guideFailed;
    QTest::newRow("guide, no xdg-open") << "guide" << QByteArray() << false << guideFailed;
    QTest::newRow("guide, late, opened") << "guide" << QByteArray("exit 0") << true << QString();
    QTest::newRow("guide, late failure") << "guide" << QByteArray("exit 4") << true << QString();
    // A busy desktop may take long to find there is no viewer: nothing
    // was shown, so the user is told however late it comes.
    QTest::newRow("guide, late no viewer") << "guide" << QByteArray("exit 3") << true << noViewer;
    QTest::newRow("website, opened") << "website" << QByteArray("exit 0") << false << QString();
    QTest::newRow("website, no browser (3)") << "website" << QByteArray("exit 3") << false << noBrowser;
    QTest::newRow("website, the browser failed (4)") << "website" << QByteArray("exit 4") << false << siteFailed;
    QTest::newRow("website, opener killed") << "website" << QByteArray("kill -9 $$") << false << siteFailed;
    QTest::newRow("website, late failure") << "website" << QByteArray("exit 1") << true << QString();
    QTest::newRow("website, late no browser") << "website" << QByteArray("exit 3") << true << noBrowser;
    QTest::newRow("mail, no mail program (3)") << "mail" << QByteArray("exit 3") << false << noMailer;
    QTest::newRow("mail, failed (1)") << "mail" << QByteArray("exit 1") << false << mailFailed;
    QTest::newRow("mail, late no mail program") << "mail" << QByteArray("exit 3") << true << noMailer;
}

// "No program" only where the opener says so, whenever it says it; any
// other failure while the user waits says the document could not be
// opened, names it, and leaves the program as it was; any other answer
// after that says nothing. The program never waits for the opener, and
// lets none of its processes linger once it has answered.
void TestDesktopOpener::answers() {
    QFETCH(QString, what);
    QFETCH(QByteArray, opener);
    QFETCH(bool, late);
    QFETCH(QString, reason);
    StandInOpener standIn(opener, late);
    // A guide whose path a shell would split and expand.
    QTemporaryDir folder;
    const QString guide = folder.filePath(QStringLiteral("my guide $HOME 'one'.pdf"));
    QVERIFY(WriteFile(guide, "%PDF-1.4\n"));
    QObject context;
    ModalDriver driver;

    QString target = guide;
    QString named = guide;
    QString failure = QStringLiteral("Unable to open the user manual.");
    if (what == u"guide") {
        SupShell::OpenWithPreview(guide, failure, &context);
    } else if (what == u"website") {
        target = named = QStringLiteral("https://www.brindlecove.example");
        failure = QStringLiteral("Unable to open the website.");
        SupShell::OpenInBrowser(target, failure, &context);
    } else {
        named = QStringLiteral("support@brindlecove.example");
        target = QStringLiteral("mailto:") + named;
        failure = QStringLiteral("Unable to start an e-mail message.");
        SupShell::WriteMail(named, failure, &context);
    }
    // The program goes on at once; the answer comes later.
    QVERIFY(driver.messages.isEmpty());
    if (late) {
        QCoreApplication::processEvents();
        QVERIFY(driver.messages.isEmpty());
        standIn.ReleaseLate();
    }
    QVERIFY(StandInOpener::Done());
    if (!opener.isEmpty()) {
        QCOMPARE(standIn.Given(), QStringList{target});
        QVERIFY(standIn.Reaped());
    }
    if (reason.isEmpty()) {
        QCOMPARE(driver.messages, QStringList());
        return;
    }
    QCOMPARE(driver.messages, QStringList{failure + QStringLiteral("\n\n") + reason + QStringLiteral("\n\n") + named});
    QCOMPARE(driver.messageKinds, QStringList{"NotifyWindow"});
}

// A URL reaches the opener as its text stands, one argument, not
// re-encoded; the caller's window gone, a failure says nothing, even "no
// program".
void TestDesktopOpener::addressReachesTheOpenerAsItStands() {
    const QString address = QStringLiteral("https://bank.example/ä?q=ü&r=%41");
    for (const QByteArray& answer : {QByteArray("exit 4"), QByteArray("exit 3")}) {
        StandInOpener standIn(answer);
        ModalDriver driver;
        {
            QObject context;
            QVERIFY(Desktop::ShowURL(address, &context, [](Desktop::Failure) { QFAIL("the caller is gone"); }));
        }
        QVERIFY(StandInOpener::Done());
        QCOMPARE(standIn.Given(), QStringList{address});
        QCOMPARE(driver.messages, QStringList());
    }
}

QTEST_MAIN(TestDesktopOpener)
#include "tst_desktop_opener.moc"
