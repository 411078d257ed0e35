// The text export: its lines, its file and what a failure leaves behind.

#include "core/App.h"
#include "data/SupPrefs.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"

#include "core/MenuBar1.h"
#include "platform/FileChooser.h"
#include "platform/LockedWorkFile.h"
#include "platform/PrivateSaveFile.h"
#include "platform/WorkerThreads.h"
#include "security/SecureCodeWindow.h"
#include "support/FileMode.h"
#include "support/FileSizeLimit.h"
#include "support/FileText.h"
#include "support/InChild.h"
#include "support/ReadOnlyFolder.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <optional>

// Qt Test runs init and cleanup around each test function and data row. Each case gets a new
// harness, window and modal driver, and cleanup clears the chooser answerer so that no lambda
// holding this test's `this` is left registered.
class TestCommandsExport : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void exampleLines();
    void chooserStartsInDocumentsOrHome_data();
    void chooserStartsInDocumentsOrHome();
    void everyKindOfLine();
    void emptyDatabaseGivesAnEmptyFile();
    void aReplacedFileBecomesOwnerOnly();
    void secureCodedEntries_data();
    void secureCodedEntries();
    void aQuitAtAPromptLeavesNoFile();
    void cancelledOrAFolderWritesNothing_data();
    void cancelledOrAFolderWritesNothing();
    void unwritableFolder_data();
    void unwritableFolder();
    void aLinkAtTheNameIsRefused_data();
    void aLinkAtTheNameIsRefused();
    void aLinkPlantedDuringTheExportIsLeftAlone();
    void aFullDiskLeavesTheOldFileAlone();
    void aKilledExportIsRemovedByTheNextStart();
    void anUnreadableDatabaseLeavesTheOldFileAlone();
    void reachedFromTheFileMenu();

private:
    // The refusal shown for a link at `path`.
    static QString LinkRefusal(const QString& path);
    // Runs the export into this path; the chooser's title and suggestion are recorded.
    void Export(const QString& path);
    // Inserts one entry with an empty FieldMask and commits it, returning its new row ID. names
    // and values are newline-separated lists.
    qint64 AddEntry(qint64 category, const QString& description, const QString& names, const QString& values,
                    const QString& file = {}, const QString& notes = {}, const QString& cmd = {},
                    const QString& code = {});

    // Owns the harness for one test. cleanup drops it last, after the answerer and the driver.
    std::unique_ptr<MainWindowHarness> h;
    MainWindow* w = nullptr;
    // Records messages and answers modal windows. Tests queue handlers on it before the export
    // runs.
    std::unique_ptr<ModalDriver> driver;
    // Both are set on each call to Export's answerer, so they hold the last chooser's title and
    // suggested name.
    QString chooserTitle;
    QString suggested;
};

void TestCommandsExport::init() {
    h = std::make_unique<MainWindowHarness>();
    w = h->Start();
    driver = std::make_unique<ModalDriver>();
}

void TestCommandsExport::cleanup() {
    FileChooser::SetAnswerer(nullptr);
    driver.reset();
    h.reset();
}

void TestCommandsExport::Export(const QString& path) {
    // The answerer returns `path` only for a save chooser and an empty string for any other kind.
    // Passing an empty path therefore cancels the save.
    FileChooser::SetAnswerer([this, path](FileChooser::Kind kind, const QString& title, const QString& name) {
        chooserTitle = title;
        suggested = name;
        return kind == FileChooser::Kind::SaveFile ? path : QString();
    });
    // Export expects true even when the export later fails (unwritableFolder, for example). The
    // return value means the command ran, not that a file was written.
    QVERIFY(w->_miExport_Action());
}

qint64 TestCommandsExport::AddEntry(qint64 category, const QString& description, const QString& names,
                                    const QString& values, const QString& file, const QString& notes,
                                    const QString& cmd, const QString& code) {
    const bool inserted =
        h->app->DB->SQLExecute(QStringLiteral("INSERT INTO Passwords (Description, FieldName, FieldValue, FieldMask, "
                                              "File, Notes, Cmd, SecureCode, CategoryID) VALUES (?, ?, ?, '', ?, ?, ?, "
                                              "?, ?)"),
                               {description, names, values, file, notes, cmd, code, category});
    // qFail is used because QVERIFY's plain return cannot compile in a function that returns a
    // value. The test is marked failed and the function goes on.
    if (!inserted)
        QTest::qFail("the entry was not added", __FILE__, __LINE__);
    const qint64 id = h->app->DB->LastRowID();
    if (!h->app->DB->Commit())
        QTest::qFail("the entry was not committed", __FILE__, __LINE__);
    return id;
}

void TestCommandsExport::exampleLines() {
    const qint64 bank = h->AddCategory(QStringLiteral("Bank"));
    h->AddCategory(QStringLiteral("Shopping"));
    AddEntry(bank, QStringLiteral("Current account"), QStringLiteral("Username\nBranch"),
             QStringLiteral("alice\nNorth"), QString(), QStringLiteral("Opened in May"));
    const QString path = h->home.Path(QStringLiteral("export.txt"));
    Export(path);
    // Each record line starts with "[>]". In Fields only the first name/value pair carries the
    // tag, and later pairs start their own lines. The empty File is left out. Shopping has no
    // entries but still gets its Category line.
    QCOMPARE(QString::fromUtf8(ReadAll(path)), QStringLiteral("[>]Category: Bank\n"
                                                              "[>]Description: Current account\n"
                                                              "[>]Fields: Username: alice\n"
                                                              "Branch: North\n"
                                                              "[>]Notes: Opened in May\n"
                                                              "[>]Category: Shopping\n"));
    // The new file is readable and writable by its owner only (0600).
    QCOMPARE(FileMode(path), 0600u);
    QCOMPARE(driver->messages, QStringList{"Export was successful \"" + path + "\""});
    QCOMPARE(driver->messageKinds, QStringList{"NotifyWindow"});
    QCOMPARE(chooserTitle, QStringLiteral("Export all records"));
    const QString name = QFileInfo(suggested).fileName();
    // Only the start and end of the suggested name are fixed, so the part between them is not
    // compared.
    QVERIFY(name.startsWith(QStringLiteral("Brindlecove Passwords EXPORT ")));
    QVERIFY(name.endsWith(QStringLiteral(".txt")));
}

void TestCommandsExport::chooserStartsInDocumentsOrHome_data() {
    QTest::addColumn<bool>("documents");
    QTest::newRow("a Documents folder") << true;
    QTest::newRow("no Documents folder") << false;
}

// Where there is no Documents folder the chooser starts at home, not in
// whatever folder the program was started from.
void TestCommandsExport::chooserStartsInDocumentsOrHome() {
    QFETCH(bool, documents);
    const QString home = h->home.Path(QStringLiteral("user"));
    // Each data row gets its own home, with a config folder, and a Documents folder only when
    // wanted.
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.config")));
    if (documents)
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Documents")));
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")));
    // The guard puts both variables back when the function leaves, including an early return from
    // a failing QVERIFY. An XDG_CONFIG_HOME that was not set is unset again.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        if (hadConfig)
            qputenv("XDG_CONFIG_HOME", oldConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
    });
    // The empty path cancels the save, so only the suggested name is examined.
    Export(QString());
    QCOMPARE(QFileInfo(suggested).absolutePath(), documents ? home + QStringLiteral("/Documents") : home);
    QVERIFY(QFileInfo(suggested).fileName().startsWith(QStringLiteral("Brindlecove Passwords EXPORT ")));
    QVERIFY(driver->messages.isEmpty());
}

void TestCommandsExport::everyKindOfLine() {
    // Categories come in the database's order, not by name; twins keep their own entries.
    const qint64 zoo = h->AddCategory(QStringLiteral("Zoo"));
    const qint64 twin1 = h->AddCategory(QStringLiteral("Twin"));
    const qint64 twin2 = h->AddCategory(QStringLiteral("Twin"));
    AddEntry(zoo, QStringLiteral("No fields"), QString(), QString(), QStringLiteral("/bin/app"),
             QStringLiteral("line one\nline two"), QStringLiteral("\tTAB\t<User>"));
    // Names with no values at all produce no Fields line.
    AddEntry(twin1, QStringLiteral("Names without values"), QStringLiteral("User\nPin"), QString());
    // Three names but two values: the name without a value is written as "Extra: ".
    AddEntry(twin2, QStringLiteral("Short values"), QStringLiteral("User\nPin\nExtra"), QStringLiteral("bob\n12"));
    AddEntry(twin1, QStringLiteral("Masked"), QStringLiteral("Password"), QStringLiteral("s3cret"));
    // Category 4711 does not exist, and this entry appears nowhere in the expected lines.
    AddEntry(4711, QStringLiteral("Orphan"), QStringLiteral("User"), QStringLiteral("nobody"));
    // An entry in the trash table is not exported.
    QVERIFY(h->app->DB->SQLExecute(QStringLiteral("INSERT INTO Deleted (Description, CategoryID) VALUES (?, ?)"),
                                   {QStringLiteral("Trashed"), zoo}));
    QVERIFY(h->app->DB->Commit());
    const QString path = h->home.Path(QStringLiteral("export.txt"));
    Export(path);
    // Notes and Fields that run over several lines continue untagged. Each Twin keeps its own
    // entries under its own Category line.
    QCOMPARE(
        ReadLines(path),
        (QStringList{"[>]Category: Zoo", "[>]Description: No fields", "[>]File: /bin/app", "[>]Notes: line one",
                     "line two", "[>]Cmd: \tTAB\t<User>", "[>]Category: Twin", "[>]Description: Names without values",
                     "[>]Description: Masked", "[>]Fields: Password: s3cret", "[>]Category: Twin",
                     "[>]Description: Short values", "[>]Fields: User: bob", "Pin: 12", "Extra: "}));
}

void TestCommandsExport::emptyDatabaseGivesAnEmptyFile() {
    const QString path = h->home.Path(QStringLiteral("empty.txt"));
    Export(path);
    QVERIFY(QFileInfo::exists(path));
    // No categories gives a zero-byte file, still reported as a success.
    QCOMPARE(QFileInfo(path).size(), 0);
    QCOMPARE(driver->messages, QStringList{"Export was successful \"" + path + "\""});
}

// The earlier file's looser mode is not kept for a file of secrets.
void TestCommandsExport::aReplacedFileBecomesOwnerOnly() {
    h->AddCategory(QStringLiteral("Bank"));
    const QString path = h->home.Path(QStringLiteral("export.txt"));
    QVERIFY(WriteFile(path, "earlier export\n"));
    // The earlier file is 0644: readable by group and others.
    QVERIFY(QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    Export(path);
    // The old contents are fully replaced, not appended to.
    QCOMPARE(ReadLines(path), QStringList{"[>]Category: Bank"});
    QCOMPARE(FileMode(path), 0600u);
    QCOMPARE(driver->messages, QStringList{"Export was successful \"" + path + "\""});
}

void TestCommandsExport::secureCodedEntries_data() {
    // An empty string presses Cancel instead of entering a code.
    QTest::addColumn<QString>("typed");  // "" = Cancel
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("code given") << "1234"
                                << QStringList{"[>]Category: Bank", "[>]Description: Vault", "[>]Fields: Pin: 9999",
                                               "[>]SecureCode: 1234"};
    // Refusing the code still writes the entry's Category and Description, but no Fields or
    // SecureCode line.
    QTest::newRow("refused") << "" << QStringList{"[>]Category: Bank", "[>]Description: Vault"};
}

void TestCommandsExport::secureCodedEntries() {
    QFETCH(QString, typed);
    QFETCH(QStringList, lines);
    const qint64 bank = h->AddCategory(QStringLiteral("Bank"));
    AddEntry(bank, QStringLiteral("Vault"), QStringLiteral("Pin"), QStringLiteral("9999"), QString(), QString(),
             QString(), QStringLiteral("1234"));
    QStringList prompts;
    driver->QueueHandler([&prompts, typed](QWidget* modal) {
        auto* prompt = qobject_cast<SecureCodeWindow*>(modal);
        // Only the secure-code prompt is answered here. Other modal windows are left to the
        // driver.
        if (!prompt)
            return;
        // The prompt names the entry's description in quotes.
        prompts << prompt->stDescription->text();
        if (typed.isEmpty()) {
            ModalDriver::Click(prompt, QStringLiteral("btnCancel"));
        } else {
            prompt->edSecureCode->setText(typed);
            ModalDriver::Click(prompt, QStringLiteral("btnOK"));
        }
    });
    const QString path = h->home.Path(QStringLiteral("export.txt"));
    Export(path);
    QCOMPARE(prompts, QStringList{"\"Vault\""});
    QCOMPARE(ReadLines(path), lines);
    QCOMPARE(driver->messages.size(), 1);
    // Either way the export ends with one success message.
    QVERIFY(driver->messages.first().startsWith(QStringLiteral("Export was successful ")));
}

// The program quits while a secure code is asked for: no file of secrets
// is left behind, and no message claims anything.
void TestCommandsExport::aQuitAtAPromptLeavesNoFile() {
    const qint64 bank = h->AddCategory(QStringLiteral("Bank"));
    // An entry without a code comes before the Vault, so some output exists by the time the prompt
    // is reached.
    AddEntry(bank, QStringLiteral("Open"), QStringLiteral("Pin"), QStringLiteral("1111"));
    AddEntry(bank, QStringLiteral("Vault"), QStringLiteral("Pin"), QStringLiteral("9999"), QString(), QString(),
             QString(), QStringLiteral("1234"));
    bool asked = false;
    driver->QueueHandler([this, &asked](QWidget* modal) {
        if (!qobject_cast<SecureCodeWindow*>(modal))
            return;
        asked = true;
        // Quitting from inside the prompt ends the export midway.
        h->app->Quit();
    });
    const QString path = h->home.Path(QStringLiteral("export.txt"));
    Export(path);
    QVERIFY(asked);
    QVERIFY(driver->messages.isEmpty());
    // No file matching export.txt is left, hidden ones included, so neither the target nor a work
    // file beside it survives.
    QCOMPARE(
        QDir(h->home.Path(QString())).entryList(QStringList{QStringLiteral("export.txt*")}, QDir::Files | QDir::Hidden),
        QStringList());
}

void TestCommandsExport::cancelledOrAFolderWritesNothing_data() {
    QTest::addColumn<bool>("folder");
    QTest::newRow("cancelled") << false;
    QTest::newRow("a folder chosen") << true;
}

void TestCommandsExport::cancelledOrAFolderWritesNothing() {
    QFETCH(bool, folder);
    h->AddCategory(QStringLiteral("Bank"));
    // An empty target cancels the chooser. The home folder itself is a folder chosen as the file.
    const QString target = folder ? h->home.Path(QString()) : QString();
    const QStringList before = QDir(h->home.Path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    Export(target);
    // The home folder's entries are the same before and after.
    QCOMPARE(QDir(h->home.Path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(driver->messages.isEmpty());
}

void TestCommandsExport::unwritableFolder_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("read-only folder") << "readonly";
    QTest::newRow("folder that is gone") << "gone";
    // Three folders that cannot be written: made read-only, never created, and a system folder
    // given as an absolute path.
    QTest::newRow("system folder") << "/proc";
}

void TestCommandsExport::unwritableFolder() {
    QFETCH(QString, folder);
    h->AddCategory(QStringLiteral("Bank"));
    const QString dir = folder.startsWith(u'/') ? folder : h->home.Path(folder);
    // The read-only guard exists only for the "readonly" row and is undone when the function ends.
    std::optional<ReadOnlyFolder> readOnly;
    if (folder == QLatin1String("readonly")) {
        readOnly.emplace(dir);
        // Checks that writing into the folder is really refused before relying on it.
        QVERIFY(readOnly->Refuses());
    }
    const QString path = dir + QStringLiteral("/export.txt");
    Export(path);
    QCOMPARE(driver->messages, QStringList{"Unable to create export file."});
    QVERIFY(!QFileInfo::exists(path));
    if (readOnly)
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

QString TestCommandsExport::LinkRefusal(const QString& path) {
    return "Unable to create export file. \"" + path +
           "\" is a link to another file, which the export does not write. Choose another name.";
}

// Someone who can write to the chosen folder (a shared temporary folder, say)
// plants a link at the name: to a file of the user's, to a name in a folder
// of their own, or to a folder. The export writes nothing anywhere.
void TestCommandsExport::aLinkAtTheNameIsRefused_data() {
    QTest::addColumn<QString>("target");         // in the home
    QTest::addColumn<QByteArray>("targetText");  // empty: the target does not exist
    QTest::newRow("to a file") << "notes.txt" << QByteArray("my notes\n");
    QTest::newRow("into another folder") << "theirs/export.txt" << QByteArray();
    QTest::newRow("to a folder") << "theirs" << QByteArray();
}

// The link lives in "shared" and points into the home. For the "into another folder" row its
// target does not exist yet.
void TestCommandsExport::aLinkAtTheNameIsRefused() {
    QFETCH(QString, target);
    QFETCH(QByteArray, targetText);
    h->AddCategory(QStringLiteral("Bank"));
    QVERIFY(QDir(h->home.Path(QString())).mkpath(QStringLiteral("shared")));
    QVERIFY(QDir(h->home.Path(QString())).mkpath(QStringLiteral("theirs")));
    const QString targetPath = h->home.Path(target);
    if (!targetText.isEmpty())
        QVERIFY(WriteFile(targetPath, targetText));
    const QString path = h->home.Path(QStringLiteral("shared/export.txt"));
    QVERIFY(QFile::link(targetPath, path));

    Export(path);
    QCOMPARE(driver->messages, QStringList{LinkRefusal(path)});
    // The link itself still points where it did.
    QCOMPARE(QFileInfo(path).symLinkTarget(), targetPath);
    // An existing target keeps its bytes, and a missing one is not created. A folder target is
    // checked below by listing it.
    if (!targetText.isEmpty())
        QCOMPARE(ReadAll(targetPath), targetText);
    else if (!QFileInfo(targetPath).isDir())
        QVERIFY(!QFileInfo::exists(targetPath));
    const auto everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    // "shared" holds only the link, so no work file was left beside it either.
    QCOMPARE(QDir(h->home.Path(QStringLiteral("shared"))).entryList(everything), QStringList{"export.txt"});
    // Nothing was written into "theirs", neither as the link's target nor inside it when the link
    // points at it.
    QCOMPARE(QDir(h->home.Path(QStringLiteral("theirs"))).entryList(everything), QStringList());
}

// The link appears while the export waits at a secure-code prompt, after the
// name was looked at: the export still does not write through it, nor
// replace it.
void TestCommandsExport::aLinkPlantedDuringTheExportIsLeftAlone() {
    const qint64 bank = h->AddCategory(QStringLiteral("Bank"));
    AddEntry(bank, QStringLiteral("Vault"), QStringLiteral("Pin"), QStringLiteral("9999"), QString(), QString(),
             QString(), QStringLiteral("1234"));
    const QString notes = h->home.Path(QStringLiteral("notes.txt"));
    QVERIFY(WriteFile(notes, "my notes\n"));
    const QString path = h->home.Path(QStringLiteral("export.txt"));
    bool planted = false;
    driver->QueueHandler([&](QWidget* modal) {
        auto* prompt = qobject_cast<SecureCodeWindow*>(modal);
        if (!prompt)
            return;
        // The link is made while the prompt is open, after the export looked at the name and
        // before it writes.
        planted = QFile::link(notes, path);
        prompt->edSecureCode->setText(QStringLiteral("1234"));
        ModalDriver::Click(prompt, QStringLiteral("btnOK"));
    });
    Export(path);
    QVERIFY(planted);
    QCOMPARE(driver->messages, QStringList{LinkRefusal(path)});
    QCOMPARE(QFileInfo(path).symLinkTarget(), notes);
    QCOMPARE(ReadAll(notes), QByteArray("my notes\n"));
    // Only the planted link carries the name: no work file or copy was left beside it.
    QCOMPARE(QDir(h->home.Path(QString()))
                 .entryList(QStringList{QStringLiteral("export.txt*")}, QDir::AllEntries | QDir::Hidden | QDir::System),
             QStringList{"export.txt"});
}

// A write that fails half-way (here: the file-size limit) must not replace
// the file that was there, nor claim success.
void TestCommandsExport::aFullDiskLeavesTheOldFileAlone() {
    const qint64 bank = h->AddCategory(QStringLiteral("Bank"));
    const QString big(5000, QLatin1Char('x'));
    // Five values of 5000 characters each come to more than 25000 bytes, well over the 8192-byte
    // limit set below.
    for (int i = 0; i < 5; ++i)
        AddEntry(bank, QStringLiteral("Entry"), QStringLiteral("Data"), big);
    const QString path = h->home.Path(QStringLiteral("export.txt"));
    QVERIFY(WriteFile(path, "earlier export\n"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    {
        // The limit lasts only for this block, so the checks after it can read files normally.
        const FileSizeLimit full(8192);
        Export(path);
    }

    QCOMPARE(driver->messages, QStringList{"Unable to create export file."});
    // The old contents and the single matching name below show that the failed write neither
    // replaced the file nor left a work file.
    QCOMPARE(ReadAll(path), QByteArray("earlier export\n"));
    QCOMPARE(
        QDir(h->home.Path(QString())).entryList(QStringList{QStringLiteral("export.txt*")}, QDir::Files | QDir::Hidden),
        QStringList{"export.txt"});
}

void TestCommandsExport::anUnreadableDatabaseLeavesTheOldFileAlone() {
    h->AddCategory(QStringLiteral("Bank"));
    // With Passwords gone the categories can still be read, but their entries cannot.
    QVERIFY(h->app->DB->SQLExecute(QStringLiteral("DROP TABLE Passwords")));
    QVERIFY(h->app->DB->Commit());
    const QString path = h->home.Path(QStringLiteral("export.txt"));
    QVERIFY(WriteFile(path, "earlier export\n"));
    Export(path);
    // The read failure is reported like a write failure, and the earlier file is kept unchanged.
    QCOMPARE(driver->messages, QStringList{"Unable to create export file."});
    QCOMPARE(ReadAll(path), QByteArray("earlier export\n"));
}

// Killed as the export's work file has taken its name, the passwords are in
// the clear in the chosen folder, which the start does not look through: the
// record beside the preferences names the file, and the next start wipes it.
void TestCommandsExport::aKilledExportIsRemovedByTheNextStart() {
    h->AddEntry(h->AddCategory(QStringLiteral("Bank")), QStringLiteral("Current account"));
    const QString folder = h->home.Path(QStringLiteral("exports"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/export.txt");
    // The child has this thread alone: threads kept asleep for the lists,
    // or those the painting of a shown window hands work to, would be
    // waited for there in vain.
    QVERIFY(WorkerThreads::EndKeptThreads());
    // The export runs in a child process, and status is the child's exit status as given to the
    // parent.
    const int status = InChild([&] {
        w->hide();
        // The hook kills the child at a step for the chosen path, so the child never reaches
        // _exit(0).
        PrivateSaveFile::SetStepHook([&path](PrivateSaveFile::Step, const QString& target) {
            if (target == path)
                ::kill(::getpid(), SIGKILL);
        });
        Export(path);
        _exit(0);
    });
    // The child ended through the signal, not through a normal exit.
    QVERIFY(WIFSIGNALED(status));
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left.size(), 1);
    // The one file left carries the work-file name for export.txt and holds the entry in the
    // clear.
    QVERIFY2(LockedWorkFile::IsWorkNameOf(left[0], QStringLiteral("export.txt")), qPrintable(left[0]));
    QVERIFY(ReadAll(folder + u'/' + left[0]).contains("Current account"));

    // The next start finds the recorded work file and removes it without showing any message.
    h->Restart();
    QCOMPARE(driver->messages, QStringList());
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    // The record beside the preferences is removed too once its file is gone.
    QVERIFY(!QFileInfo::exists(SupPrefs::WorkFileRecordName()));
}

void TestCommandsExport::reachedFromTheFileMenu() {
    const QString path = h->home.Path(QStringLiteral("menu.txt"));
    // This answerer returns the path for any kind of chooser.
    FileChooser::SetAnswerer([path](FileChooser::Kind, const QString&, const QString&) { return path; });
    // The File menu's miExport item reaches the same export that Export calls directly.
    MenuBar1::Instance()->FindItem(QStringLiteral("miExport"))->trigger();
    QVERIFY(QFileInfo::exists(path));
}

QTEST_MAIN(TestCommandsExport)
#include "tst_commands_export.moc"
