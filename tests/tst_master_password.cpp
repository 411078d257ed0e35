// Setting, changing and removing the master password on real database files.
#include "core/App.h"
#include "data/Schema.h"
#include "database/Database.h"
#include "security/ChangeMasterWindow.h"
#include "security/RemoveMasterWindow.h"
#include "support/DerivedKey.h"
#include "support/ModalDriver.h"
#include "support/ReadOnlyFolder.h"
#include "support/SecretWatch.h"
#include "support/TestDatabase.h"
#include "support/TestHome.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <optional>

namespace {

// Every database that OpenDatabase builds holds this many entries in one category, and the key
// checks compare against it.
const int kEntries = 25;
const QString kWrongCurrent = QStringLiteral("You did not provide the correct current master password.");

// Counts the Passwords rows through the given connection; -1 means the query failed or gave no
// row, which the checks treat as a database that would not open.
int EntriesInOpenDatabase(Database* db) {
    std::unique_ptr<RecordSet> rows = db->SQLSelect(QStringLiteral("SELECT count(*) FROM Passwords"));
    return rows && !rows->IsEOF() ? int(rows->IdxField(1).IntegerValue()) : -1;
}

// findChild returns nullptr when no child has that name, which lets the shared handlers tell the
// change dialog, which has edNew and edRepeat, from the remove dialog.
QLineEdit* Field(QWidget* dialog, const char* name) { return dialog->findChild<QLineEdit*>(QString::fromLatin1(name)); }

QPushButton* Button(QWidget* dialog, const char* name) {
    return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
}

}  // namespace

// init and cleanup give every test slot its own TestHome, app and database path, so no key or file
// carries over between slots or data rows.
class TestMasterPassword : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestHome> home;
    App* app = nullptr;
    QString path;

    // The open database of the program, with the given key (none for "").
    void OpenDatabase(const QString& key) {
        // The app's connection is replaced by a new one bound to path and the key, given the
        // schema, and filled with a Bank category holding kEntries entries.
        app->DB = std::make_unique<Database>();
        app->DB->SetDatabaseFile(path);
        app->DB->SetEncryptionKey(key);
        QVERIFY(app->DB->CreateDatabaseFile());
        QVERIFY(Schema(*app->DB).Create());
        TestDatabase data(*app->DB);
        const qint64 category = data.AddCategory(QStringLiteral("Bank"));
        for (int i = 0; i < kEntries; ++i)
            data.AddEntry(category, QStringLiteral("Entry %1").arg(i));
    }

    // The key in force, the file and the open connection all still agree on it.
    void ExpectKeyInForce(const QString& key, const QString& otherKey) {
        QCOMPARE(app->DB->EncryptionKey(), key);
        // Opening the file afresh with the expected key finds all entries, while the other key
        // fails with -1, so the file itself was re-keyed, not just the value in memory.
        QCOMPARE(TestDatabase::EntriesIn(path, key), kEntries);
        QCOMPARE(TestDatabase::EntriesIn(path, otherKey), -1);
        // A plain SQLite file is expected exactly when no key is in force.
        QCOMPARE(Database::LooksLikePlainSQLite(path), key.isEmpty());
        QCOMPARE(EntriesInOpenDatabase(app->DB.get()), kEntries);
    }

private slots:
    void init() {
        home = std::make_unique<TestHome>();
        app = home->MakeApp();
        path = home->Path(QStringLiteral("Brindlecove Passwords.db"));
    }

    // app is only forgotten here, not deleted; resetting home ends the test's home.
    void cleanup() {
        app = nullptr;
        home.reset();
    }

    // The new and repeat texts are compared after trimming ("  First Key " and " New Key" are
    // accepted as typed), but letter case counts, so "old key" replaces "Old Key".
    void changeKey_data() {
        QTest::addColumn<QString>("oldKey");
        QTest::addColumn<QString>("typedNew");
        QTest::addColumn<QString>("typedRepeat");
        QTest::addColumn<QString>("newKey");
        QTest::newRow("first password") << ""
                                        << "  First Key "
                                        << "First Key"
                                        << "First Key";
        QTest::newRow("new password") << "Old Key"
                                      << "New Key"
                                      << " New Key"
                                      << "New Key";
        QTest::newRow("letter case only") << "Old Key"
                                          << "old key"
                                          << "old key"
                                          << "old key";
    }

    void changeKey() {
        QFETCH(QString, oldKey);
        QFETCH(QString, typedNew);
        QFETCH(QString, typedRepeat);
        QFETCH(QString, newKey);
        OpenDatabase(oldKey);
        ModalDriver driver;
        bool returnElsewhereIgnored = false;
        driver.QueueHandler([&](QWidget* modal) {
            auto* dialog = qobject_cast<ChangeMasterWindow*>(modal);
            if (!dialog)
                return modal->close(), void();
            dialog->edCurrent->setText(oldKey);
            dialog->edNew->setText(typedNew);
            dialog->edRepeat->setText(typedRepeat);
            // Return in the current and new fields must not submit; the check below confirms the
            // dialog is still open and the key unchanged before Return in the repeat field
            // submits.
            QTest::keyClick(dialog->edCurrent, Qt::Key_Return);
            QTest::keyClick(dialog->edNew, Qt::Key_Return);
            returnElsewhereIgnored = dialog->isVisible() && app->DB->EncryptionKey() == oldKey;
            QTest::keyClick(dialog->edRepeat, Qt::Key_Return);
        });

        ChangeMasterWindow::Instance()->ShowModal();

        QVERIFY(returnElsewhereIgnored);
        QVERIFY(driver.messages.isEmpty());
        QVERIFY(driver.unexpected.isEmpty());
        QVERIFY(!ChangeMasterWindow::Exists());
        ExpectKeyInForce(newKey, oldKey);
        // Only the database file itself matches its name as a prefix afterwards, so the re-key
        // leaves no extra copy or work file beside it.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList({QFileInfo(path).fileName() + QStringLiteral("*")}),
                 QStringList{QFileInfo(path).fileName()});
    }

    void removeKey() {
        OpenDatabase(QStringLiteral("Old Key"));
        ModalDriver driver;
        driver.QueueHandler([](QWidget* modal) {
            auto* dialog = qobject_cast<RemoveMasterWindow*>(modal);
            if (!dialog)
                return modal->close(), void();
            dialog->edCurrent->setText(QStringLiteral("Old Key"));
            // The remove dialog submits on Return in its one password field.
            QTest::keyClick(dialog->edCurrent, Qt::Key_Return);
        });

        RemoveMasterWindow::Instance()->ShowModal();

        QVERIFY(driver.messages.isEmpty());
        QVERIFY(driver.unexpected.isEmpty());
        QVERIFY(!RemoveMasterWindow::Exists());
        ExpectKeyInForce(QString(), QStringLiteral("Old Key"));
    }

    // A key's buffer is overwritten when the key is replaced or removed, and
    // so is the engine's key derived from it, which readers share; the
    // engine's own copies go with the connections.
    void replacedKeysLeaveNoCopy() {
        if (!SecretWatch::CanSearch())
            QSKIP("the heap cannot be searched in this build");
        // Each key is watched both as a wide literal and as a narrow literal, so copies of either
        // kind left on the heap are found.
        SecretWatch watch{LiteralBytes(u"Amber Tide 3"), LiteralBytes("Amber Tide 3"), LiteralBytes(u"Cobalt Reef 9"),
                          LiteralBytes("Cobalt Reef 9")};
        OpenDatabase(QStringLiteral(u"Amber Tide 3"));
        // Connected again, as a start does, so the engine's key is derived here.
        app->DB->Close();
        // The derived key is computed from the file and the narrow key; its three forms are
        // watched too.
        const DerivedKey amber(path, LiteralBytes("Amber Tide 3"));
        QVERIFY(amber.IsValid());
        for (QByteArrayView form : {amber.Text(), amber.EngineText(), amber.Bytes()})
            watch.Add(form);
        QVERIFY(app->DB->Connect());
        // While connected, exactly one wide copy of the key and one copy of the derived text
        // remain on the heap.
        QCOMPARE(watch.CopiesLeft(LiteralBytes(u"Amber Tide 3")), 1);
        QCOMPARE(watch.CopiesLeft(amber.Text()), 1);
        // The engine keeps its key's text for each open connection, and
        // overwrites it when the connection closes.
        const int engineCopies = watch.CopiesLeft(amber.EngineText());
        {
            // A reader opened from the main connection reads the same rows without adding a copy
            // of the derived text, which readers share.
            const std::unique_ptr<Database> reader = app->DB->OpenReader();
            QVERIFY(reader);
            QCOMPARE(EntriesInOpenDatabase(reader.get()), kEntries);
            QCOMPARE(watch.CopiesLeft(amber.Text()), 1);
        }
        // Once the reader is gone the engine copies fall back to the baseline, so closing a
        // connection leaves none behind.
        QCOMPARE(watch.CopiesLeft(amber.EngineText()), engineCopies);
        ModalDriver driver;
        driver.QueueHandler([](QWidget* modal) {
            auto* dialog = qobject_cast<ChangeMasterWindow*>(modal);
            if (!dialog)
                return modal->close(), void();
            dialog->edCurrent->setText(QStringLiteral(u"Amber Tide 3"));
            dialog->edNew->setText(QStringLiteral(u"Cobalt Reef 9"));
            dialog->edRepeat->setText(QStringLiteral(u"Cobalt Reef 9"));
            // Return in the repeat field submits the change without touching the other fields.
            QTest::keyClick(dialog->edRepeat, Qt::Key_Return);
        });
        ChangeMasterWindow::Instance()->ShowModal();
        QCOMPARE(app->DB->EncryptionKey(), QStringLiteral(u"Cobalt Reef 9"));
        // After the change no form of the old key survives, and the new key is held only once, in
        // its wide form.
        QCOMPARE(watch.CopiesLeft(LiteralBytes(u"Amber Tide 3")), 0);
        QCOMPARE(watch.CopiesLeft(LiteralBytes("Amber Tide 3")), 0);
        QCOMPARE(watch.CopiesLeft(LiteralBytes(u"Cobalt Reef 9")), 1);
        QCOMPARE(watch.CopiesLeft(LiteralBytes("Cobalt Reef 9")), 0);
        for (QByteArrayView form : {amber.Text(), amber.EngineText(), amber.Bytes()})
            QCOMPARE(watch.CopiesLeft(form), 0);
        // The new key's derived forms exist only after the re-key, so they are derived and added
        // to the watch here.
        const DerivedKey cobalt(path, LiteralBytes("Cobalt Reef 9"));
        QVERIFY(cobalt.IsValid());
        for (QByteArrayView form : {cobalt.Text(), cobalt.EngineText(), cobalt.Bytes()})
            watch.Add(form);
        QCOMPARE(watch.CopiesLeft(cobalt.Text()), 1);

        driver.QueueHandler([](QWidget* modal) {
            auto* dialog = qobject_cast<RemoveMasterWindow*>(modal);
            if (!dialog)
                return modal->close(), void();
            dialog->edCurrent->setText(QStringLiteral(u"Cobalt Reef 9"));
            QTest::keyClick(dialog->edCurrent, Qt::Key_Return);
        });
        RemoveMasterWindow::Instance()->ShowModal();
        // Removing the key leaves no copy of the last key in any form.
        QVERIFY(app->DB->EncryptionKey().isEmpty());
        QCOMPARE(watch.CopiesLeft(LiteralBytes(u"Cobalt Reef 9")), 0);
        QCOMPARE(watch.CopiesLeft(LiteralBytes("Cobalt Reef 9")), 0);
        for (QByteArrayView form : {cobalt.Text(), cobalt.EngineText(), cobalt.Bytes()})
            QCOMPARE(watch.CopiesLeft(form), 0);
        QVERIFY(driver.messages.isEmpty());
    }

    void changeRefused_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("typedNew");
        QTest::addColumn<QString>("typedRepeat");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // The current password is compared exactly, so other letter case or a trailing blank is
        // refused; with no key, a blank current is refused too.
        QTest::newRow("current in other case") << "Old Key"
                                               << "old key"
                                               << "New"
                                               << "New" << kWrongCurrent << "edCurrent";
        QTest::newRow("current with a blank") << "Old Key"
                                              << "Old Key "
                                              << "New"
                                              << "New" << kWrongCurrent << "edCurrent";
        QTest::newRow("all empty with a key") << "Old Key"
                                              << ""
                                              << ""
                                              << "" << kWrongCurrent << "edCurrent";
        QTest::newRow("blank current, no key") << ""
                                               << " "
                                               << "New"
                                               << "New" << kWrongCurrent << "edCurrent";
        // A new password of blanks counts as empty, and the refusal moves focus to the field at
        // fault.
        QTest::newRow("new empty") << "Old Key"
                                   << "Old Key"
                                   << "  "
                                   << "New"
                                   << "Please supply a new master password."
                                   << "edNew";
        QTest::newRow("repeat empty") << ""
                                      << ""
                                      << "New"
                                      << " "
                                      << "You need to repeat the new master password."
                                      << "edRepeat";
        // A repeat differing only in case is a mismatch, and focus goes back to the new field.
        QTest::newRow("repeat in other case") << "Old Key"
                                              << "Old Key"
                                              << "New"
                                              << "new"
                                              << "The new/repeat passwords do not match."
                                              << "edNew";
        // A new password equal to the current one after trimming is refused with no message, and
        // focus stays where it was.
        QTest::newRow("same as current") << "Old Key"
                                         << "Old Key"
                                         << " Old Key"
                                         << "Old Key"
                                         << ""
                                         << "";
    }

    void changeRefused() {
        QFETCH(QString, key);
        QFETCH(QString, current);
        QFETCH(QString, typedNew);
        QFETCH(QString, typedRepeat);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        OpenDatabase(key);
        ModalDriver driver;
        bool stayedOpen = false;
        QString focused;
        QStringList fieldsAfter;
        driver.QueueHandler([&](QWidget* modal) {
            auto* dialog = qobject_cast<ChangeMasterWindow*>(modal);
            if (!dialog)
                return modal->close(), void();
            // Focus starts on Cancel so the check can see whether a refusal moves it; an empty
            // focus column means it stays on btnCancel.
            dialog->btnCancel->setFocus();
            dialog->edCurrent->setText(current);
            dialog->edNew->setText(typedNew);
            dialog->edRepeat->setText(typedRepeat);
            dialog->btnOk->click();
            stayedOpen = dialog->isVisible();
            focused = dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
            // After a refusal the fields keep exactly what was typed, untrimmed and uncleared.
            fieldsAfter = {dialog->edCurrent->text(), dialog->edNew->text(), dialog->edRepeat->text()};
            // Cancel closes the dialog so ShowModal returns and the checks run.
            dialog->btnCancel->click();
        });

        ChangeMasterWindow::Instance()->ShowModal();

        QVERIFY(stayedOpen);
        QCOMPARE(driver.messages, message.isEmpty() ? QStringList() : QStringList({message}));
        QCOMPARE(focused, focus.isEmpty() ? QStringLiteral("btnCancel") : focus);
        QCOMPARE(fieldsAfter, QStringList({current, typedNew, typedRepeat}));
        // The key in force is unchanged and "New" does not open the file.
        ExpectKeyInForce(key, QStringLiteral("New"));
    }

    void removeRefused_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("message");
        QTest::newRow("other case") << "Old Key"
                                    << "old key" << kWrongCurrent;
        QTest::newRow("extra blank") << "Old Key"
                                     << "Old Key " << kWrongCurrent;
        QTest::newRow("empty with a key") << "Old Key"
                                          << "" << kWrongCurrent;
        // With no key set, an empty entry gets its own prompt, whereas any text is refused as the
        // wrong current password.
        QTest::newRow("empty, no key") << ""
                                       << ""
                                       << "Please supply the current master password.";
        QTest::newRow("text, no key") << ""
                                      << "Old Key" << kWrongCurrent;
    }

    void removeRefused() {
        QFETCH(QString, key);
        QFETCH(QString, current);
        QFETCH(QString, message);
        OpenDatabase(key);
        ModalDriver driver;
        bool stayedOpen = false;
        driver.QueueHandler([&](QWidget* modal) {
            auto* dialog = qobject_cast<RemoveMasterWindow*>(modal);
            if (!dialog)
                return modal->close(), void();
            dialog->edCurrent->setText(current);
            dialog->btnOk->click();
            // The dialog must stay open with the typed text untouched.
            stayedOpen = dialog->isVisible() && dialog->edCurrent->text() == current;
            dialog->btnCancel->click();
        });

        RemoveMasterWindow::Instance()->ShowModal();

        QVERIFY(stayedOpen);
        QCOMPARE(driver.messages, QStringList({message}));
        // "x" serves only as a key that must fail to open the file.
        ExpectKeyInForce(key, QStringLiteral("x"));
    }

    // Cancel, Escape, the close box and quitting leave everything as it was.
    void leavingChangesNothing_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("way");
        for (const char* dialog : {"change", "remove"})
            for (const char* way : {"Cancel", "Escape", "close box", "quit"})
                QTest::addRow("%s, %s", dialog, way) << dialog << way;
    }

    void leavingChangesNothing() {
        QFETCH(QString, dialog);
        QFETCH(QString, way);
        OpenDatabase(QStringLiteral("Old Key"));
        ModalDriver driver;
        driver.QueueHandler([&](QWidget* modal) {
            Field(modal, "edCurrent")->setText(QStringLiteral("Old Key"));
            if (QLineEdit* field = Field(modal, "edNew"))
                field->setText(QStringLiteral("New Key"));
            if (QLineEdit* field = Field(modal, "edRepeat"))
                field->setText(QStringLiteral("New Key"));
            if (way == QLatin1String("Cancel"))
                Button(modal, "btnCancel")->click();
            else if (way == QLatin1String("Escape"))
                QTest::keyClick(Field(modal, "edCurrent"), Qt::Key_Escape);
            else if (way == QLatin1String("close box"))
                modal->close();
            else
                app->Quit();
        });

        if (dialog == QLatin1String("change"))
            ChangeMasterWindow::Instance()->ShowModal();
        else
            RemoveMasterWindow::Instance()->ShowModal();

        QVERIFY(driver.messages.isEmpty());
        QVERIFY(driver.unexpected.isEmpty());
        // No queued handler may be left, so exactly the one expected modal appeared.
        QVERIFY(!driver.HandlersLeft());
        QVERIFY(!ChangeMasterWindow::Exists());
        QVERIFY(!RemoveMasterWindow::Exists());
        if (way == QLatin1String("quit")) {
            QVERIFY(!app->DB->IsConnected());
            // After quitting, the file still opens with the old key and holds every entry.
            QCOMPARE(TestDatabase::EntriesIn(path, QStringLiteral("Old Key")), kEntries);
        } else {
            ExpectKeyInForce(QStringLiteral("Old Key"), QStringLiteral("New Key"));
        }
    }

    void revealShowsAndMasks() {
        ChangeMasterWindow* change = ChangeMasterWindow::Instance();
        const QList<QLineEdit*> fields = {change->edCurrent, change->edNew, change->edRepeat};
        // The password fields start masked; cbShow unmasks them all together and masks them again
        // on a second click.
        QVERIFY(!change->cbShow->isChecked());
        for (QLineEdit* field : fields)
            QCOMPARE(field->echoMode(), QLineEdit::Password);
        change->cbShow->click();
        for (QLineEdit* field : fields)
            QCOMPARE(field->echoMode(), QLineEdit::Normal);
        change->cbShow->click();
        for (QLineEdit* field : fields)
            QCOMPARE(field->echoMode(), QLineEdit::Password);
        // The dialogs are built but never shown, and the test deletes each one itself.
        delete change;

        RemoveMasterWindow* remove = RemoveMasterWindow::Instance();
        QVERIFY(!remove->cbShow->isChecked());
        QCOMPARE(remove->edCurrent->echoMode(), QLineEdit::Password);
        remove->cbShow->click();
        QCOMPARE(remove->edCurrent->echoMode(), QLineEdit::Normal);
        remove->cbShow->click();
        QCOMPARE(remove->edCurrent->echoMode(), QLineEdit::Password);
        delete remove;
    }

    // A re-key that fails half-way keeps the old file and key and says so.
    void failureKeepsTheOldPassword_data() {
        QTest::addColumn<QString>("oldKey");
        QTest::addColumn<QString>("newKey");
        QTest::addColumn<QString>("said");
        QTest::newRow("set") << ""
                             << "First Key"
                             << "The master password could not be set. "
                                "The database still opens without a master password.";
        QTest::newRow("change") << "Old Key"
                                << "New Key"
                                << "The master password could not be changed. "
                                   "The database still opens with the current master password.";
        QTest::newRow("remove") << "Old Key"
                                << ""
                                << "The master password could not be removed. "
                                   "The database still opens with the current master password.";
    }

    void failureKeepsTheOldPassword() {
        QFETCH(QString, oldKey);
        QFETCH(QString, newKey);
        QFETCH(QString, said);
        OpenDatabase(oldKey);
        // No work file can be made beside the database.
        std::optional<ReadOnlyFolder> readOnly(std::in_place, QFileInfo(path).absolutePath());
        // Without a folder that really refuses writes, the re-key could succeed and the row would
        // prove nothing.
        QVERIFY(readOnly->Refuses());
        ModalDriver driver;
        driver.QueueHandler([&](QWidget* modal) {
            Field(modal, "edCurrent")->setText(oldKey);
            if (QLineEdit* field = Field(modal, "edNew"))
                field->setText(newKey);
            if (QLineEdit* field = Field(modal, "edRepeat"))
                field->setText(newKey);
            Button(modal, "btnOk")->click();
        });

        // An empty new key means the remove dialog; any other uses the change dialog.
        if (newKey.isEmpty())
            RemoveMasterWindow::Instance()->ShowModal();
        else
            ChangeMasterWindow::Instance()->ShowModal();
        readOnly.reset();

        QCOMPARE(driver.messages.size(), 1);
        // The message is the row's sentence, two newlines, "Database error: " and the detail,
        // which must mention the work file.
        QVERIFY2(driver.messages.first().startsWith(said + QStringLiteral("\n\nDatabase error: ")),
                 qPrintable(driver.messages.first()));
        QVERIFY2(driver.messages.first().contains(QStringLiteral("Cannot create a work file")),
                 qPrintable(driver.messages.first()));
        QVERIFY(!ChangeMasterWindow::Exists());
        QVERIFY(!RemoveMasterWindow::Exists());
        ExpectKeyInForce(oldKey, newKey.isEmpty() ? QStringLiteral("x") : newKey);
        // The program goes on writing with the old key.
        QVERIFY(app->DB->SQLExecute(QStringLiteral("INSERT INTO Passwords (Description) VALUES ('late')")));
        QVERIFY(app->DB->Commit());
        QCOMPARE(TestDatabase::EntriesIn(path, oldKey), kEntries + 1);
    }

    // Another database put in place of the open one must not be overwritten
    // by a re-keyed copy of the one the program has open.
    void fileReplacedWhileOpen() {
        OpenDatabase(QStringLiteral("Old Key"));
        const QString other = home->Path(QStringLiteral("other.db"));
        {
            // The other database has a Passwords table but no rows and its own key, so 0 entries
            // proves it was left intact.
            Database db;
            db.SetDatabaseFile(other);
            db.SetEncryptionKey(QStringLiteral("Other Key"));
            QVERIFY(db.CreateDatabaseFile());
            QVERIFY(db.SQLExecute(QStringLiteral("create table Passwords (Description varchar)")));
            QVERIFY(db.Commit());
            db.Close();
        }
        // The file on disk is replaced while the app's connection to the old one stays open.
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(other, path));
        ModalDriver driver;
        driver.QueueHandler([&](QWidget* modal) {
            Field(modal, "edCurrent")->setText(QStringLiteral("Old Key"));
            Field(modal, "edNew")->setText(QStringLiteral("New Key"));
            Field(modal, "edRepeat")->setText(QStringLiteral("New Key"));
            Button(modal, "btnOk")->click();
        });

        ChangeMasterWindow::Instance()->ShowModal();

        QCOMPARE(driver.messages.size(), 1);
        QVERIFY2(driver.messages.first().startsWith(QStringLiteral("The master password could not be changed.")),
                 qPrintable(driver.messages.first()));
        QCOMPARE(app->DB->EncryptionKey(), QStringLiteral("Old Key"));
        // The file is still the other database: it opens with its own key and zero rows, and the
        // new key cannot open it.
        QCOMPARE(TestDatabase::EntriesIn(path, QStringLiteral("Other Key")), 0);
        QCOMPARE(TestDatabase::EntriesIn(path, QStringLiteral("New Key")), -1);
    }
};

QTEST_MAIN(TestMasterPassword)
#include "tst_master_password.moc"
