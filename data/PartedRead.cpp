#include "data/PartedRead.h"

#include "database/Database.h"
#include "platform/GrownList.h"
#include "platform/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <memory>

std::vector<PartedRead::Range> PartedRead::Split(qint64 low, qint64 high, int count) {
    const quint64 width = quint64(high) - quint64(low);
    const quint64 parts = std::min<quint64>(quint64(std::max(count, 1)), width + 1);
    std::vector<Range> ranges;
    for (quint64 part = 0; part < parts; ++part) {
        Range range;
        range.from = qint64(quint64(low) + part * (width / parts));
        if (!ranges.empty())
            ranges.back().before = range.from;
        ranges.push_back(range);
    }
    return ranges;
}

QVariantList PartedRead::Values(std::initializer_list<QVariant> values) { return GrownList(values); }

PartedRead::Query PartedRead::InRange(const char* sql, QVariantList values, const Range& range) {
    values << range.from;
    if (range.before)
        values << *range.before;
    // IDs are the table's row numbers, whole numbers: each falls in exactly
    // one of the ranges a read is split into.
    const QLatin1StringView condition =
        range.before ? QLatin1StringView("ID >= ? AND ID < ?") : QLatin1StringView("ID >= ?");
    return {QString::fromLatin1(sql).arg(condition), std::move(values)};
}

std::optional<int> PartedRead::Run(Database& db, const std::vector<Range>& ranges, int readers, bool alsoHere,
                                   const ReadPart& readPart) {
    const size_t workers = size_t(std::max(readers, 0)) + 1;
    // Each worker first takes the parts that fall to it by number, then any
    // left by the others: a kept reader then reads the same parts at every
    // change and finds them in its cache, and a worker that never starts or
    // falls behind still has its parts read by the others.
    const std::unique_ptr<std::atomic<bool>[]> taken = std::make_unique<std::atomic<bool>[]>(ranges.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::atomic<int> reading{0};
    std::atomic<size_t> done{0};
    const auto readOne = [&](Database& connection, size_t part) {
        if (failed || taken[part].exchange(true))
            return;
        WorkerThreads::Taking("read", part);
        if (!readPart(connection, ranges[part], part))
            failed = true;
        ++done;
    };
    const auto takeParts = [&](Database& connection, size_t worker) {
        try {
            for (size_t part = worker; part < ranges.size() && !failed; part += workers)
                readOne(connection, part);
            for (size_t part = next++; part < ranges.size() && !failed; part = next++)
                readOne(connection, part);
        } catch (...) {
            failed = true;  // the others stop at their next part
            throw;
        }
    };
    // Worker 0, the calling thread, reads on `db`; each other on a reader
    // of its own, kept open beside `db` for the next read.
    db.KeepReaders(workers - 1);
    const std::exception_ptr failure = WorkerThreads::Run(workers, [&](size_t worker) {
        if (worker == 0) {
            if (alsoHere) {
                ++reading;
                takeParts(db, worker);
            }
            return;
        }
        Database* const reader = db.KeptReader(worker - 1);
        if (!reader) {
            // The others (and this thread's caller) take its parts; only
            // when nobody could read is the whole read lost.
            return;
        }
        ++reading;
        takeParts(*reader, worker);
    });
    if (failure) {
        db.SetErrorFrom(failure);
        return std::nullopt;
    }
    if (failed || reading == 0 || done < ranges.size())
        return std::nullopt;
    return reading.load();
}
