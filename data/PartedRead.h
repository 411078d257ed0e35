#pragma once

#include <QString>
#include <QVariantList>
#include <QtGlobal>

#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <vector>

class Database;

// A read of many entries split into ranges of their IDs, run on several
// connections at once: on a large file each part is read (and decrypted) on
// a processor of its own. Readers see only what is committed, so a caller
// with changes pending reads on its own connection instead.
class PartedRead {
public:
    // The entries from ID `from` on, up to `before` (left out) when there is one.
    struct Range {
        qint64 from = 0;
        std::optional<qint64> before;
    };
    // Every entry, as one range.
    static constexpr Range kAll{std::numeric_limits<qint64>::min(), std::nullopt};

    // A statement kept to the entries of one range.
    struct Query {
        QString sql;
        QVariantList values;
    };
    // `sql` with its "%1" replaced by the condition on ID that keeps it to
    // `range`, and `values` followed by the range's bounds: "%1" must stand
    // after every other "?" of `sql`.
    static Query InRange(const char* sql, QVariantList values, const Range& range);

    // Values to bind, as a brace list gives them but grown one by one
    // (GrownList): a failure to find memory for them throws.
    static QVariantList Values(std::initializer_list<QVariant> values);

    // Reads one part on the connection given; false when it failed.
    using ReadPart = std::function<bool(Database& connection, const Range& range, size_t part)>;

    // Parts a parted read splits into per thread: a thread slowed by other
    // work takes fewer of them.
    static constexpr int kPartsPerThread = 4;

    // The IDs from `low` to `high` in `count` ranges of (nearly) equal width,
    // in order; the last one open to everything above, so that every ID from
    // `low` on falls in exactly one.
    static std::vector<Range> Split(qint64 low, qint64 high, int count);

    // Reads every range with `readPart` on `readers` read-only connections of
    // `db` (kept open beside it for the next read: Database::KeptReader),
    // each on a thread of its own, taking parts in turn; with
    // `alsoHere`, the calling thread takes parts on `db` itself while they
    // run. A reader that cannot be opened leaves its parts to the others.
    // The number of connections that read, or nullopt when none could or a
    // part failed. A part that threw (no memory for what it read) ends the
    // read once every thread is done, and `db`'s error says what it was.
    static std::optional<int> Run(Database& db, const std::vector<Range>& ranges, int readers, bool alsoHere,
                                  const ReadPart& readPart);
};
