#include "data/PartedRead.h"

#include "database/Database.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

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

int PartedRead::Processors() { return std::max(1, QThread::idealThreadCount()); }

std::optional<int> PartedRead::Run(Database& db, const std::vector<Range>& ranges, int readers, bool alsoHere,
                                   const ReadPart& readPart) {
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::atomic<int> reading{alsoHere ? 1 : 0};
    const auto takeParts = [&](Database& connection) {
        for (size_t part = next++; part < ranges.size() && !failed; part = next++)
            if (!readPart(connection, ranges[part], part))
                failed = true;
    };
    const auto onReader = [&] {
        const std::unique_ptr<Database> reader = db.OpenReader();
        if (!reader) {
            // The others (and this thread's caller) take its parts; only
            // when nobody could read is the whole read lost.
            return;
        }
        ++reading;
        takeParts(*reader);
    };
    std::vector<std::thread> workers;
    workers.reserve(size_t(std::max(readers, 0)));
    try {
        for (int thread = 0; thread < readers; ++thread)
            workers.emplace_back(onReader);
    } catch (const std::system_error&) {
        // Fewer threads than asked for take all the parts between them.
    }
    if (alsoHere)
        takeParts(db);
    for (std::thread& worker : workers)
        worker.join();
    if (failed || reading == 0 || next < ranges.size())
        return std::nullopt;
    return reading.load();
}
