#pragma once

#include <QString>

#include <sys/types.h>

#include <optional>

// What a move of the database is doing, noted in a small file beside the
// preferences before each step that makes a second copy of the database
// (a second name, or a copy renamed into place), written whole and flushed
// to the disk. A move killed half-way leaves the file under two names; the
// next start reads the note and keeps the file that the stored location
// names, removing the other, so exactly one file holds the database.
class MoveJournal {
public:
    // A file as the file system knows it, whatever its name.
    struct FileId {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
        // The file at `path` itself (a link at the name is not followed).
        static std::optional<FileId> Of(const QString& path);
    };

    struct Move {
        QString source;     // the database file before the move
        FileId sourceId;    // and the file it is
        QString target;     // the name it takes in the new folder
        FileId placedId;    // the file that takes that name: the source itself (a second name) or its copy
        QString oldFolder;  // the folder the stored location names before the move
        QString newFolder;  // and after it
    };

    explicit MoveJournal(const QString& journalFile) : journalFile_(journalFile) {}

    // Notes the move, replacing what was noted; false with *problem set
    // when it cannot be written whole (the step must then not be taken).
    [[nodiscard]] bool Note(const Move& move, QString* problem);
    // The move ended either way, its files as they must stay.
    void End();

    // At start, before the database is opened: finishes or undoes a move
    // a kill interrupted. `location` is the folder the start opens the
    // database in; of the two names, the one there stays, and the other
    // goes when it is still the file the move made or left there and the
    // one that stays is whole. False with *problem set when a copy that
    // must go cannot be removed (the note stays, for the next start).
    [[nodiscard]] static bool Settle(const QString& journalFile, const QString& location, QString* problem);

private:
    static std::optional<Move> Read(const QString& journalFile);

    QString journalFile_;
};
