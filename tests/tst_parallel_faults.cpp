// Work spread over threads that runs out of memory on one of them: the
// sort, the listing's parted read and join, and the find's parted read each
// end every thread and come back with an error (or do the work on the
// calling thread alone), never hang or end the program, and leave the list
// empty or as it was. The failures come through WorkerThreads' test hook,
// and through this program's own allocator (support/FailingAllocator), which
// fails any one allocation asked for: one that a Qt container makes as it
// grows (Qt writes through what it got without looking) as well as the
// engine's and the threads'.

#include "data/EntryListing.h"
#include "data/find/EntrySearch.h"
#include "database/Database.h"
#include "lists/ListBoxModel.h"
#include "platform/ThreadCount.h"
#include "platform/WorkerThreads.h"
#include "support/FailingAllocator.h"
#include "support/TestDatabase.h"

#include <QCollator>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

using namespace Qt::StringLiterals;
using On = WorkerThreads::On;

Q_DECLARE_METATYPE(WorkerThreads::On)

namespace {

using FailingAllocator::EachAllocationFailing;

constexpr int kEntries = 30000;  // enough for every section to use threads when each takes a thousand rows

// Runs `attempt` with pieces of `what` failing until one failed: a piece is
// taken by whichever thread comes first, so a thread named may now and then
// take none.
template <typename Attempt>
bool WithFailures(const char* what, size_t piece, On thread, const Attempt& attempt) {
    for (int tries = 0; tries < 50; ++tries) {
        WorkerThreads::FailPieces(what, piece, thread);
        attempt();
        WorkerThreads::StopFailing();
        if (WorkerThreads::Failures() > 0)
            return true;
    }
    return false;
}

QStringList Texts(const ListBoxModel& model) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.Cell(row, 0);
    return texts;
}

}  // namespace

class TestParallelFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void failedSortKeepsTheOrder_data();
    void failedSortKeepsTheOrder();
    void failedListingIsAnErrorOrReadHere_data();
    void failedListingIsAnErrorOrReadHere();
    void failedFindReadsInOnePass();
    void rowCallbackThatThrowsIsAnError_data();
    void rowCallbackThatThrowsIsAnError();
    void allocationFailing_data();
    void allocationFailingInAListing_data() { allocationFailing_data(); }
    void allocationFailingInAListing();
    void allocationFailingInASort_data();
    void allocationFailingInASort();
    void allocationFailingInAFind_data() { allocationFailing_data(); }
    void allocationFailingInAFind();

private:
    bool manyThreads() const { return ThreadCount::Usable() > 1; }
    std::unique_ptr<Database> open() const;

    QTemporaryDir dir_;
    QString file_;
};

// One large category, words beyond ASCII, some entries with a secure code.
void TestParallelFaults::initTestCase() {
    ThreadCount::SetLeastForTests(1000);
    file_ = dir_.filePath(u"faults.db"_s);
    TestDatabase made(file_, QString());
    const qint64 category = made.AddCategory(u"Large"_s);
    made.AddCategory(u"Other"_s);
    auto db = open();
    QVERIFY(db);
    QVERIFY(EntryListing(*db).AddListIndex());
    QRandomGenerator random(3011);
    const QStringList words = {u"Bank"_s, u"zürich"_s, u"東京"_s, u"mail"_s, u"Öl"_s, u"needle"_s};
    const QString insert = u"INSERT INTO Passwords (Description, Notes, SecureCode, CategoryID) VALUES (?, ?, ?, ?)"_s;
    for (int i = 0; i < kEntries; ++i) {
        const QString description = words.at(random.bounded(int(words.size()))) + QString::number(random.bounded(999));
        const QVariant code = random.bounded(5) == 0 ? QVariant(u"c"_s) : QVariant();
        QVERIFY(db->SQLExecute(insert, {description, words.at(i % words.size()), code, category}));
    }
    QVERIFY(db->Commit());
}

void TestParallelFaults::cleanup() { WorkerThreads::StopFailing(); }

std::unique_ptr<Database> TestParallelFaults::open() const {
    auto db = std::make_unique<Database>();
    db->SetDatabaseFile(file_);
    return db->Connect() ? std::move(db) : nullptr;
}

void TestParallelFaults::failedSortKeepsTheOrder_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("what");
    QTest::addColumn<On>("thread");
    // The calling thread failing while others wait for its runs once hung.
    QTest::newRow("C, a run on the calling thread") << u"C"_s << QByteArray("sort run") << On::CallingThread;
    QTest::newRow("C, a run on another thread") << u"C"_s << QByteArray("sort run") << On::OtherThread;
    QTest::newRow("C, spreading on another thread") << u"C"_s << QByteArray("sort spread") << On::OtherThread;
    // Rows already put in their new places go back.
    QTest::newRow("C, a part on the calling thread") << u"C"_s << QByteArray("sort part") << On::CallingThread;
    QTest::newRow("C, a part on another thread") << u"C"_s << QByteArray("sort part") << On::OtherThread;
    QTest::newRow("en_US, a run on another thread") << u"en_US"_s << QByteArray("sort run") << On::OtherThread;
    QTest::newRow("en_US, spreading on the calling thread")
        << u"en_US"_s << QByteArray("sort spread") << On::CallingThread;
    QTest::newRow("en_US, a part on the calling thread") << u"en_US"_s << QByteArray("sort part") << On::CallingThread;
}

void TestParallelFaults::failedSortKeepsTheOrder() {
    QFETCH(QString, locale);
    QFETCH(QByteArray, what);
    QFETCH(On, thread);
    if (!manyThreads())
        QSKIP("The sort runs on one thread here.");
    QRandomGenerator random(99);
    QStringList texts;
    for (int i = 0; i < kEntries; ++i)
        texts << QString::number(random.bounded(100000)) + (i % 3 ? u" Bank"_s : u" öl"_s);
    QCollator collator{QLocale(locale)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    // A fresh list for each try: one where nothing failed is sorted.
    std::unique_ptr<ListBoxModel> model;
    bool sorted = true;
    int resets = 0;
    int resetsBegun = 0;
    QVERIFY(WithFailures(what.constData(), 1, thread, [&] {
        model = std::make_unique<ListBoxModel>(1);
        model->AppendColumns({TextColumn::FromList(texts)}, QList<int>(texts.size(), -1), {});
        QSignalSpy aboutToReset(model.get(), &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
        sorted = model->Sort(0, collator);
        resetsBegun = int(aboutToReset.count());
        resets = int(reset.count());
    }));
    QVERIFY(!sorted);
    QCOMPARE(Texts(*model), texts);
    QCOMPARE(resets, resetsBegun);

    QVERIFY(model->Sort(0, collator));
    const QStringList ordered = Texts(*model);
    for (qsizetype row = 1; row < ordered.size(); ++row)
        QVERIFY2(collator.compare(ordered[row - 1], ordered[row]) <= 0, qPrintable(ordered[row]));
}

void TestParallelFaults::failedListingIsAnErrorOrReadHere_data() {
    QTest::addColumn<QByteArray>("what");
    QTest::addColumn<On>("thread");
    QTest::addColumn<bool>("listed");
    // The parts are read again on the program's own connection alone.
    QTest::newRow("a reader's part") << QByteArray("read") << On::OtherThread << true;
    QTest::newRow("the calling thread's part") << QByteArray("read") << On::CallingThread << false;
    QTest::newRow("joining the parts") << QByteArray("join") << On::AnyThread << false;
}

void TestParallelFaults::failedListingIsAnErrorOrReadHere() {
    QFETCH(QByteArray, what);
    QFETCH(On, thread);
    QFETCH(bool, listed);
    if (thread == On::OtherThread && !manyThreads())
        QSKIP("The listing reads on one connection here.");
    auto db = open();
    QVERIFY(db);
    const auto whole = EntryListing(*db).Category(1);
    QVERIFY(whole);
    QCOMPARE(whole->ids.Count(), kEntries);

    std::optional<EntryListing::Columns> got;
    QVERIFY(WithFailures(what.constData(), 0, thread, [&] { got = EntryListing(*db).Category(1); }));
    QCOMPARE(got.has_value(), listed);
    if (listed) {
        QCOMPARE(got->ids.ToList(), whole->ids.ToList());
        QCOMPARE(got->descriptions.ToList(), whole->descriptions.ToList());
        QCOMPARE(got->secured, whole->secured);
    } else {
        QCOMPARE(db->ErrorCode(), 7);
        QCOMPARE(db->ErrorMessage(), u"out of memory"_s);
    }
    // Nothing is left half done: the next listing is whole.
    const auto again = EntryListing(*db).Category(1);
    QVERIFY(again);
    QCOMPARE(again->ids.ToList(), whole->ids.ToList());
}

// The find's parts are all read by other connections; when one fails, the
// file is searched in one pass on the program's own.
void TestParallelFaults::failedFindReadsInOnePass() {
    auto db = open();
    QVERIFY(db);
    EntrySearch threaded(*db, 3);
    const auto expected = threaded.FindWithoutTexts(u"needle"_s, {});
    QVERIFY(expected);
    QCOMPARE(threaded.ThreadsUsed(), 3);
    QVERIFY(expected->Size() > 1000);

    std::optional<FoundHits> found;
    EntrySearch failing(*db, 3);
    QVERIFY(WithFailures("read", 2, On::OtherThread, [&] { found = failing.FindWithoutTexts(u"needle"_s, {}); }));
    QVERIFY(found);
    QCOMPARE(failing.ThreadsUsed(), 1);
    QCOMPARE(found->Size(), expected->Size());
    for (qsizetype hit = 0; hit < found->Size(); hit += 97) {
        QCOMPARE(found->EntryID(hit), expected->EntryID(hit));
        QCOMPARE(found->Description(hit), expected->Description(hit));
    }
}

void TestParallelFaults::rowCallbackThatThrowsIsAnError_data() {
    QTest::addColumn<bool>("noMemory");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("no memory") << true << 7 << u"out of memory"_s;
    QTest::newRow("anything else") << false << 1 << u"broken row"_s;
}

// A row handed on that finds no memory for what it is read into ends the
// query as a database error, and the statement is not left running.
void TestParallelFaults::rowCallbackThatThrowsIsAnError() {
    QFETCH(bool, noMemory);
    QFETCH(int, code);
    QFETCH(QString, message);
    auto db = open();
    QVERIFY(db);
    int rows = 0;
    const QString query = u"SELECT ID FROM Passwords ORDER BY ID"_s;
    QVERIFY(!db->SQLSelectEach(query, {}, [&rows, noMemory](const QueryRow&) {
        if (++rows == 3) {
            if (noMemory)
                throw std::bad_alloc();
            throw std::runtime_error("broken row");
        }
    }));
    QCOMPARE(rows, 3);
    QCOMPARE(db->ErrorCode(), code);
    QCOMPARE(db->ErrorMessage(), message);

    rows = 0;
    QVERIFY(db->SQLSelectEach(query, {}, [&rows](const QueryRow&) { ++rows; }));
    QCOMPARE(rows, kEntries);
    QVERIFY(db->SQLExecute(u"UPDATE Categories SET Category = ? WHERE ID = 2"_s, {u"Renamed"_s}));
    QVERIFY(db->Commit());
    db->Close();
    QCOMPARE(TestDatabase::EntriesIn(file_, QString()), kEntries);
}

void TestParallelFaults::allocationFailing_data() {
    QTest::addColumn<bool>("onTestThread");
    QTest::newRow("on the other threads") << false;
    QTest::newRow("on the calling thread") << true;
}

// Whichever allocation of a listing fails, on whichever thread, the listing
// is whole or there is none and the connection says there was no memory.
void TestParallelFaults::allocationFailingInAListing() {
    QFETCH(bool, onTestThread);
    if (!FailingAllocator::Works())
        QSKIP("The sanitizer's allocator cannot be made to fail.");
    if (!onTestThread && !manyThreads())
        QSKIP("The listing reads on one connection here.");
    auto db = open();
    QVERIFY(db);
    const auto whole = EntryListing(*db).Category(1);
    QVERIFY(whole);
    std::optional<EntryListing::Columns> got;
    int lost = 0;
    const int failed = EachAllocationFailing(
        onTestThread, [&] { got.reset(); }, [&] { got = EntryListing(*db).Category(1); },
        [&] {
            if (!got) {
                ++lost;
                QCOMPARE(db->ErrorCode(), 7);
                return;
            }
            QVERIFY(got->ids == whole->ids);
            QVERIFY(got->descriptions == whole->descriptions);
            QVERIFY(got->secured == whole->secured);
        });
    QVERIFY(failed > 0);
    qInfo("%d allocations failed one at a time, %d listings lost", failed, lost);
    const auto again = EntryListing(*db).Category(1);
    QVERIFY(again);
    QVERIFY(again->ids == whole->ids);
}

void TestParallelFaults::allocationFailingInASort_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("onTestThread");
    QTest::newRow("C, the other threads") << u"C"_s << false;
    QTest::newRow("C, the calling thread") << u"C"_s << true;
    QTest::newRow("en_US, the other threads") << u"en_US"_s << false;
    QTest::newRow("en_US, the calling thread") << u"en_US"_s << true;
}

// Whichever allocation of a sort fails, the rows are sorted or as they came.
void TestParallelFaults::allocationFailingInASort() {
    QFETCH(QString, locale);
    QFETCH(bool, onTestThread);
    if (!FailingAllocator::Works())
        QSKIP("The sanitizer's allocator cannot be made to fail.");
    if (!onTestThread && !manyThreads())
        QSKIP("The sort runs on one thread here.");
    QRandomGenerator random(7);
    QStringList texts;
    for (int i = 0; i < kEntries; ++i)
        texts << QString::number(random.bounded(100000)) + (i % 3 ? u" Bank"_s : u" öl"_s);
    QCollator collator{QLocale(locale)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::unique_ptr<ListBoxModel> model;
    bool sorted = false;
    const int failed = EachAllocationFailing(
        onTestThread,
        [&] {
            model = std::make_unique<ListBoxModel>(1);
            model->AppendColumns({TextColumn::FromList(texts)}, QList<int>(texts.size(), -1), {});
        },
        [&] { sorted = model->Sort(0, collator); },
        [&] {
            const QStringList shown = Texts(*model);
            if (!sorted) {
                QCOMPARE(shown, texts);
                return;
            }
            for (qsizetype row = 1; row < shown.size(); ++row)
                QVERIFY2(collator.compare(shown[row - 1], shown[row]) <= 0, qPrintable(shown[row]));
        });
    QVERIFY(failed > 0);
    qInfo("%d allocations failed one at a time", failed);
}

// Whichever allocation of a find fails, its hits are all there or there are
// none and the connection says there was no memory.
void TestParallelFaults::allocationFailingInAFind() {
    QFETCH(bool, onTestThread);
    if (!FailingAllocator::Works())
        QSKIP("The sanitizer's allocator cannot be made to fail.");
    auto db = open();
    QVERIFY(db);
    const auto expected = EntrySearch(*db, 3).FindWithoutTexts(u"needle"_s, {});
    QVERIFY(expected);
    std::optional<FoundHits> found;
    int lost = 0;
    const int failed = EachAllocationFailing(
        onTestThread, [&] { found.reset(); }, [&] { found = EntrySearch(*db, 3).FindWithoutTexts(u"needle"_s, {}); },
        [&] {
            if (!found) {
                ++lost;
                QCOMPARE(db->ErrorCode(), 7);
                return;
            }
            QCOMPARE(found->Size(), expected->Size());
            for (qsizetype hit = 0; hit < found->Size(); hit += 97) {
                QCOMPARE(found->EntryID(hit), expected->EntryID(hit));
                QCOMPARE(found->Description(hit), expected->Description(hit));
            }
        });
    QVERIFY(failed > 0);
    qInfo("%d allocations failed one at a time, %d finds lost", failed, lost);
}

QTEST_MAIN(TestParallelFaults)
#include "tst_parallel_faults.moc"
