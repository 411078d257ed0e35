#pragma once

#include <QString>
#include <QtGlobal>

class Database;

// Stores an entry's secure code ("" for none). The write runs in the
// database's open transaction (a write opens one); the caller commits. A
// false result leaves the database's error state set.
class SecureCodeWriter {
public:
    explicit SecureCodeWriter(Database& db) : db_(db) {}

    [[nodiscard]] bool Write(qint64 entryId, const QString& code);

private:
    Database& db_;
};
