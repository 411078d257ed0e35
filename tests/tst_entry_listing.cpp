// The entry list's rows of one category: which entries, in which order, with
// their secure codes; the same with and without the listing's index, and read
// from that index alone when it is there.

#include "data/EntryListing.h"
#include "database/Database.h"
#include "database/QueryRow.h"
#include "database/RecordSet.h"
#include "platform/ThreadCount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct Listed {
    QStringList ids;
    QStringList descriptions;
    QList<bool> secured;
};

Listed List(Database& db, qint64 category) {
    const auto columns = EntryListing(db).Category(category);
    if (!columns)
        return {};
    QList<bool> secured(columns->secured.begin(), columns->secured.end());
    return {columns->ids.ToList(), columns->descriptions.ToList(), secured};
}

// The category as one query on the connection lists it.
Listed ListInOnePass(Database& db, qint64 category) {
    Listed listed;
    const bool ok = db.SQLSelectEach(EntryListing::CategoryQuery(), {category}, [&listed](const QueryRow& row) {
        listed.ids << QString::number(row.Integer(0));
        listed.descriptions << QString::fromUtf8(row.Bytes(1));
        listed.secured << !QString::fromUtf8(row.Bytes(2)).trimmed().isEmpty();
    });
    return ok ? listed : Listed();
}

// The process's open files at `path`.
int OpenDescriptors(const QString& path) {
    int open = 0;
    const QDir descriptors(u"/proc/self/fd"_s);
    for (const QString& name : descriptors.entryList(QDir::Files | QDir::System))
        if (QFile::symLinkTarget(descriptors.filePath(name)) == path)
            ++open;
    return open;
}

// The process's threads.
int Threads() { return int(QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

}  // namespace

class TestEntryListing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void listsOneExistingCategory_data();
    void listsOneExistingCategory();
    void readsTheIndexAlone();
    void failedQueryIsNoList();
    void readsALargeCategoryInParts_data();
    void readsALargeCategoryInParts();
    void readsTextsAsQtDecodesThem();
    void joinedColumnTakesEdits();
    void keptReadersFollowTheConnection();

private:
    void fillLarge();

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Database> db_;
};

void TestEntryListing::init() {
    // A category of thousands of entries is read on several threads.
    ThreadCount::SetLeastForTests(1000);
    dir_ = std::make_unique<QTemporaryDir>();
    db_ = std::make_unique<Database>();
    db_->SetDatabaseFile(dir_->filePath(u"list.db"_s));
    QVERIFY(db_->CreateDatabaseFile());
    QVERIFY(db_->SQLExecute(u"create table Categories (Category varchar, ID integer NOT NULL PRIMARY KEY)"_s));
    QVERIFY(db_->SQLExecute(
        u"create table Passwords (Description varchar, FieldName varchar, FieldValue varchar, FieldMask varchar, "
        "File varchar, Notes varchar, Cmd varchar, SecureCode varchar, ID integer NOT NULL PRIMARY KEY, "
        "CategoryID integer)"_s));
    QVERIFY(db_->SQLExecute(u"CREATE INDEX PasswordsByCategory ON Passwords (CategoryID)"_s));
    QVERIFY(db_->SQLExecute(u"INSERT INTO Categories (Category, ID) VALUES ('Mail', 1), ('Bank', 2)"_s));
    // IDs not in description order; codes of every kind; an entry of a
    // category that no longer exists.
    const QString insert = u"INSERT INTO Passwords (ID, Description, SecureCode, CategoryID) VALUES (?, ?, ?, ?)"_s;
    const QList<QVariantList> entries = {
        {7, u"zeta"_s, QVariant(), 1},
        {3, u"alpha"_s, u""_s, 1},
        {12, u"beta"_s, u"4711"_s, 1},
        {5, u"gamma"_s, u" "_s, 1},
        {9, u"delta"_s, 0, 1},
        {4, u"bank"_s, u"x"_s, 2},
        {8, u"orphan"_s, u""_s, 99},
        {1, u"Zeta"_s, QVariant(), 1},
        // Numbers and bytes, as another program may have stored them.
        {20, 0.1, 1e20, 2},
        {21, QByteArray("bytes"), -7, 2},
        {22, 2.5e-8, 123.0, 2},
        {23, qint64(1) << 40, QByteArray("\xc3\xa9"), 2},
        // Text beyond ASCII, a byte-order mark, broken UTF-8 and a zero byte.
        {24, u"Zürich 日本 😀"_s, u"ß"_s, 2},
        {25, QByteArray("\xef\xbb\xbfmark"), QByteArray("a\xff\xc3"), 2},
        {26, QByteArray("zero\0byte", 9), QByteArray("\xe6\x97"), 2},
        // Only white space, beyond ASCII too: no code.
        {27, u"spaces"_s, u"\u00a0\u3000\t"_s, 2},
    };
    for (const QVariantList& entry : entries)
        QVERIFY(db_->SQLExecute(insert, entry));
    QVERIFY(db_->Commit());
}

void TestEntryListing::cleanup() {
    db_.reset();
    dir_.reset();
}

void TestEntryListing::listsOneExistingCategory_data() {
    QTest::addColumn<bool>("indexed");
    QTest::newRow("without the index") << false;
    QTest::newRow("with the index") << true;
}

void TestEntryListing::listsOneExistingCategory() {
    QFETCH(bool, indexed);
    if (indexed)
        QVERIFY(EntryListing(*db_).AddListIndex());

    const Listed mail = List(*db_, 1);
    QCOMPARE(mail.ids, (QStringList{u"1"_s, u"3"_s, u"5"_s, u"7"_s, u"9"_s, u"12"_s}));
    QCOMPARE(mail.descriptions, (QStringList{u"Zeta"_s, u"alpha"_s, u"gamma"_s, u"zeta"_s, u"delta"_s, u"beta"_s}));
    QCOMPARE(mail.secured, (QList<bool>{false, false, false, false, true, true}));

    const Listed bank = List(*db_, 2);
    QCOMPARE(bank.ids, (QStringList{u"4"_s, u"20"_s, u"21"_s, u"22"_s, u"23"_s, u"24"_s, u"25"_s, u"26"_s, u"27"_s}));
    // Read as a record set reads them.
    QStringList descriptions;
    QList<bool> secured;
    auto read = db_->SQLSelect(EntryListing::CategoryQuery(), {u"2"_s});
    QVERIFY(read);
    for (; !read->IsEOF(); read->MoveNext()) {
        descriptions << read->IdxField(2).StringValue();
        secured << !read->IdxField(3).StringValue().trimmed().isEmpty();
    }
    QCOMPARE(bank.descriptions, descriptions);
    QCOMPARE(bank.secured, secured);
    QCOMPARE(bank.secured, (QList<bool>{true, true, true, true, true, true, true, true, false}));
    QCOMPARE(bank.descriptions.at(6), QString::fromUtf8("\xef\xbb\xbfmark"));
    QCOMPARE(bank.descriptions.at(7).size(), 9);
    QVERIFY(List(*db_, 99).ids.isEmpty());                     // its category is gone
    QVERIFY(List(*db_, (qint64(1) << 32) + 1).ids.isEmpty());  // not category 1, whose ID it holds in 32 bits
}

// A large category is listed without touching the entries themselves.
void TestEntryListing::readsTheIndexAlone() {
    QVERIFY(EntryListing(*db_).AddListIndex());
    QVERIFY(EntryListing(*db_).AddListIndex());  // a second time changes nothing
    auto plan = db_->SQLSelect(u"EXPLAIN QUERY PLAN "_s + EntryListing::CategoryQuery(), {u"1"_s});
    QVERIFY(plan);
    QStringList steps;
    for (; !plan->IsEOF(); plan->MoveNext())
        steps << plan->IdxField(plan->FieldCount()).StringValue();
    const QString joined = steps.join(u'\n');
    QVERIFY2(joined.contains(u"COVERING INDEX PasswordsListByCategory"_s), qPrintable(joined));
    QVERIFY2(!joined.contains(u"TEMP B-TREE"_s), qPrintable(joined));
}

void TestEntryListing::failedQueryIsNoList() {
    QVERIFY(db_->SQLExecute(u"DROP TABLE Categories"_s));
    QVERIFY(db_->Commit());
    QVERIFY(!EntryListing(*db_).Category(1));
    QVERIFY(db_->Error());
}

void TestEntryListing::readsALargeCategoryInParts_data() {
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("readersRefused");
    QTest::newRow("all committed") << false << false;
    // Other connections would not see the pending entry.
    QTest::newRow("a change not committed yet") << true << false;
    // Another file now stands at the name: no reader opens, and this
    // connection reads every part itself.
    QTest::newRow("no reader opens") << false << true;
}

// A category too large to read at once is read in ID ranges on several
// connections and joined: it must list exactly what one pass lists.
void TestEntryListing::readsALargeCategoryInParts() {
    QFETCH(bool, pending);
    QFETCH(bool, readersRefused);
    fillLarge();
    if (pending) {
        const QString insert = u"INSERT INTO Passwords (Description, SecureCode, CategoryID) VALUES (?, ?, ?)"_s;
        QVERIFY(db_->SQLExecute(insert, {u"pending"_s, QVariant(), 1}));
        QVERIFY(db_->InTransaction());
    }
    if (readersRefused) {
        const QString copy = dir_->filePath(u"copy.db"_s);
        QVERIFY(QFile::copy(db_->DatabaseFile(), copy));
        QCOMPARE(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(db_->DatabaseFile()).constData()),
                 0);
        QVERIFY(!db_->OpenReader());
    }

    const Listed listed = List(*db_, 1);
    const Listed onePass = ListInOnePass(*db_, 1);
    QVERIFY(onePass.ids.size() > 20000);
    QCOMPARE(listed.ids, onePass.ids);
    QCOMPARE(listed.descriptions, onePass.descriptions);
    QCOMPARE(listed.secured, onePass.secured);
    QCOMPARE(listed.descriptions.last() == u"pending"_s, pending);
}

// The readers of a large category stay open between listings: each listing
// must still show what the program's connection has committed since, and
// the readers must close with that connection, so that nothing keeps the
// old file open once a new key has replaced it.
void TestEntryListing::keptReadersFollowTheConnection() {
    if (ThreadCount::Usable() < 2)
        QSKIP("one processor: no reader is opened");
    const int threadsBefore = Threads();
    fillLarge();
    const QString file = QFileInfo(db_->DatabaseFile()).canonicalFilePath();
    QCOMPARE(List(*db_, 1).ids, ListInOnePass(*db_, 1).ids);
    QVERIFY(OpenDescriptors(file) > 1);

    // Changed, removed and added near the end, where the readers read.
    const std::optional<qint64> last = db_->SQLSelectInteger(u"SELECT max(ID) FROM Passwords WHERE CategoryID = 1"_s);
    QVERIFY(last);
    QVERIFY(db_->SQLExecute(u"UPDATE Passwords SET Description = 'changed', SecureCode = 'c' WHERE ID = ?"_s, {*last}));
    QVERIFY(db_->SQLExecute(u"DELETE FROM Passwords WHERE ID = ?"_s, {*last - 1}));
    QVERIFY(db_->SQLExecute(u"INSERT INTO Passwords (Description, CategoryID) VALUES ('added', 1)"_s));
    QVERIFY(db_->Commit());
    Listed listed = List(*db_, 1);
    Listed onePass = ListInOnePass(*db_, 1);
    QCOMPARE(listed.descriptions.last(), u"added"_s);
    QCOMPARE(listed.ids, onePass.ids);
    QCOMPARE(listed.descriptions, onePass.descriptions);
    QCOMPARE(listed.secured, onePass.secured);

    // Locked: the readers go, the connection stays; the next listing opens them again.
    db_->CloseReaders();
    QCOMPARE(OpenDescriptors(file), 1);
    QCOMPARE(List(*db_, 1).ids, onePass.ids);
    QVERIFY(OpenDescriptors(file) > 1);

    // A new key writes a new file in the old one's place: no reader keeps
    // the old one, and the next listing reads the new one.
    QVERIFY(db_->Encrypt(u"a new key"_s));
    QCOMPARE(OpenDescriptors(file + u" (deleted)"_s), 0);
    QCOMPARE(OpenDescriptors(file), 1);
    listed = List(*db_, 1);
    QCOMPARE(listed.ids, ListInOnePass(*db_, 1).ids);
    QVERIFY(OpenDescriptors(file) > 1);
    QVERIFY(Threads() > threadsBefore);

    // Closed: the readers go, and with the last connection the threads that
    // read the encrypted file end (their OpenSSL state with them, before
    // the process's exit). A thread joined may linger in /proc for a moment.
    db_->Close();
    QCOMPARE(OpenDescriptors(file), 0);
    QTRY_COMPARE(Threads(), threadsBefore);
}

// Entries of two categories interleaved unevenly, with runs of one
// category: enough for a category to be read in parts.
void TestEntryListing::fillLarge() {
    QVERIFY(EntryListing(*db_).AddListIndex());
    QRandomGenerator random(2212);
    const QString insert = u"INSERT INTO Passwords (Description, SecureCode, CategoryID) VALUES (?, ?, ?)"_s;
    const QStringList words = {u"Bank"_s, u"Zürich"_s, u"東京"_s, u"mail"_s, u""_s, u"😀 x"_s};
    for (int i = 0; i < 30000; ++i) {
        const int category = random.bounded(10) < 7 ? 1 : 2;
        const QString description = words.at(random.bounded(int(words.size()))) + QString::number(random.bounded(99));
        const QVariant code = random.bounded(5) == 0 ? QVariant(u"c"_s) : QVariant();
        QVERIFY(db_->SQLExecute(insert, {description, code, category}));
    }
    QVERIFY(db_->Commit());
}

// The listing decodes a query's UTF-8 itself; it must give exactly what
// QString::fromUtf8 gives, broken and unusual bytes included.
void TestEntryListing::readsTextsAsQtDecodesThem() {
    // Pieces of well-formed and broken UTF-8: overlong forms, surrogates,
    // values past U+10FFFF, noncharacters, the byte-order mark, cut sequences.
    const QList<QByteArray> pieces = {
        "a",
        "Z",
        " ",
        QByteArray(1, '\0'),
        "\xc3\xa9",
        "\xc3",
        "\xa9",
        "\xe6\x97\xa5",
        "\xe6\x97",
        "\xf0\x9f\x98\x80",
        "\xf0\x9f\x98",
        "\xc0\xaf",
        "\xe0\x80\xaf",
        "\xed\xa0\x80",
        "\xf4\x90\x80\x80",
        "\xef\xbf\xbe",
        "\xef\xbf\xbf",
        "\xef\xb7\x90",
        "\xef\xbb\xbf",
        "\xf8\x88\x80\x80\x80",
        "\xff",
        "\xfe",
        "\xc2\x80",
        "\xdf\xbf",
    };
    QRandomGenerator random(22);
    TextColumn column;
    QStringList expected;
    for (int i = 0; i < 5000; ++i) {
        QByteArray bytes;
        const int count = random.bounded(6);
        for (int j = 0; j < count; ++j)
            bytes += pieces.at(random.bounded(int(pieces.size())));
        column.AppendUtf8(bytes);
        expected << QString::fromUtf8(bytes);
    }
    QCOMPARE(column.ToList(), expected);
}

// A column joined from parts (one of them empty) reads and changes as one
// filled row by row: each part's first row starts its own block.
void TestEntryListing::joinedColumnTakesEdits() {
    std::vector<TextColumn> parts;
    parts.push_back(TextColumn::FromList({u"one"_s, u""_s}));
    parts.emplace_back();
    parts.push_back(TextColumn::FromList({u"three"_s, u"vier"_s}));
    parts.push_back(TextColumn::FromList({u"fünf"_s}));
    TextColumn joined = TextColumn::Join(std::move(parts));
    QCOMPARE(joined.ToList(), (QStringList{u"one"_s, u""_s, u"three"_s, u"vier"_s, u"fünf"_s}));
    joined.Replace(2, u"drei!"_s);
    joined.Remove(0);
    joined.Append(u"six"_s);
    joined.Replace(4, u"sechs"_s);
    QCOMPARE(joined.ToList(), (QStringList{u""_s, u"drei!"_s, u"vier"_s, u"fünf"_s, u"sechs"_s}));
    QCOMPARE(TextColumn::Join({}).Count(), 0);
}

QTEST_MAIN(TestEntryListing)
#include "tst_entry_listing.moc"
