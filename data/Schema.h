#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class Database;

// The program's tables: the one copy of their create statements, their
// creation, and the check that tells a file of this program from any other
// before anything is written to it.
class Schema {
public:
    enum class Kind {
        Empty,        // no tables at all: a new database still to be made
        Current,      // this program's tables and columns
        OlderLayout,  // Passwords still has its "Username" column: to be converted
        Foreign,      // some other database: never written to
    };

    static QString CategoriesTable();
    static QString PasswordsTable();
    static QString DeletedTable();
    // Entry lists are filled per category; the index changes no table and no result.
    static QString CategoryIndex();
    // The columns every entry table (Passwords, Deleted) has, in table order.
    static QStringList EntryColumns();

    explicit Schema(Database& db) : db_(db) {}

    // The three tables and the index, in one committed transaction: all of
    // them or, on failure (rolled back), none.
    [[nodiscard]] bool Create();
    // What the connected database holds; nullopt when that cannot be read
    // (the database's error state says why).
    [[nodiscard]] std::optional<Kind> Inspect();
    // The trash table, when it is missing. Outside a transaction the table is
    // there for good at once; inside one it belongs to that transaction.
    [[nodiscard]] bool CreateDeletedTable();
    // The category index on a database of the current layout.
    [[nodiscard]] bool AddCategoryIndex();

private:
    [[nodiscard]] std::optional<bool> holdsNothing();
    [[nodiscard]] std::optional<QStringList> tableNames();
    [[nodiscard]] std::optional<QStringList> columnNames(const QString& table);

    Database& db_;
};
