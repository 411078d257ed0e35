#pragma once

#include "data/Entry.h"

#include <QList>
#include <QString>

#include <optional>

class Database;

// Everything the text export writes, in the order it writes it: every
// category in the order the database keeps them, each with its own entries
// in the same order. Entries of no existing category and trashed entries
// are left out.
class ExportReader {
public:
    struct Category {
        qint64 ID = -1;
        QString Name;
        QList<Entry> Entries;
    };

    explicit ExportReader(Database& db) : db_(db) {}

    // nullopt when a query failed (the database's error state says why).
    [[nodiscard]] std::optional<QList<Category>> ReadAll();

private:
    Database& db_;
};
