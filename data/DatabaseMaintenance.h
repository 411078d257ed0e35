#pragma once

#include <QMap>
#include <QString>

#include <functional>
#include <optional>

class Database;
class LockedWorkFile;

// Moving, backing up and compacting the open database file. Every copy is
// written beside its destination under a work name of its own (noted in a
// record beside the preferences, so that the next start removes it after a
// kill, and locked from before it has its work name until it has the
// destination's, so that a second copy's start leaves it alone), checked to
// open with the database's key and to hold the same rows, and only then
// given its name, so a failure or a kill at any moment leaves a complete
// file under each name. A move notes its two names in a journal
// (MoveJournal) first, so that the next start leaves just one of them.
class DatabaseMaintenance {
public:
    // Points at which a move or backup has just finished a step; tests stop
    // the process there to prove that every step leaves the data whole.
    // Noted: the move's journal names the second copy about to take the
    // target's name (before the link, or before the copy's rename).
    enum class Step { Closed, Noted, CopyWritten, Placed, Stored, OldRemoved };
    static void SetStepHook(std::function<void(Step)> hook);

    enum class MoveResult {
        Moved,         // the file is in the new folder and connected there
        Failed,        // nothing moved; connected again at the old place
        Disconnected,  // the database cannot be connected anywhere (error state set)
    };

    explicit DatabaseMaintenance(Database& db) : db_(db) {}

    // Two paths name the same folder (symbolic links, "..", trailing separators).
    static bool SameFolder(const QString& a, const QString& b);

    // VACUUM; false with the database's error state set.
    [[nodiscard]] bool Vacuum();

    // A copy of the database file, encrypted exactly as it is, at `target`,
    // replacing what is there only once the copy is known to be good. On
    // failure nothing at `target` changed and *errorCode holds the system's
    // error number (or the engine's code when the copy did not check out).
    [[nodiscard]] bool Backup(const QString& target, int* errorCode, QString* problem);

    // Moves the database file to `target` and connects it there with its
    // key. `placed` runs once the file is complete in its new place and
    // before the old one is removed, so the new place can be remembered
    // before the old file goes; when it returns false (the new place could
    // not be remembered) the move is undone: the copy goes, the old file
    // stays where it was and is connected again.
    [[nodiscard]] MoveResult Move(const QString& target, const std::function<bool()>& placed, QString* problem);

private:
    // Table name -> rows, plus the check that the file reads as a whole.
    [[nodiscard]] static std::optional<QMap<QString, qint64>> Fingerprint(Database& db, QString* problem);
    // Copies `source` into the empty work file and checks the copy; the
    // work file's name goes on failure.
    [[nodiscard]] bool CopyChecked(const QString& source, const LockedWorkFile& work,
                                   const QMap<QString, qint64>& expected, int* errorCode, QString* problem);
    // Runs on the checked copy (its work name) just before it is renamed
    // over the target; false stops the copy, which is then removed.
    using BeforePlacing = std::function<bool(const QString& work)>;
    // A checked copy of `source` renamed over `target`.
    [[nodiscard]] bool CopyInPlace(const QString& source, const QString& target, const QMap<QString, qint64>& expected,
                                   const BeforePlacing& beforePlacing, int* errorCode, QString* problem);
    [[nodiscard]] bool Reconnect(const QString& file);

    Database& db_;
};
