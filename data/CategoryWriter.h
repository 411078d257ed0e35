#pragma once

#include "data/WriteResult.h"

#include <QString>
#include <QtGlobal>

#include <optional>

class Database;

// Creates and renames categories. Each call commits its own change; on
// failure it leaves the database's error state set and the transaction open
// for the caller to report and roll back.
class CategoryWriter {
public:
    explicit CategoryWriter(Database& db) : db_(db) {}

    // The new category's ID; nullopt when the database refused.
    [[nodiscard]] std::optional<qint64> Insert(const QString& name);
    [[nodiscard]] WriteResult Rename(qint64 id, const QString& name);

private:
    Database& db_;
};
