#pragma once

#include <QString>
#include <QStringList>

// The work files a run makes away from the database (move and backup copies
// in a folder the user chose), noted in a small file of their own before
// each is made, so that the next start removes those a killed run left,
// wherever they are. Each has a name no other file has: the target's name
// and a random part, taken only where nothing is.
class WorkFileRecord {
public:
    explicit WorkFileRecord(const QString& recordFile) : recordFile_(recordFile) {}

    // A name beside `target` where nothing is yet, noted in the record;
    // "" with *problem set when the record cannot be written (a work file
    // that no record names could outlive a kill).
    [[nodiscard]] QString NewWorkFile(const QString& target, QString* problem);
    // The work file is gone or renamed into place.
    void Forget(const QString& workFile);

    // Removes every work file the record names, as the cleanup beside the
    // database does (only a regular file with no other name is touched),
    // and then the record. False, with *problem set, when one of them
    // stays behind.
    [[nodiscard]] static bool RemoveLeftovers(const QString& recordFile, QString* problem);

private:
    QStringList Read() const;
    bool Write(const QStringList& files) const;

    QString recordFile_;
};
