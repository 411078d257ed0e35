#pragma once

#include "database/Database.h"
#include "database/DatabaseLock.h"
#include "platform/SecretText.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

// The application object: one per run, reached through App::Instance(). It
// owns the open database and the flags through which windows hand work to
// each other.
class App : public QObject {
    Q_OBJECT

public:
    App();
    ~App() override;
    static App* Instance();
    // The open database when one is connected, else nullptr.
    static Database* ConnectedDatabase();

    std::unique_ptr<Database> DB;  // the open password database
    bool WasSaved = false;         // result of the last edit dialog
    bool InputNew = true;          // the edit dialog creates a new record
    qint64 InputRecNo = -1;        // ID of the record an edit dialog changes (unless InputNew)
    qint32 cidx = 0;               // category row to select when the lists fill
    qint32 pidx = -1;              // entry row to select when the lists fill
    SecretText MasterPassword;     // answer of the master-password prompt
    bool WasClosed = false;        // the main window was closed, i.e. hidden
    bool LoggingIn = false;        // a master-password prompt loop runs
    bool AutoComplete = false;     // the auto-complete window is open
    bool FirstTime = true;

    // Start-up, before the open event: takes the lock that keeps every other
    // running copy off the database the preferences name. While another copy
    // holds it, `askRunningCopy` asks that copy to show itself (true: it
    // answered) until `waitMs` has passed; then the user is told that the
    // program is already running. A link at the database's name that leads
    // nowhere is reported too. Only with Claimed may the start go on (and
    // take over a socket left by a dead copy). A copy holding the
    // database that this one cannot ask (another preferences folder, so
    // another socket) is said at once. Where no lock can be taken at all,
    // the user is told, once a run, and the start goes on Unguarded, which
    // takes over no socket.
    enum class Claim { Claimed, Unguarded, Answered, Refused };
    Claim ClaimDatabase(const std::function<bool()>& askRunningCopy = {}, int waitMs = 0);
    // After a move: the lock on the database's new folder; the lock on the
    // file has followed the file.
    void KeepDatabaseLock(DatabaseLock lock) { lock_.TakeNameFrom(std::move(lock)); }

    // Events
    void Event_Open();
    void Event_Close();
    void Event_Activate();
    // A reopen request is class "aevt", ID "rapp"; true when handled.
    bool Event_HandleAppleEvent(const QString& eventClass, const QString& eventID);

    // Database file and schema
    QString LocationFolder();
    void CreateDatabaseFile();  // quits on failure
    // The trash table when it is missing; false (error state set) when it cannot be made.
    [[nodiscard]] bool CreateDeletedTable();
    // Shows the database's error; with rollback, rolls back afterwards and
    // quits when even that fails.
    void DisplayDatabaseError(bool rollback);
    // Undoes a failed step. When even that fails, says so and quits (closing
    // the database undoes it), since whatever was written next would commit
    // the half step with it; false then, and the caller stops.
    [[nodiscard]] bool RollbackOrQuit();
    // The database's last error for a message: "Database error: ", the code,
    // a line end and the engine's message.
    QString DatabaseErrorDetails() const;
    void UpdateDatabase();
    static QString DatabaseFileName();  // "Brindlecove Passwords.db"

    void LogIn(bool startup);
    // Positions, shows and refills the main window; ends every successful log-in.
    void ShowAndFillMainWindow();
    void ShowLogIn(bool startup);
    // Locks the program, from a hide that will need the master password and
    // at its prompt: no window lists a category or an entry, and the
    // connection closes with its readers, so that nothing of the database's
    // contents stays in memory (the engine overwrites the blocks it frees,
    // its page cache among them). The key stays in its buffer; the right
    // password connects again.
    void Lock();
    void ShowEditMenu();
    void ShowEditMenu(const QPoint& at);  // at a point of the screen

    // The one way out: saves the main window, closes the database, empties
    // the clipboard when asked, ends every modal loop and the event loop.
    void Quit();
    bool IsQuitting() const { return quitting_; }
    // Tests keep the process alive: the quit is only recorded.
    void SetExitOnQuit(bool exit) { exitOnQuit_ = exit; }

private:
    void WriteMissingPreferences();
    void RemoveStaleWorkFiles();
    // A link at the database's name that leads nowhere, or to a file the
    // user may not read: said, and true.
    bool ReportDanglingLink(const QString& file);
    // The database is held by another copy: said, also on the error output.
    void RefuseStart(const QString& text);
    void TellUnguarded(const QString& file);
    QString DatabaseErrorText() const;

    DatabaseLock lock_;
    bool toldUnguarded_ = false;
    bool quitting_ = false;
    bool exitOnQuit_ = true;
};
