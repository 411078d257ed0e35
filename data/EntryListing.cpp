#include "data/EntryListing.h"

#include "data/PartedRead.h"
#include "data/SecureCode.h"
#include "database/Database.h"
#include "platform/ThreadCount.h"

#include <QString>

#include <algorithm>

namespace {

// A category up to this size is read in one pass on the caller's
// connection; a larger one's remaining entries are read in parts, on as
// many processors as they are worth.
constexpr int kRowsReadAtOnce = 4096;
// Below this many rows for each, another reader costs more processor time
// than it saves wall time: 170,000 rows are listed as soon on 4 connections
// as on 8, for a fifth less processor time.
constexpr qint64 kRowsPerReader = 40000;

// The first entries of the category, while the category exists.
const char* const kFirstEntries =
    "SELECT P.ID, P.Description, P.SecureCode FROM Passwords P, Categories C "
    "WHERE P.CategoryID = C.ID AND P.CategoryID = ? ORDER BY P.ID LIMIT ?";
const char* const kLastID = "SELECT max(ID) FROM Passwords WHERE CategoryID = ?";
// Its entries in one range of IDs.
const char* const kEntriesInRange =
    "SELECT ID, Description, SecureCode FROM Passwords WHERE CategoryID = ? AND %1 ORDER BY ID";

// Reads the rows of `sql` into `columns`; the IDs of the first and the last
// one in `firstID` and `lastID`.
bool ReadRows(Database& db, const QString& sql, const QVariantList& values, EntryListing::Columns& columns,
              qint64* firstID = nullptr, qint64* lastID = nullptr) {
    return db.SQLSelectEach(sql, values, [&columns, firstID, lastID](const QueryRow& row) {
        // The ID is the table's row number, always a whole number: its digits
        // are written here rather than by the engine.
        const qint64 id = row.Integer(0);
        if (firstID && columns.ids.Count() == 0)
            *firstID = id;
        columns.ids.AppendNumber(id);
        columns.descriptions.AppendUtf8(row.Bytes(1));
        columns.secured.push_back(SecureCode::Present(row.Bytes(2)));
        if (lastID)
            *lastID = id;
    });
}

EntryListing::Columns Joined(std::vector<EntryListing::Columns>&& parts) {
    std::vector<TextColumn> ids;
    std::vector<TextColumn> descriptions;
    std::vector<bool> secured;
    for (EntryListing::Columns& part : parts) {
        ids.push_back(std::move(part.ids));
        descriptions.push_back(std::move(part.descriptions));
        secured.insert(secured.end(), part.secured.begin(), part.secured.end());
    }
    return {TextColumn::Join(std::move(ids)), TextColumn::Join(std::move(descriptions)), std::move(secured)};
}

}  // namespace

QString EntryListing::ListIndex() {
    return QStringLiteral(
        "CREATE INDEX IF NOT EXISTS PasswordsListByCategory ON Passwords (CategoryID, ID, Description, SecureCode)");
}

bool EntryListing::AddListIndex() { return db_.SQLExecute(ListIndex()); }

// Only the category's entries are read, and only while the category exists.
QString EntryListing::CategoryQuery() {
    return QStringLiteral(
        "SELECT P.ID, P.Description, P.SecureCode FROM Passwords P, Categories C "
        "WHERE P.CategoryID = C.ID AND P.CategoryID = ? ORDER BY P.ID");
}

std::optional<EntryListing::Columns> EntryListing::Category(qint64 categoryId) {
    try {
        return read(categoryId);
    } catch (...) {
        // No memory for the rows, their parts or their join, on any of the
        // threads: no list, and the connection's error says why.
        db_.SetErrorFrom(std::current_exception());
    }
    return std::nullopt;
}

std::optional<EntryListing::Columns> EntryListing::read(qint64 categoryId) {
    std::vector<Columns> parts(1);
    qint64 firstRead = 0;
    qint64 lastRead = 0;
    if (!ReadRows(db_, QString::fromLatin1(kFirstEntries), PartedRead::Values({categoryId, kRowsReadAtOnce}),
                  parts.front(), &firstRead, &lastRead))
        return std::nullopt;
    if (parts.front().ids.Count() < kRowsReadAtOnce)
        return std::move(parts.front());
    const std::optional<qint64> last =
        db_.SQLSelectInteger(QString::fromLatin1(kLastID), PartedRead::Values({categoryId}));
    if (!last)
        return std::nullopt;
    if (*last <= lastRead)
        return std::move(parts.front());

    // The rows left, as many as the first ones' share of their IDs promises
    // (worked out in doubles: IDs may lie as far apart as 64 bits allow).
    const double rowsLeft =
        (double(*last) - double(lastRead)) * kRowsReadAtOnce / (double(lastRead) - double(firstRead) + 1);
    // Other connections would not see changes not committed yet: then the
    // parts are read here alone. When helpers fail, they are read here again,
    // so that a failure leaves its reason on this connection.
    const int readers =
        db_.InTransaction() ? 0 : ThreadCount::For(qint64(std::min(rowsLeft, 1e15)), kRowsPerReader) - 1;
    if (readParts(readers, lastRead + 1, *last, categoryId, parts) ||
        (readers > 0 && readParts(0, lastRead + 1, *last, categoryId, parts)))
        return Joined(std::move(parts));
    return std::nullopt;
}

// Reads the category's entries from ID `from` to `last` into the parts after
// the first of `parts`, with `readers` other connections helping.
bool EntryListing::readParts(int readers, qint64 from, qint64 last, qint64 categoryId, std::vector<Columns>& parts) {
    const std::vector<PartedRead::Range> ranges =
        PartedRead::Split(from, last, (readers + 1) * PartedRead::kPartsPerThread);
    parts.resize(1);
    parts.resize(ranges.size() + 1);
    const auto readPart = [&](Database& connection, const PartedRead::Range& range, size_t part) {
        const PartedRead::Query query = PartedRead::InRange(kEntriesInRange, PartedRead::Values({categoryId}), range);
        // Filled on this thread's own stack and moved in when whole: the
        // parts lie side by side, and their sizes, written at every row by
        // threads of their own, would share cache lines.
        Columns read;
        if (!ReadRows(connection, query.sql, query.values, read))
            return false;
        parts[part + 1] = std::move(read);
        return true;
    };
    return PartedRead::Run(db_, ranges, readers, true, readPart).has_value();
}
