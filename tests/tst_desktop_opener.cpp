// Handing the guide, the website and a mail address to the desktop's opener
// (xdg-open), and what the user hears when it cannot open them. A stand-in
// xdg-open first on the PATH writes down what it was given and answers as
// the test says.

#include "core/SupShell.h"
#include "platform/Desktop.h"
#include "support/FileText.h"
#include "support/ModalDriver.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestDesktopOpener : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void answers_data();
    void answers();
    void addressReachesTheOpenerAsItStands();

private:
    // Puts a stand-in xdg-open running `body` first (and alone) on the PATH.
    void UseOpener(const QByteArray& body);
    // Waits until the opener started last has been answered and let go.
    bool OpenerDone();

    QTemporaryDir bin;
    QByteArray oldPath;
};

void TestDesktopOpener::init() {
    QVERIFY(bin.isValid());
    oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
}

void TestDesktopOpener::cleanup() {
    qputenv("PATH", oldPath);
    Desktop::SetAnswerWindow(5000);
    QFile::remove(bin.filePath(QStringLiteral("xdg-open")));
    QFile::remove(bin.filePath(QStringLiteral("given")));
}

void TestDesktopOpener::UseOpener(const QByteArray& body) {
    const QString script = bin.filePath(QStringLiteral("xdg-open"));
    const QByteArray given = QFile::encodeName(bin.filePath(QStringLiteral("given")));
    QVERIFY(WriteFile(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + given + "'\n" + body + "\n"));
    QVERIFY(QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
}

bool TestDesktopOpener::OpenerDone() {
    const QList<QProcess*> running = qApp->findChildren<QProcess*>();
    if (running.size() != 1)
        return false;
    QSignalSpy gone(running.first(), &QObject::destroyed);
    // A guard only: the opener answers at once.
    return gone.wait(120'000);
}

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
    QTest::newRow("guide, late failure") << "guide" << QByteArray("exit 4") << true << QString();
    QTest::newRow("guide, late no viewer") << "guide" << QByteArray("exit 3") << true << QString();
    QTest::newRow("website, opened") << "website" << QByteArray("exit 0") << false << QString();
    QTest::newRow("website, no browser (3)") << "website" << QByteArray("exit 3") << false << noBrowser;
    QTest::newRow("website, the browser failed (4)") << "website" << QByteArray("exit 4") << false << siteFailed;
    QTest::newRow("website, opener killed") << "website" << QByteArray("kill -9 $$") << false << siteFailed;
    QTest::newRow("website, late failure") << "website" << QByteArray("exit 1") << true << QString();
    QTest::newRow("mail, no mail program (3)") << "mail" << QByteArray("exit 3") << false << noMailer;
    QTest::newRow("mail, failed (1)") << "mail" << QByteArray("exit 1") << false << mailFailed;
}

// "No program" only where the opener says so; any other failure while the
// user waits says the document could not be opened, names it, and leaves the
// program as it was; an answer after that says nothing.
void TestDesktopOpener::answers() {
    QFETCH(QString, what);
    QFETCH(QByteArray, opener);
    QFETCH(bool, late);
    QFETCH(QString, reason);
    if (!opener.isEmpty())
        UseOpener(opener);
    if (late)
        Desktop::SetAnswerWindow(-1);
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
    QVERIFY(OpenerDone());
    QCoreApplication::processEvents();
    if (!opener.isEmpty())
        QCOMPARE(QString::fromLocal8Bit(ReadAll(bin.filePath(QStringLiteral("given")))),
                 QStringLiteral("1\n") + target + u'\n');
    if (reason.isEmpty()) {
        QCOMPARE(driver.messages, QStringList());
        return;
    }
    QCOMPARE(driver.messages, QStringList{failure + QStringLiteral("\n\n") + reason + QStringLiteral("\n\n") + named});
    QCOMPARE(driver.messageKinds, QStringList{"NotifyWindow"});
}

// A URL reaches the opener as its text stands, one argument, not
// re-encoded; the caller's window gone, a failure says nothing.
void TestDesktopOpener::addressReachesTheOpenerAsItStands() {
    UseOpener("exit 4");
    const QString address = QStringLiteral("https://bank.example/ä?q=ü&r=%41");
    ModalDriver driver;
    {
        QObject context;
        QVERIFY(Desktop::ShowURL(address, &context, [](Desktop::Failure) { QFAIL("the caller is gone"); }));
    }
    QVERIFY(OpenerDone());
    QCOMPARE(QString::fromLocal8Bit(ReadAll(bin.filePath(QStringLiteral("given")))),
             QStringLiteral("1\n") + address + u'\n');
    QCOMPARE(driver.messages, QStringList());
}

QTEST_MAIN(TestDesktopOpener)
#include "tst_desktop_opener.moc"
