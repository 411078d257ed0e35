// Opening an entry's launch file through the desktop's opener (xdg-open):
// by Launch and by Open URL/file, what the opener is given and what the
// user is told. A stand-in xdg-open first on the PATH writes down what it
// was given and answers as the test says, at once or when the test lets it.

#include "autofill/LaunchWindow.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "support/FileText.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"
#include "support/StandInOpener.h"

#include <QDir>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

class TestLaunchFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void launch_data();
    void launch();

private:
    std::unique_ptr<MainWindowHarness> h;
};

void TestLaunchFile::init() {
    h = std::make_unique<MainWindowHarness>();
    h->Start();
}

void TestLaunchFile::cleanup() {
    if (LaunchWindow::Exists())
        delete LaunchWindow::Instance();
    h.reset();
}

void TestLaunchFile::launch_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");       // the entry's; "<dir>" is a folder holding card.pdf
    QTest::addColumn<QByteArray>("opener");  // the stand-in's answer; empty: there is none
    QTest::addColumn<bool>("late");          // the answer comes after the user stopped waiting
    QTest::addColumn<bool>("opened");        // the opener was given <dir>/card.pdf
    QTest::addColumn<QString>("reason");     // the message's middle paragraph; empty: no message

    const QString notFull = QStringLiteral(
        "It is not a full path (one that begins with \"/\"), so it was not handed to the desktop. Choose it again "
        "with the \"...\" button of the entry editor:");
    const QString noProgram = QStringLiteral("The desktop found no program to open it. Open this file yourself:");
    const QString failed = QStringLiteral("The desktop could not open it. Open this file yourself:");
    const QString card = QStringLiteral("<dir>/card.pdf");
    for (const QString& command : {QStringLiteral("Launch"), QStringLiteral("Open URL/file")}) {
        const auto row = [&command](const char* name) -> QTestData& {
            return QTest::addRow("%s, %s", qPrintable(command), name) << command;
        };
        // The program's working folder holds a README.md: it is never the one opened.
        row("relative") << "README.md" << QByteArray("exit 0") << false << false << notFull;
        row("resource-like") << ":notes" << QByteArray("exit 0") << false << false << notFull;
        row("missing") << "<dir>/gone.pdf" << QByteArray("exit 0") << false << false << QString();
        row("opened") << card << QByteArray("exit 0") << false << true << QString();
        row("failed (1)") << card << QByteArray("exit 1") << false << true << failed;
        row("no program (3)") << card << QByteArray("exit 3") << false << true << noProgram;
        row("no xdg-open") << card << QByteArray() << false << false << failed;
        row("late, opened") << card << QByteArray("exit 0") << true << true << QString();
        row("late failure (1)") << card << QByteArray("exit 1") << true << true << QString();
        row("late no program (3)") << card << QByteArray("exit 3") << true << true << noProgram;
        row("untidy path") << "<dir>/sub/../card.pdf" << QByteArray("exit 0") << false << true << QString();
    }
}

// Only a full path reaches the opener, tidied, as one argument; anything
// else is refused with a message naming it, and a full path that names
// nothing is passed over. When the opener cannot open the file the user
// is told as for the guide: "no program" whenever the opener says so, any
// other failure only while the user still waits. Neither command waits
// for the opener.
void TestLaunchFile::launch() {
    QFETCH(QString, command);
    QFETCH(QString, file);
    QFETCH(QByteArray, opener);
    QFETCH(bool, late);
    QFETCH(bool, opened);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("sub"))));
    QVERIFY(WriteFile(folder.filePath(QStringLiteral("card.pdf")), "%PDF-1.4\n"));
    QVERIFY(WriteFile(folder.filePath(QStringLiteral("README.md")), "read me\n"));
    const QString started = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    const auto back = qScopeGuard([&started] { QDir::setCurrent(started); });
    file.replace(QStringLiteral("<dir>"), folder.path());
    MainWindowHarness::Entry entry;
    entry.description = QStringLiteral("Card");
    entry.file = file;
    h->AddEntry(h->AddCategory(QStringLiteral("Bank")), entry);
    h->window->UpdateCategoryList(0);
    h->window->UpdatePasswordList(0);
    StandInOpener standIn(opener, late);
    ModalDriver driver;

    if (command == u"Launch") {
        bool shown = false;
        driver.QueueHandler([&shown](QWidget* modal) {
            auto* window = qobject_cast<LaunchWindow*>(modal);
            QVERIFY(window);
            shown = true;
            window->btnClose->click();
        });
        h->window->AutoComplete(true);
        QVERIFY(shown);
    } else {
        h->window->PasswordListBox->SetSelected(0, true);
        QVERIFY(h->window->_PasswordOpenURL_Action());
    }
    QCOMPARE(driver.unexpected, QStringList());
    if (late) {
        // The command is over before the desktop answers.
        QCOMPARE(driver.messages, QStringList());
        standIn.ReleaseLate();
    }
    QVERIFY(StandInOpener::Done());
    QCOMPARE(standIn.Given(), opened ? QStringList{folder.filePath(QStringLiteral("card.pdf"))} : QStringList());
    if (opened)
        QVERIFY(standIn.Reaped());
    if (reason.isEmpty()) {
        QCOMPARE(driver.messages, QStringList());
        return;
    }
    const QString named = reason.startsWith(u"It is not") ? file : folder.filePath(QStringLiteral("card.pdf"));
    QCOMPARE(driver.messages, QStringList{QStringLiteral("Unable to open the launch file.\n\n") + reason +
                                          QStringLiteral("\n\n") + named});
    QCOMPARE(driver.messageKinds, QStringList{"NotifyWindow"});
}

QTEST_MAIN(TestLaunchFile)
#include "tst_launch_file.moc"
