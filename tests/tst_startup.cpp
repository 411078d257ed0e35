#include "core/App.h"
#include "core/Globals.h"
#include "core/SupPrefs.h"
#include "mainwindow/MainWindow.h"
#include "platform/Database.h"
#include "platform/Desktop.h"
#include "platform/InstanceChannel.h"
#include "platform/ListBox.h"
#include "support/FileMode.h"
#include "support/FileText.h"
#include "support/ModalDriver.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QTimer>

namespace {

QStringList SchemaStatements(const QString& path) {
    Database db;
    db.SetDatabaseFile(path);
    if (!db.Connect())
        return {"cannot connect"};
    QStringList statements;
    auto rs = db.SQLSelect("SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    for (; rs && !rs->IsEOF(); rs->MoveNext())
        statements << rs->IdxField(1).StringValue();
    return statements;
}

}  // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        delete MainWindow::Instance();
        Desktop::SetRecorder(nullptr);
    }

    void firstStartWritesDefaultsAndCreatesThePlainDatabase() {
        TestHome home;
        App* app = home.MakeApp();
        MainWindow::Instance();
        app->Event_Open();

        const QStringList prefs = ReadLines(home.PrefsFile());
        const QStringList expected{"Location=" + home.PrefsFolder(),
                                   "PrintWhat=0",
                                   "Whole=False",
                                   "Case=False",
                                   "Letters=True",
                                   "RevealSecureCode=True",
                                   "ConfirmDelete=True",
                                   "ClearAfterQuit=False",
                                   "Master=True",
                                   "DoubleClickEdit=True",
                                   "CloseAutoComplete=True",
                                   "CopyPass=True",
                                   "CatWidth=160",
                                   "PermDelete=False",
                                   "AutoColour=#FFFFFF"};
        QCOMPARE(prefs, expected);

        QVERIFY(!app->IsQuitting());
        QCOMPARE(app->DB->DatabaseFile(), home.DatabasePath());
        QVERIFY(Database::LooksLikePlainSQLite(home.DatabasePath()));
        QCOMPARE(SchemaStatements(home.DatabasePath()),
                 (QStringList{"CREATE TABLE Categories (Category varchar, ID integer NOT NULL PRIMARY KEY)",
                              "CREATE TABLE Passwords (Description varchar, FieldName varchar, FieldValue varchar, "
                              "FieldMask varchar, File varchar, Notes varchar, Cmd varchar, SecureCode varchar, "
                              "ID integer NOT NULL PRIMARY KEY, CategoryID integer)",
                              "CREATE TABLE Deleted (Description varchar, FieldName varchar, FieldValue varchar, "
                              "FieldMask varchar, File varchar, Notes varchar, Cmd varchar, SecureCode varchar, "
                              "ID integer NOT NULL PRIMARY KEY, CategoryID integer)"}));
        QCOMPARE(FileMode(home.DatabasePath()), 0600u);
        QCOMPARE(FileMode(home.PrefsFolder()), 0700u);

        MainWindow* window = MainWindow::Instance();
        QVERIFY(window->isVisible());
        QCOMPARE(window->CategoryListBox->ListCount(), 0);
        QCOMPARE(window->PasswordListBox->ListCount(), 0);
        QVERIFY(!app->WasClosed);
    }

    void locationFallsBackToTheDefaultFolder_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing folder") << "missing";
        QTest::newRow("a file") << "file";
    }

    void locationFallsBackToTheDefaultFolder() {
        QFETCH(QString, kind);
        TestHome home;
        const QString elsewhere = home.Path("elsewhere/");
        if (kind == "file")
            QVERIFY(WriteFile(home.Path("elsewhere"), "not a folder"));
        SupPrefs::PutPref("Location", elsewhere);
        App* app = home.MakeApp();
        QCOMPARE(app->LocationFolder(), home.PrefsFolder());
        QCOMPARE(SupPrefs::GetPref("Location"), elsewhere);  // kept for a later start

        if (kind == "missing") {
            QVERIFY(QDir().mkpath(elsewhere));
            QCOMPARE(app->LocationFolder(), elsewhere);
        }
    }

    void nonDatabaseFileGivesOneErrorAndQuitsWithoutTouchingIt_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text file") << QByteArray("these are my notes, not a database\n");
        QByteArray header("SQLite format 3");
        header.append('\0');
        header.append(QByteArray(4096 - header.size(), '\x5a'));
        QTest::newRow("damaged plain database") << header;
    }

    void nonDatabaseFileGivesOneErrorAndQuitsWithoutTouchingIt() {
        QFETCH(QByteArray, content);
        TestHome home;
        QVERIFY(QDir().mkpath(home.PrefsFolder()));
        QVERIFY(WriteFile(home.DatabasePath(), content));
        ModalDriver driver;
        App* app = home.MakeApp();
        MainWindow::Instance();
        app->Event_Open();

        QCOMPARE(driver.messages.size(), 1);
        QVERIFY2(driver.messages.first().startsWith("Database error: "), qPrintable(driver.messages.first()));
        QCOMPARE(driver.messageKinds.first(), QString("NotifyBoxWindow"));
        QVERIFY(app->IsQuitting());
        QVERIFY(!MainWindow::Instance()->isVisible());
        QCOMPARE(ReadAll(home.DatabasePath()), content);
    }

    void olderLayoutIsNotOpenedAndLeftUntouched() {
        TestHome home;
        QVERIFY(QDir().mkpath(home.PrefsFolder()));
        {
            Database old;
            old.SetDatabaseFile(home.DatabasePath());
            QVERIFY(old.CreateDatabaseFile());
            QVERIFY(old.SQLExecute("create table Passwords (Description varchar, USERNAME varchar, ID integer)"));
            old.Close();
        }
        const QByteArray before = ReadAll(home.DatabasePath());
        ModalDriver driver;
        App* app = home.MakeApp();
        MainWindow::Instance();
        app->Event_Open();
        QCOMPARE(driver.messages.size(), 1);
        QVERIFY(app->IsQuitting());
        QCOMPARE(ReadAll(home.DatabasePath()), before);
    }

    void databaseErrorMessagesAndLateRollback() {
        TestHome home;
        App* app = home.MakeApp();
        MainWindow::Instance();
        app->Event_Open();
        Database* db = app->DB.get();
        QVERIFY(db->SQLExecute("INSERT INTO Categories (Category) VALUES (?)", {"Banking"}));
        QVERIFY(!db->SQLExecute("INSERT INTO NoSuchTable VALUES (1)"));

        ModalDriver driver;
        int rowsWhileShown = -1;
        driver.OnMessage = [&](const QString&) {
            auto rs = db->SQLSelect("SELECT count(*) FROM Categories");
            rowsWhileShown = rs ? rs->IdxField(1).StringValue().toInt() : -1;
        };
        app->DisplayDatabaseError(true);
        QCOMPARE(driver.messages.size(), 1);
        QVERIFY(driver.messages.first().startsWith("Database error: 1\n"));
        QVERIFY(driver.messages.first().contains("NoSuchTable"));
        QCOMPARE(rowsWhileShown, 1);  // still there while the message shows
        auto rs = db->SQLSelect("SELECT count(*) FROM Categories");
        QCOMPARE(rs->IdxField(1).StringValue(), QString("0"));
    }

    void wrongKeyMessage() {
        TestHome home;
        QVERIFY(QDir().mkpath(home.PrefsFolder()));
        {
            Database locked;
            locked.SetDatabaseFile(home.Path("locked.db"));
            locked.SetEncryptionKey("right");
            QVERIFY(locked.CreateDatabaseFile());
            QVERIFY(locked.SQLExecute("create table T (a)"));
        }
        App* app = home.MakeApp();
        app->DB = std::make_unique<Database>();
        app->DB->SetDatabaseFile(home.Path("locked.db"));
        QVERIFY(!app->DB->Connect());
        ModalDriver driver;
        app->DisplayDatabaseError(false);
        QCOMPARE(driver.messages, QStringList{"You entered an incorrect password."});
    }

    void quitEmptiesTheClipboardOnlyWhenAsked_data() {
        QTest::addColumn<QString>("clearAfterQuit");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("True") << "True" << true;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("missing") << "" << false;
    }

    void quitEmptiesTheClipboardOnlyWhenAsked() {
        QFETCH(QString, clearAfterQuit);
        QFETCH(bool, emptied);
        TestHome home;
        App* app = home.MakeApp();
        MainWindow::Instance();
        app->Event_Open();
        SupPrefs::PutPref("ClearAfterQuit", clearAfterQuit);
        Desktop::SetClipboardText("copied secret");
        app->Quit();
        QVERIFY(app->IsQuitting());
        QVERIFY(!app->DB->IsConnected());
        QCOMPARE(Desktop::ClipboardText().isEmpty(), emptied);
        // The main window saved its place on the way out.
        QVERIFY(!SupPrefs::GetPref("prefW").isEmpty());
        QCOMPARE(SupPrefs::GetPref("CIdx"), QString("-1"));
    }

    void reopenRequests() {
        TestHome home;
        App* app = home.MakeApp();
        MainWindow* window = MainWindow::Instance();
        app->Event_Open();
        SupPrefs::PutPref("Master", "False");

        window->close();  // the close box only hides
        QVERIFY(!window->isVisible());
        QVERIFY(app->WasClosed);
        QVERIFY(MainWindow::Exists());

        app->LoggingIn = true;
        QVERIFY(!app->Event_HandleAppleEvent("aevt", "rapp"));
        QVERIFY(!window->isVisible());
        app->LoggingIn = false;
        app->AutoComplete = true;
        QVERIFY(!app->Event_HandleAppleEvent("aevt", "rapp"));
        app->AutoComplete = false;
        QVERIFY(!app->Event_HandleAppleEvent("aevt", "odoc"));

        QVERIFY(app->Event_HandleAppleEvent("AEVT", "RAPP"));
        QVERIFY(window->isVisible());
        QVERIFY(app->WasClosed);  // shown without a password: the flag stays
    }

    void quitEndsNestedModalLoops() {
        TestHome home;
        App* app = home.MakeApp();
        MainWindow::Instance();
        app->Event_Open();
        ModalDriver driver;
        // A question asked from inside a message: quitting from the question
        // must end both loops, and nothing may open afterwards.
        driver.QueueHandler([&](QWidget*) { app->Quit(); });
        QDialog outer;
        outer.setProperty("modalDriverHandled", true);  // the driver answers only the inner one
        bool innerReturned = false;
        QTimer::singleShot(0, &outer, [&] {
            QDialog inner;
            inner.exec();
            innerReturned = true;
            Globals::ErrorMsg("must not show after quitting");
        });
        outer.exec();
        QVERIFY(app->IsQuitting());
        QVERIFY(innerReturned);
        QVERIFY(!outer.isVisible());
        QVERIFY(driver.messages.isEmpty());
        QVERIFY(!Globals::AskUser("still there?"));
    }

    void secondStartAsksTheFirstToReopen() {
        const QString name = "brindlecove-test-" + QString::number(QCoreApplication::applicationPid());
        InstanceChannel running(name);
        QVERIFY(running.Listen());
        QSignalSpy reopened(&running, &InstanceChannel::ReopenRequested);

        // The second start waits for the answer, so it runs in a thread of its own here.
        bool answered = false;
        std::unique_ptr<QThread> second(
            QThread::create([&answered, name] { answered = InstanceChannel(name).SendReopen(); }));
        second->start();
        QTRY_VERIFY(second->isFinished());
        QVERIFY(answered);
        QTRY_COMPARE(reopened.size(), 1);

        QLocalSocket slow;  // the request in two pieces still counts
        slow.connectToServer(name);
        QVERIFY(slow.waitForConnected(1000));
        slow.write("re");
        slow.flush();
        QTest::qWait(50);
        slow.write("open\n");
        slow.flush();
        QVERIFY(reopened.wait(2000));
        QCOMPARE(reopened.size(), 2);

        QLocalSocket stranger;
        stranger.connectToServer(name);
        QVERIFY(stranger.waitForConnected(1000));
        stranger.write("delete everything\n");
        stranger.flush();
        QVERIFY(!reopened.wait(300));
        QCOMPARE(reopened.size(), 2);

        QVERIFY(!InstanceChannel("brindlecove-test-nobody").SendReopen(200));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
