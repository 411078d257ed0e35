#pragma once

#include <QString>
#include <QStringList>

class LockedWorkFile;

// The work files a run makes away from the database (move and backup
// copies, an export's text, in a folder the user chose), noted in a small
// file of their own before each takes its name, so that the next start
// removes those a killed run left, wherever they are. Each has a name no
// other file has: the target's name and a random part
// (LockedWorkFile::WorkNameFor), taken only where nothing is.
class WorkFileRecord {
public:
    explicit WorkFileRecord(const QString& recordFile) : recordFile_(recordFile) {}

    // Makes `file` a new work file beside `target` (LockedWorkFile::Create),
    // its name noted in the record before it has it. False, with *problem
    // set and errno kept, when it cannot be made or the record cannot be
    // written (a work file that no record names could outlive a kill).
    [[nodiscard]] bool NewWorkFile(const QString& target, LockedWorkFile* file, QString* problem);
    // Notes a work name chosen elsewhere; false when the record cannot be written.
    [[nodiscard]] bool Note(const QString& workFile);
    // The work file is gone or renamed into place.
    void Forget(const QString& workFile);

    // Removes every work file the record names, as the cleanup beside the
    // database does (only a regular file with no other name that no running
    // copy holds is touched), and then the record. False, with *problem
    // set, when one of them stays behind.
    [[nodiscard]] static bool RemoveLeftovers(const QString& recordFile, QString* problem);
    // Removes, in the same way, the work files a killed run left beside each
    // of `files` (files written whole at names the program knows: the
    // preferences, the move's note, this record), and beside the file a link
    // at one of those names leads to (Database::RemoveWorkFilesBeside: only
    // names of the work-name form). False, with *problem set, when one stays
    // behind.
    [[nodiscard]] static bool RemoveBeside(const QStringList& files, QString* problem);

private:
    QStringList Read() const;
    bool Write(const QStringList& files) const;

    QString recordFile_;
};
