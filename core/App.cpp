#include "core/App.h"

#include "controls/HiddenTextAccessibility.h"
#include "core/Globals.h"
#include "core/MainWindowHooks.h"
#include "core/MenuBar1.h"
#include "core/OldDatabasePrompt.h"
#include "core/SecurityPrompts.h"
#include "core/SupMisc.h"
#include "data/EntryListing.h"
#include "data/MoveJournal.h"
#include "data/Schema.h"
#include "data/SupPrefs.h"
#include "database/WorkFileRecord.h"
#include "lists/SortMemory.h"
#include "platform/Desktop.h"
#include "platform/InstanceChannel.h"
#include "platform/OwnerOnlyFile.h"
#include "platform/SecretText.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <utility>

namespace {
App* theApp = nullptr;

const char* const kUnlockLine = "Enter master password to unlock the database:";
const char* const kNewDatabaseLine = "Enter a master password for the new database, do not forget it!";

enum class Pass { Accepted, Again, Stop };

// How often a start that waits for the running copy looks at its lock again.
constexpr unsigned long kClaimPollMs = 200;

// A database others may read (copied in with the usual 0644) is made the
// user's alone once the program has opened it as its own: another user could
// read it, and by holding the engine's shared lock make every save fail.
void KeepDatabaseToOwner(const QString& file) {
    QString problem;
    const QString name = QDir::toNativeSeparators(file);
    switch (OwnerOnlyFile::Make(file, &problem)) {
    case OwnerOnlyFile::Result::Unchanged:
        return;
    case OwnerOnlyFile::Result::Changed:
        Globals::InfoBox(QStringLiteral("Other users of this computer could read the database %1. It can now be "
                                        "read and written by you alone.")
                             .arg(name));
        return;
    case OwnerOnlyFile::Result::Refused:
        Globals::ErrorBox(QStringLiteral("Other users of this computer can read the database %1, and it could not "
                                         "be made yours alone (%2). Change its permissions so that only you may "
                                         "read it.")
                              .arg(name, problem));
        return;
    }
}

}  // namespace

App::App() {
    theApp = this;
    HiddenTextAccessibility::Install();  // before any window: no typed secret reaches a screen reader
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            Event_Activate();
    });
    MenuBar1::Instance()->SetQuitHandler([this] { Quit(); });
}

App::~App() {
    if (DB)
        DB->Close();
    if (theApp == this)
        theApp = nullptr;
}

App* App::Instance() { return theApp; }

Database* App::ConnectedDatabase() {
    return theApp && theApp->DB && theApp->DB->IsConnected() ? theApp->DB.get() : nullptr;
}

QString App::DatabaseFileName() { return QStringLiteral("Brindlecove Passwords.db"); }

// Every start adds, in one write, whatever key a first start killed half-way
// (or an older version) did not write; keys already there keep their values.
void App::WriteMissingPreferences() {
    MainWindowHooks* window = MainWindowHooks::Instance();
    const int width = window ? window->Widget()->width() : 0;
    const QList<std::pair<QString, QString>> firstRun = {
        {QStringLiteral("Location"), LocationFolder()},
        {QStringLiteral("PrintWhat"), QStringLiteral("0")},
        {QStringLiteral("Whole"), QStringLiteral("False")},
        {QStringLiteral("Case"), QStringLiteral("False")},
        {QStringLiteral("Letters"), QStringLiteral("True")},
        {QStringLiteral("RevealSecureCode"), QStringLiteral("True")},
        {QStringLiteral("ConfirmDelete"), QStringLiteral("True")},
        {QStringLiteral("ClearAfterQuit"), QStringLiteral("False")},
        {QStringLiteral("Master"), QStringLiteral("True")},
        {QStringLiteral("DoubleClickEdit"), QStringLiteral("True")},
        {QStringLiteral("CloseAutoComplete"), QStringLiteral("True")},
        {QStringLiteral("CopyPass"), QStringLiteral("True")},
        {QStringLiteral("CatWidth"), QString::number(width / 3.0)},
        {QStringLiteral("PermDelete"), QStringLiteral("False")},
        {QStringLiteral("AutoColour"), QStringLiteral("#FFFFFF")},
    };
    // A preferences file that cannot be written leaves the defaults unsaved;
    // the program runs on them all the same.
    static_cast<void>(SupPrefs::PutMissingPrefs(firstRun));
}

App::Claim App::ClaimDatabase(const std::function<bool()>& askRunningCopy, int waitMs) {
    const QString file = LocationFolder() + DatabaseFileName();
    if (ReportDanglingLink(file))
        return Claim::Refused;
    // A copy started with the same preferences folder listens on the same
    // socket, so the lock is marked with its name: a copy holding the
    // database under another name cannot be asked to show itself.
    const QString channel = InstanceChannel::NameFor(SupPrefs::PrefsFolder());
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        switch (lock_.Take(file, channel)) {
        case DatabaseLock::Result::Taken:
            return Claim::Claimed;
        case DatabaseLock::Result::Failed:
            TellUnguarded(file);
            return Claim::Unguarded;
        case DatabaseLock::Result::Busy:
            break;
        }
        if (!lock_.BusyWithHolder()) {
            RefuseStart(QStringLiteral("Brindlecove Passwords is already running with the database %1, started "
                                       "with other preferences, so this copy cannot bring its window to the "
                                       "front. This copy quits without opening the database.")
                            .arg(QDir::toNativeSeparators(file)));
            return Claim::Refused;
        }
        if (askRunningCopy && askRunningCopy())
            return Claim::Answered;
        if (deadline.hasExpired())
            break;
        // No answer may come at once (no socket at all): look again later.
        QThread::msleep(kClaimPollMs);
    }
    RefuseStart(QStringLiteral("Brindlecove Passwords is already running with the database %1, and it does "
                               "not answer. This copy quits without opening the database.")
                    .arg(QDir::toNativeSeparators(file)));
    return Claim::Refused;
}

void App::RefuseStart(const QString& text) {
    // Also for whoever started it from a terminal or a script.
    qWarning().noquote() << text;
    Globals::ErrorBox(text);
}

// Once a run: the claim at the start is made again when the database is opened.
void App::TellUnguarded(const QString& file) {
    if (std::exchange(toldUnguarded_, true))
        return;
    const QString text = QStringLiteral(
                             "Brindlecove Passwords cannot lock the database %1, so it cannot make sure "
                             "that only one copy of the program uses it. Do not start a second copy "
                             "with this database while this one runs.")
                             .arg(QDir::toNativeSeparators(file)) +
                         Globals::EndOfLine + lock_.Problem();
    qWarning().noquote() << text;
    Globals::InfoBox(text);
}

bool App::ReportDanglingLink(const QString& file) {
    const QFileInfo info(file);
    if (!info.isSymLink())
        return false;
    const QByteArray native = QFile::encodeName(file);
    struct stat target {};
    const bool found = ::stat(native.constData(), &target) == 0;
    // A file behind a folder the user may not search, or one the user may
    // not read, is there all the same: saying "missing" would send the user
    // looking for a file that is not lost.
    const bool refused =
        found ? ::faccessat(AT_FDCWD, native.constData(), R_OK, AT_EACCESS) != 0 && errno == EACCES : errno == EACCES;
    if (found && !refused)
        return false;
    const QString what = refused ? QStringLiteral("which you may not read (permission denied)")
                                 : QStringLiteral("which is missing or leads round in a loop");
    Globals::ErrorBox(QStringLiteral("The database %1 is a symbolic link to %2, %3. The link was left as it is and no "
                                     "database was opened or created.")
                          .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(info.symLinkTarget()), what));
    return true;
}

void App::Event_Open() {
    WriteMissingPreferences();
    cidx = SupMisc::Val(SupPrefs::GetPref(QStringLiteral("CIdx")));
    pidx = SupMisc::Val(SupPrefs::GetPref(QStringLiteral("PIdx")));
    WasClosed = false;
    // Already claimed by main() before the socket was taken; tests start here.
    const Claim claim = ClaimDatabase();
    if (claim != Claim::Claimed && claim != Claim::Unguarded) {
        Quit();
        return;
    }
    DB = std::make_unique<Database>();
    DB->SetDatabaseFile(LocationFolder() + DatabaseFileName());
    // The lock follows whatever file is opened at the name from now on.
    DB->SetOpeningHook([this](const QString& path, QString* problem) {
        if (lock_.Follow(path) != DatabaseLock::Result::Busy)
            return true;
        *problem = QStringLiteral("Another running copy of Brindlecove Passwords has the database %1 open.")
                       .arg(QDir::toNativeSeparators(path));
        return false;
    });
    RemoveStaleWorkFiles();
    LogIn(true);
}

void App::RemoveStaleWorkFiles() {
    // Whatever a killed run left beside the database, or wherever it moved
    // or backed the database up to, goes before the database is opened: a
    // removal's export holds every secret in the clear. So does the second
    // name or copy of the database a killed move left: kept, it would keep
    // the secrets as they are now after a new master password.
    QString problem;
    const bool settled = MoveJournal::Settle(SupPrefs::MoveJournalName(), LocationFolder(), &problem);
    const bool besideRemoved = Database::RemoveWorkFiles(DB->DatabaseFile(), &problem);
    const bool awayRemoved = WorkFileRecord::RemoveLeftovers(SupPrefs::WorkFileRecordName(), &problem);
    // And the work files the preferences, the move's note and the record
    // are written through, which a kill leaves beside them.
    const bool prefsRemoved = SupPrefs::RemoveStaleWorkFiles(&problem);
    if (!settled || !besideRemoved || !awayRemoved || !prefsRemoved)
        Globals::ErrorBox(QStringLiteral("A work file left by an earlier run could not be removed. It may hold a "
                                         "copy of your passwords; remove it yourself:") +
                          Globals::EndOfLine + problem);
}

void App::Event_Close() {
    if (DB)
        DB->Close();
    // The lists' kept sorts hold entry titles and category names.
    SortMemory::ForgetAll();
    lock_.Release();
    if (SupPrefs::PrefIsTrue(QStringLiteral("ClearAfterQuit")))
        Desktop::ClearClipboard();
}

void App::Event_Activate() {
    if (MainWindowHooks* window = MainWindowHooks::Live())
        window->DoTitle();
}

bool App::Event_HandleAppleEvent(const QString& eventClass, const QString& eventID) {
    if (LoggingIn || AutoComplete)
        return false;
    if (eventClass.compare(QLatin1String("aevt"), Qt::CaseInsensitive) != 0 ||
        eventID.compare(QLatin1String("rapp"), Qt::CaseInsensitive) != 0)
        return false;
    MainWindowHooks* hooks = MainWindowHooks::Instance();
    if (!hooks)
        return false;
    QWidget* window = hooks->Widget();
    if (WasClosed && SupPrefs::PrefIsTrue(QStringLiteral("Master")) && DB && !DB->EncryptionKey().isEmpty()) {
        window->setVisible(false);
        LogIn(false);
        if (quitting_)
            return true;
    }
    // Show brings the window back whatever its state. Raising and activating
    // leave a minimised window minimised (Qt asks to activate a window only
    // once it is mapped again), so it is un-minimised first; maximised, it
    // stays so.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

QString App::LocationFolder() {
    const QString location = SupPrefs::GetPref(QStringLiteral("Location"));
    if (!location.isEmpty()) {
        const QFileInfo info(location);
        if (info.exists() && info.isDir()) {
            QString path = info.absoluteFilePath();
            return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        }
    }
    const QString folder = SupPrefs::PrefsFolder();
    if (!folder.isEmpty())
        return folder;
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return documents.endsWith(QLatin1Char('/')) ? documents : documents + QLatin1Char('/');
}

// The new database is made whole beside its place and renamed into it, so a
// start killed half-way leaves no file or a complete one, never one without
// its tables.
void App::CreateDatabaseFile() {
    if (ReportDanglingLink(DB->DatabaseFile())) {
        Quit();
        return;
    }
    Database::MakeStep failed = Database::MakeStep::Create;
    const auto fill = [](Database& fresh) {
        if (!Schema(fresh).Create())
            return false;
        // A file where the list index cannot be added lists the same entries, only slower.
        static_cast<void>(EntryListing(fresh).AddListIndex());
        return true;
    };
    if (DB->MakeDatabaseFile(fill, &failed))
        return;
    switch (failed) {
    case Database::MakeStep::Create:
        Globals::ErrorBox(QStringLiteral("There was an error when creating the database."));
        break;
    case Database::MakeStep::Fill:
    case Database::MakeStep::Place:
        DisplayDatabaseError(false);
        break;
    case Database::MakeStep::Connect:
        Globals::ErrorMsg(QStringLiteral("Unable to open database."));
        break;
    }
    Quit();
}

bool App::CreateDeletedTable() { return Schema(*DB).CreateDeletedTable(); }

QString App::DatabaseErrorText() const {
    if (DB->ErrorCode() == Database::WrongKeyError)
        return QStringLiteral("You entered an incorrect password.");
    return DatabaseErrorDetails();
}

QString App::DatabaseErrorDetails() const {
    return QStringLiteral("Database error: ") + QString::number(DB->ErrorCode()) + Globals::EndOfLine +
           DB->ErrorMessage();
}

void App::DisplayDatabaseError(bool rollback) {
    Globals::ErrorBox(DatabaseErrorText());
    if (rollback)
        static_cast<void>(RollbackOrQuit());
}

bool App::RollbackOrQuit() {
    if (DB->Rollback())
        return true;
    // Half a change that cannot be undone must not have more written on top of it.
    Globals::ErrorBox(DatabaseErrorText());
    Quit();
    return false;
}

// Nothing is written to the file before it is known to be this program's.
void App::UpdateDatabase() {
    Schema schema(*DB);
    const std::optional<Schema::Kind> kind = schema.Inspect();
    if (!kind) {
        DisplayDatabaseError(false);
        Quit();
        return;
    }
    switch (*kind) {
    case Schema::Kind::Empty:
        // A file without a single table (a zero-byte file, say) holds nothing to keep.
        CreateDatabaseFile();
        return;
    case Schema::Kind::OlderLayout:
        // Converted once, after which the program quits and the next start opens the new file.
        OldDatabasePrompt::Show();
        Quit();
        return;
    case Schema::Kind::Foreign:
        Globals::ErrorBox(SupMisc::QStr(QDir::toNativeSeparators(DB->DatabaseFile())) +
                          QStringLiteral(" is not a Brindlecove Passwords database. It was left unchanged."));
        Quit();
        return;
    case Schema::Kind::Current:
        break;
    }
    if (!schema.AddCategoryIndex()) {
        DisplayDatabaseError(false);
        Quit();
        return;
    }
    // A file where the list index cannot be added lists the same entries, only slower.
    static_cast<void>(EntryListing(*DB).AddListIndex());
}

void App::LogIn(bool startup) {
    if (startup) {
        if (!QFileInfo::exists(DB->DatabaseFile())) {
            CreateDatabaseFile();
        } else if (DB->Connect()) {
            UpdateDatabase();
        } else if (DB->ErrorCode() == 26) {
            ShowLogIn(true);
            return;
        } else {
            DisplayDatabaseError(false);
            Quit();
            return;
        }
        if (quitting_)
            return;
        KeepDatabaseToOwner(DB->DatabaseFile());
    } else if (!DB->EncryptionKey().isEmpty()) {
        ShowLogIn(false);
        return;
    }
    ShowAndFillMainWindow();
}

// Asks for the master password until it opens the database (start-up) or
// matches the key in force (reopen). The main window stays hidden meanwhile.
void App::ShowLogIn(bool startup) {
    LoggingIn = true;
    if (MainWindowHooks* window = MainWindowHooks::Instance())
        window->Widget()->setVisible(false);
    Lock();

    const auto onePass = [this, startup]() -> Pass {
        const bool fileExists = QFileInfo::exists(DB->DatabaseFile());
        SecurityPrompts* prompts = SecurityPrompts::Instance();
        if (!prompts) {
            // Nobody can answer: stopping beats asking forever.
            Quit();
            return Pass::Stop;
        }
        prompts->AskMasterPassword(QString::fromLatin1(startup && !fileExists ? kNewDatabaseLine : kUnlockLine));
        if (IsQuitting())
            return Pass::Stop;
        if (MasterPassword.IsEmpty()) {
            Quit();
            return Pass::Stop;
        }

        if (!startup) {
            // The key in force is the reference; only the exact text matches.
            if (DB->EncryptionKey() == MasterPassword.View()) {
                MasterPassword.Clear();
                if (DB->IsConnected() || DB->Connect())
                    return Pass::Accepted;
                // The file went away or changed while the program was locked:
                // the engine's reason, even where it would say "wrong key".
                Globals::ErrorBox(DatabaseErrorDetails());
                Quit();
                return Pass::Stop;
            }
            MasterPassword.Clear();
            Globals::ErrorBox(QStringLiteral("You entered an invalid password, try again."));
            return IsQuitting() ? Pass::Stop : Pass::Again;
        }

        DB->SetEncryptionKey(MasterPassword.View());
        if (!QFileInfo::exists(DB->DatabaseFile())) {
            // The file went away while the prompt was open: a new database
            // is made, encrypted with what was typed.
            CreateDatabaseFile();
            return IsQuitting() ? Pass::Stop : Pass::Accepted;
        }
        if (DB->Connect()) {
            UpdateDatabase();
            return IsQuitting() ? Pass::Stop : Pass::Accepted;
        }
        MasterPassword.Clear();
        const bool wrongKey = DB->ErrorCode() == Database::WrongKeyError;
        DisplayDatabaseError(false);
        DB->SetEncryptionKey({});  // the wrong guess's buffer is overwritten as it goes
        if (IsQuitting())
            return Pass::Stop;
        if (!wrongKey) {
            Quit();
            return Pass::Stop;
        }
        return Pass::Again;
    };

    for (;;) {
        const Pass pass = onePass();
        if (pass == Pass::Stop)
            return;
        if (pass == Pass::Accepted)
            break;
        QCoreApplication::processEvents();
        if (IsQuitting())
            return;
    }

    // The key now lives in the database alone.
    MasterPassword.Clear();
    LoggingIn = false;
    if (startup)
        KeepDatabaseToOwner(DB->DatabaseFile());
    ShowAndFillMainWindow();
}

void App::Lock() {
    if (MainWindowHooks* window = MainWindowHooks::Live())
        window->EmptyLists();
    if (DB && DB->IsConnected())
        DB->Close();
    // The texts the program last worked on may lie below this frame, in
    // stack memory the listing or a search used.
    SecretText::WipeStackBelow();
}

void App::ShowAndFillMainWindow() {
    // A main window made just now filled its lists as it opened.
    const bool filled = MainWindowHooks::Live() == nullptr;
    MainWindowHooks* window = MainWindowHooks::Instance();
    if (!window)
        return;
    window->SetWindowPos();
    window->Widget()->setVisible(true);
    if (!filled)
        window->UpdateLists(cidx, pidx);
    WasClosed = false;
}

void App::ShowEditMenu() { ShowEditMenu(QCursor::pos()); }

void App::ShowEditMenu(const QPoint& at) {
    if (QMenu* menu = EditMenu())
        menu->popup(at);
}

void App::Quit() {
    if (quitting_)
        return;
    quitting_ = true;
    if (MainWindowHooks* window = MainWindowHooks::Live()) {
        window->Event_CancelClose(true);
        window->Event_Close();
    }
    Event_Close();
    // End every modal loop still running; their callers check IsQuitting().
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->done(QDialog::Rejected);
    }
    if (exitOnQuit_)
        QCoreApplication::exit(0);
}
