#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class Database;

// Builds the database a test starts from through the program's own schema
// and writers, so fixtures always have the tables and columns the program
// itself makes. A step that fails is recorded as a test failure and returns
// -1 in place of an ID. (Tests that need rows the program would never write,
// such as old layouts or damaged data, write them with SQL of their own.)
class TestDatabase {
public:
    // An entry as a test describes it: one list item per field.
    struct Entry {
        QString description;
        QStringList names;
        QStringList values;
        QStringList masks;  // "False" for every field not given
        QString notes;
        QString file;
        QString secureCode;
        QString cmd;
    };

    // Adds rows to a database that is already open.
    explicit TestDatabase(Database& db);
    // Makes a new database file with the program's tables (not encrypted when
    // the key is empty) and keeps it open for adding rows until destroyed.
    TestDatabase(const QString& path, const QString& key);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    qint64 AddCategory(const QString& name);
    qint64 AddEntry(qint64 categoryId, const Entry& entry);
    qint64 AddEntry(qint64 categoryId, const QString& description);
    // A row of the trash, as trashing an entry leaves it.
    qint64 AddTrashed(qint64 categoryId, const Entry& entry);
    qint64 AddTrashed(qint64 categoryId, const QString& description);

    // Rows of Passwords in the file when it opens with the key on a
    // connection of its own; -1 when it does not open.
    static int EntriesIn(const QString& path, const QString& key);

private:
    static bool Check(bool ok, const char* step);

    std::unique_ptr<Database> owned_;
    Database& db_;
};
