#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

class Database;

// Reads the categories. Every call leaves the database's error state set on
// failure; nullopt then means the query failed.
class CategoryStore {
public:
    struct Category {
        qint64 ID = -1;
        QString Name;
    };

    explicit CategoryStore(Database& db) : db_(db) {}

    // Every category, in the order the database keeps them.
    [[nodiscard]] std::optional<QList<Category>> All();
    // Whether a category with this ID exists.
    [[nodiscard]] std::optional<bool> Exists(qint64 id);

private:
    Database& db_;
};
