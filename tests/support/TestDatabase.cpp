/*
 * Builds test fixtures through the program's own Database, Schema and writers, on a database that
 * is either borrowed or made and owned here. Each test Entry is turned by ToEntry into the
 * program's Entry, with its fields joined by newlines. Every write passes through Check, which
 * records a QTest failure and lets the caller return -1. EntriesIn counts rows on a separate
 * connection, independent of this one.
 */
#include "support/TestDatabase.h"

#include "data/CategoryWriter.h"
#include "data/Entry.h"
#include "data/EntryStore.h"
#include "data/EntryWriter.h"
#include "data/Schema.h"
#include "database/Database.h"
#include "database/RecordSet.h"

#include <QTest>

namespace {

::Entry ToEntry(qint64 categoryId, const TestDatabase::Entry& entry) {
    QStringList masks = entry.masks;
    // Masks are padded to the number of names: names {User, Password} with masks {True} give
    // "True\nFalse". Extra masks are kept as they are.
    while (masks.size() < entry.names.size())
        masks << QStringLiteral("False");
    ::Entry row;
    row.CategoryID = categoryId;
    row.Description = entry.description;
    // Names, values and masks are each joined one line per field, in the same order; values are
    // not padded.
    row.FieldName = entry.names.join(QLatin1Char('\n'));
    row.FieldValue = entry.values.join(QLatin1Char('\n'));
    row.FieldMask = masks.join(QLatin1Char('\n'));
    row.File = entry.file;
    row.Notes = entry.notes;
    row.Cmd = entry.cmd;
    row.SecureCode = entry.secureCode;
    return row;
}

TestDatabase::Entry Described(const QString& description) {
    TestDatabase::Entry entry;
    entry.description = description;
    return entry;
}

}  // namespace

TestDatabase::TestDatabase(Database& db) : db_(db) {}

TestDatabase::TestDatabase(const QString& path, const QString& key)
    : owned_(std::make_unique<Database>()), db_(*owned_) {
    db_.SetDatabaseFile(path);
    db_.SetEncryptionKey(key);
    // A failure is recorded, but construction goes on, and later steps then fail on their own.
    Check(db_.CreateDatabaseFile() && Schema(db_).Create(), "making the test database");
}

TestDatabase::~TestDatabase() {
    // Only a database made here is closed; a borrowed one stays open for its owner.
    if (owned_)
        owned_->Close();
}

// Records a failure with the step as its text and hands back ok, so callers can choose -1.
bool TestDatabase::Check(bool ok, const char* step) { return QTest::qVerify(ok, "write", step, __FILE__, __LINE__); }

qint64 TestDatabase::AddCategory(const QString& name) {
    const std::optional<qint64> id = CategoryWriter(db_).Insert(name);
    return Check(id.has_value(), "adding a category") ? *id : -1;
}

qint64 TestDatabase::AddEntry(qint64 categoryId, const Entry& entry) {
    const std::optional<qint64> id = EntryWriter(db_).Insert(ToEntry(categoryId, entry));
    return Check(id.has_value(), "adding an entry") ? *id : -1;
}

qint64 TestDatabase::AddEntry(qint64 categoryId, const QString& description) {
    return AddEntry(categoryId, Described(description));
}

qint64 TestDatabase::AddTrashed(qint64 categoryId, const Entry& entry) {
    // The Deleted table is created on every call, before the record is inserted in the form
    // EntryStore gives it.
    if (!Check(Schema(db_).CreateDeletedTable() &&
                   db_.InsertRecord(QStringLiteral("Deleted"),
                                    EntryStore::ToRecord(ToEntry(categoryId, entry), categoryId)),
               "adding a trashed entry"))
        return -1;
    // The row ID is read before the commit; a failed commit still turns the result into -1.
    const qint64 id = db_.LastRowID();
    return Check(db_.Commit(), "adding a trashed entry") ? id : -1;
}

qint64 TestDatabase::AddTrashed(qint64 categoryId, const QString& description) {
    return AddTrashed(categoryId, Described(description));
}

int TestDatabase::EntriesIn(const QString& path, const QString& key) {
    // A connection of its own, so the count reflects what is in the file, not the fixture's open
    // database.
    Database db;
    db.SetDatabaseFile(path);
    db.SetEncryptionKey(key);
    if (!db.Connect())
        return -1;
    std::unique_ptr<RecordSet> rows = db.SQLSelect(QStringLiteral("SELECT count(*) FROM Passwords"));
    // -1 when the query gives no result set or no row.
    const int count = rows && !rows->IsEOF() ? static_cast<int>(rows->IdxField(1).IntegerValue()) : -1;
    db.Close();
    return count;
}
