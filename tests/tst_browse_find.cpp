// Find: what matches under each option, what the results list shows and in
// which order, the window's checks and messages, viewing a found entry
// through its secure code, and the options kept between openings.

#include "controls/HelpIcon.h"
#include "core/App.h"
#include "data/SupPrefs.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "platform/WorkerThreads.h"
#include "security/SecureCodeWindow.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"

#include "browse/DeletedViewWindow.h"
#include "browse/FindWindow.h"
#include "data/find/EntrySearch.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The messages expected for an empty database and for a search that is too short, and what the
// content cell shows for a secure-code entry.
const QString kNothingToSearch = QStringLiteral("There are no passwords to search.");
const QString kTooShort = QStringLiteral("You need to enter something more than that.");
const QString kProtected = QStringLiteral("SECURE CODE PROTECTED");

// A result row as "category | description | content".
QStringList Rows(const ListBox* list) {
    QStringList rows;
    for (int row = 0; row < list->ListCount(); ++row)
        rows << QStringList{list->Cell(row, 0), list->Cell(row, 1), list->Cell(row, 2)}.join(QStringLiteral(" | "));
    return rows;
}

// Random texts of characters whose capitals are unusual: longer than
// themselves ("ß" is "SS", "ﬃ" is "FFI"), ASCII from beyond ASCII ("ı",
// "ſ"), pairs of surrogates, combining marks and final sigma among plain
// letters, words split by spaces and line ends.
QString RandomText(QRandomGenerator& random, int length) {
    static const QStringList pieces = {
        u"a"_s, u"s"_s, u"S"_s, u"f"_s, u"i"_s, u"I"_s, u"n"_s,       u"j"_s, u"ß"_s, u"ẞ"_s,
        u"ﬀ"_s, u"ﬃ"_s, u"ﬅ"_s, u"ı"_s, u"İ"_s, u"ſ"_s, u"ŉ"_s,       u"ǰ"_s, u"ΐ"_s, u"σ"_s,
        u"ς"_s, u"Σ"_s, u"ж"_s, u"Ж"_s, u"é"_s, u"É"_s, u"e\u0301"_s, u"𐐨"_s, u"𐐀"_s, u"😀"_s,
        u"ǅ"_s, u"ﬓ"_s, u"Ω"_s, u"ω"_s, u" "_s, u" "_s, u"\n"_s,      u"K"_s, u"k"_s, u"日"_s,
    };
    QString text;
    // Each step adds one whole piece, some of more than one UTF-16 unit. The result can therefore
    // be longer in QChars than length, but is never cut inside a piece.
    for (int i = 0; i < length; ++i)
        text += pieces.at(random.bounded(int(pieces.size())));
    return text;
}

// Whether the search finds the text, by the rule spelled out on whole
// strings: both in capitals unless the case counts, and as a whole word only
// between spaces or the ends.
bool FoundByRule(const QString& text, const QString& search, bool whole, bool caseSensitive) {
    // toUpper may lengthen text, "ß" to "SS", so both sides are put in capitals whole before they
    // are compared.
    const QString haystack = caseSensitive ? text : text.toUpper();
    const QString needle = caseSensitive ? search : search.toUpper();
    if (!whole)
        return haystack.contains(needle);
    // Whole words are found by splitting on spaces alone. "a  bank  b" splits into a, empty, bank,
    // empty, b and so holds "bank", while "first\nbank" stays one piece and does not.
    return haystack.split(u' ').contains(needle);
}

// A hit with everything it tells, to compare whole lists of them.
QString Described(const FindHit& hit) {
    return u"%1 %2 | %3 %4 | %5 %6 | %7"_s.arg(hit.categoryID)
        .arg(hit.category)
        .arg(hit.entryID)
        .arg(hit.description)
        .arg(int(hit.column))
        .arg(hit.secured)
        .arg(hit.text);
}

QStringList Described(const QList<FindHit>& hits) {
    QStringList lines;
    for (const FindHit& hit : hits)
        lines << Described(hit);
    return lines;
}

// Runs pending deleteLater deletions now, so a window closed that way is gone before Exists() is
// checked.
void DeleteLater() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

// A fresh harness and modal driver for each test and data row; cleanup also deletes any Find
// window left over from Instance().
class TestBrowseFind : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void matching_data();
    void matching();
    void capitalsMatchAsTextInCapitals_data();
    void capitalsMatchAsTextInCapitals();
    void resultsComeInCategoryEntryAndColumnOrder();
    void severalConnectionsFindTheSame();
    void changesNotCommittedAreFound();
    void maskedValuesAreNeitherSearchedNorShown();
    void secureCodeEntriesAreFoundByDescriptionOnly();
    void searchChecks_data();
    void searchChecks();
    void refusedSearchKeepsTheResults();
    void failedSearchKeepsTheResults();
    void noResultsLeavesTheListEmpty();
    void viewShowsTheEntryBehindItsCode_data();
    void viewShowsTheEntryBehindItsCode();
    void optionsAreKeptBetweenOpenings();
    void listKeys_data();
    void listKeys();
    void escapeClosesFromTheList_data();
    void escapeClosesFromTheList();
    void returnOrDoubleClickViews_data();
    void returnOrDoubleClickViews();
    void findMenuOpensTheWindow();
    void helpIconOpensTheGuide();

private:
    // Drives the window as the user would. Both options are set on every call, so neither carries
    // over from an earlier search, then Find is clicked, and the window is returned for its list.
    FindWindow* Search(const QString& text, bool whole = false, bool caseSensitive = false);
    // Searches the database directly, without the window; a failed search reads as no hits.
    QList<FindHit> Hits(const QString& text, FindOptions options = {});

    std::unique_ptr<MainWindowHarness> h;
    std::unique_ptr<ModalDriver> driver;
};

void TestBrowseFind::init() {
    h = std::make_unique<MainWindowHarness>();
    h->Start();
    driver = std::make_unique<ModalDriver>();
}

void TestBrowseFind::cleanup() {
    // The Find window outlives a test unless it is deleted here.
    if (FindWindow::Exists())
        delete FindWindow::Instance();
    driver.reset();
    h.reset();
}

FindWindow* TestBrowseFind::Search(const QString& text, bool whole, bool caseSensitive) {
    FindWindow* find = FindWindow::Instance();
    find->cbWhole->setChecked(whole);
    find->cbCase->setChecked(caseSensitive);
    find->edFind->setText(text);
    find->btnFind->click();
    return find;
}

QList<FindHit> TestBrowseFind::Hits(const QString& text, FindOptions options) {
    const auto hits = EntrySearch(*h->app->DB).Find(text, options);
    return hits ? *hits : QList<FindHit>{};
}

void TestBrowseFind::matching_data() {
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("found");

    QTest::newRow("any case, inside a word") << "My Banking login"
                                             << "BANK" << false << false << true;
    QTest::newRow("case-sensitive, other case") << "My Banking login"
                                                << "bank" << false << true << false;
    QTest::newRow("case-sensitive, same case") << "My Banking login"
                                               << "Bank" << false << true << true;
    QTest::newRow("whole word, inside a word") << "My Banking login"
                                               << "bank" << true << false << false;
    QTest::newRow("whole word, any case") << "My BANK login"
                                          << "bank" << true << false << true;
    QTest::newRow("whole word, case-sensitive") << "My BANK login"
                                                << "bank" << true << true << false;
    QTest::newRow("whole word at the ends") << "bank"
                                            << "bank" << true << true << true;
    QTest::newRow("whole word between double spaces") << "a  bank  b"
                                                      << "bank" << true << true << true;
    // Neither line ends nor punctuation separate whole words, and a search holding a space never
    // matches as a whole word.
    QTest::newRow("whole word touching a line end") << "first\nbank"
                                                    << "bank" << true << false << false;
    QTest::newRow("whole word with punctuation") << "my bank, yours"
                                                 << "bank" << true << false << false;
    QTest::newRow("whole word: search with a space") << "my bank login"
                                                     << "bank login" << true << false << false;
    QTest::newRow("substring: search with a space") << "my bank login"
                                                    << "bank login" << false << false << true;
    QTest::newRow("non-ASCII, any case") << "Ärger im Büro"
                                         << "ärger" << false << false << true;
    QTest::newRow("non-ASCII, case-sensitive") << "Ärger im Büro"
                                               << "ärger" << false << true << false;
    QTest::newRow("non-ASCII, whole word") << "kein ärger hier"
                                           << "ÄRGER" << true << false << true;
    // Non-ASCII letters fold case, but are not folded to plain letters: "ärger" does not find
    // "Arger".
    QTest::newRow("non-ASCII search, ASCII text") << "Arger"
                                                  << "ärger" << false << false << false;
    // Search characters are literal: dots, parentheses, percent signs, underscores, question marks
    // and backslashes match only themselves.
    QTest::newRow("dot is literal") << "xa.by"
                                    << "a.b" << false << false << true;
    QTest::newRow("dot matches no other character") << "axb"
                                                    << "a.b" << false << false << false;
    QTest::newRow("parenthesis") << "f(x) = 1"
                                 << "(x" << false << false << true;
    QTest::newRow("percent is literal") << "save 50% now"
                                        << "50%" << true << false << true;
    QTest::newRow("percent matches nothing else") << "5000 now"
                                                  << "50%" << false << false << false;
    QTest::newRow("underscore is literal") << "id a_b"
                                           << "a_b" << false << true << true;
    QTest::newRow("underscore matches no other character") << "id axb"
                                                           << "a_b" << false << false << false;
    QTest::newRow("star and question mark") << "what?"
                                            << "t?" << false << false << true;
    QTest::newRow("backslash") << "C:\\Users"
                               << ":\\u" << false << false << true;
    // The search text reaches the search as it was typed.
    QTest::newRow("search starting with a byte-order mark")
        << u"x \uFEFFabc"_s << u"\uFEFFABC"_s << true << false << true;
    // A search ending in half of a surrogate pair finds nothing in "a?b".
    QTest::newRow("search with half of a pair of surrogates")
        << u"a?b"_s << u"a"_s + QChar(0xD800) << false << true << false;
}

// The description "-" matches none of these searches, so a hit can come only from the notes, and
// its text is then the notes whole.
void TestBrowseFind::matching() {
    QFETCH(QString, notes);
    QFETCH(QString, search);
    QFETCH(bool, whole);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, found);
    const qint64 category = h->AddCategory(QStringLiteral("Home"));
    MainWindowHarness::Entry entry;
    entry.description = QStringLiteral("-");
    entry.notes = notes;
    h->AddEntry(category, entry);

    const QList<FindHit> hits = Hits(search, {whole, caseSensitive});

    QCOMPARE(hits.size(), found ? 1 : 0);
    if (found) {
        QCOMPARE(int(hits.first().column), int(FindColumn::Notes));
        QCOMPARE(hits.first().text, notes);
    }
}

void TestBrowseFind::capitalsMatchAsTextInCapitals_data() {
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("caseSensitive");
    QTest::newRow("any case") << false << false;
    QTest::newRow("any case, whole word") << true << false;
    QTest::newRow("case-sensitive") << false << true;
}

// Random notes searched for pieces of one another and for their capitals
// and small letters: found exactly where the rule finds them.
void TestBrowseFind::capitalsMatchAsTextInCapitals() {
    QFETCH(bool, whole);
    QFETCH(bool, caseSensitive);
    // A fixed seed gives the same notes and searches on every run.
    QRandomGenerator random(2212);
    const qint64 category = h->AddCategory(u"Random"_s);
    QList<qint64> ids;
    QStringList notes;
    for (int i = 0; i < 150; ++i) {
        MainWindowHarness::Entry entry;
        entry.description = u"-"_s;
        entry.notes = RandomText(random, 1 + random.bounded(12));
        ids << h->AddEntry(category, entry);
        notes << entry.notes;
    }
    // Fixed searches for letters whose capitals differ in length or form come first, then sixty
    // pieces of notes, each with its capital and small form.
    QStringList searches = {u"SS"_s, u"ss"_s, u"FFI"_s, u"I"_s, u"S"_s, u"ʼN"_s, u"J"_s, u"Σ"_s, u"ß"_s};
    for (int i = 0; i < 60; ++i) {
        // Whole characters: a search never holds half of a pair of surrogates.
        const QList<uint> characters = notes.at(random.bounded(int(notes.size()))).toUcs4();
        // Takes one to four code points from a random place; mid stops at the end of the text.
        const QList<uint> part = characters.mid(random.bounded(int(characters.size())), 1 + random.bounded(4));
        const QString piece = QString::fromUcs4(reinterpret_cast<const char32_t*>(part.constData()), part.size());
        searches << piece << piece.toUpper() << piece.toLower();
    }
    for (const QString& search : std::as_const(searches)) {
        // Searches without visible text, or with a line end, are skipped.
        if (search.trimmed().isEmpty() || search.contains(u'\n'))
            continue;
        // The expected IDs come in insertion order, which for one category is the order the search
        // must return them in.
        QList<qint64> expected;
        for (qsizetype i = 0; i < notes.size(); ++i)
            if (FoundByRule(notes.at(i), search, whole, caseSensitive))
                expected << ids.at(i);
        const QList<FindHit> hits = Hits(search, {whole, caseSensitive});
        QList<qint64> found;
        for (const FindHit& hit : hits)
            if (hit.column == FindColumn::Notes)
                found << hit.entryID;
        QVERIFY2(found == expected, qPrintable(u"searching for \"%1\""_s.arg(search)));
        // Without their texts the same hits, whose texts read again are the same.
        EntrySearch entries(*h->app->DB);
        const auto bare = entries.FindWithoutTexts(search, {whole, caseSensitive});
        QVERIFY(bare && bare->Size() == hits.size());
        for (qsizetype i = 0; i < hits.size(); ++i) {
            QCOMPARE(bare->EntryID(i), hits.at(i).entryID);
            QCOMPARE(int(bare->Column(i)), int(hits.at(i).column));
            // value_or turns a failed read into a text no hit holds, so the comparison fails.
            QCOMPARE(entries.HitText(bare->At(i)).value_or(u"(failed)"_s), hits.at(i).text);
        }
    }
}

// Work, created before Home, comes first even though Home sorts first by name. Gone is deleted, so
// Lost key is not found.
void TestBrowseFind::resultsComeInCategoryEntryAndColumnOrder() {
    const qint64 work = h->AddCategory(QStringLiteral("Work"));
    const qint64 home = h->AddCategory(QStringLiteral("Home"));
    const qint64 gone = h->AddCategory(QStringLiteral("Gone"));
    MainWindowHarness::Entry both;
    both.description = QStringLiteral("Shop key");
    both.notes = QStringLiteral("key under the mat");
    h->AddEntry(home, both);
    h->AddEntry(work, QStringLiteral("Office key"));
    h->AddEntry(home, QStringLiteral("House key"));
    h->AddEntry(gone, QStringLiteral("Lost key"));
    MainWindowHarness::Entry fields;
    fields.description = QStringLiteral("Server");
    fields.names = QStringList{QStringLiteral("Key"), QStringLiteral("URL")};
    fields.values = QStringList{QStringLiteral("k-1"), QStringLiteral("https://keys.example")};
    fields.file = QStringLiteral("/home/me/keys.txt");
    h->AddEntry(work, fields);
    h->DeleteCategory(gone);

    // Within one entry, the description, field names, field values, file and notes each give their
    // own row, in that order, with names and values joined by " · ". Shop key matches twice;
    // Server matches in its names, values and file but not in its description.
    FindWindow* find = Search(QStringLiteral("key"));

    QCOMPARE(Rows(find->Listbox1), QStringList({
                                       "Work | Office key | Office key",
                                       "Work | Server | Key · URL",
                                       "Work | Server | k-1 · https://keys.example",
                                       "Work | Server | /home/me/keys.txt",
                                       "Home | Shop key | Shop key",
                                       "Home | Shop key | key under the mat",
                                       "Home | House key | House key",
                                   }));
    // A hidden column carries each row's category ID; the first row is selected and Go To is
    // enabled.
    QCOMPARE(find->Listbox1->Cell(0, FindWindow::CategoryIDColumn), QString::number(work));
    QCOMPARE(find->Listbox1->ListIndex(), 0);
    QVERIFY(find->btnGoTo->isEnabled());
    QVERIFY(driver->messages.isEmpty());
}

// Entries read in parts on several connections at once give the same hits
// in the same order as one pass over them: categories out of ID order, a
// category gone, gaps in the entry IDs, masked values and secure codes.
void TestBrowseFind::severalConnectionsFindTheSame() {
    // A fixed seed, so the data and the parts each thread reads are the same on every run.
    QRandomGenerator random(2214);
    QList<qint64> categories;
    for (const QString& name : {u"Work"_s, u"Home"_s, u"Gone"_s, u"Bank"_s})
        categories << h->AddCategory(name);
    std::swap(categories[0], categories[3]);
    for (int i = 0; i < 160; ++i) {
        MainWindowHarness::Entry entry;
        entry.description = RandomText(random, 1 + random.bounded(6));
        entry.names = QStringList{RandomText(random, 3), RandomText(random, 3)};
        entry.values = QStringList{RandomText(random, 4), RandomText(random, 4)};
        entry.masks = QStringList{random.bounded(3) == 0 ? u"True"_s : u"False"_s, u"False"_s};
        entry.notes = RandomText(random, random.bounded(10));
        entry.file = random.bounded(4) == 0 ? RandomText(random, 5) : QString();
        entry.secureCode = random.bounded(8) == 0 ? u"1234"_s : QString();
        h->AddEntry(categories.at(random.bounded(int(categories.size()))), entry);
    }
    // Deleting a category, then removing the entries whose ID leaves 3 on division by 7 or lies
    // from 40 to 70, leaves a category gone and gaps in the IDs.
    h->DeleteCategory(categories.at(2));
    QVERIFY(h->app->DB->SQLExecute(u"DELETE FROM Passwords WHERE ID % 7 = 3 OR ID BETWEEN 40 AND 70"_s));
    QVERIFY(h->app->DB->Commit());

    for (const QString& search : {u"a"_s, u"S"_s, u"ss"_s, u"ﬃ"_s, u"ж"_s, u"i n"_s, u"日"_s}) {
        for (const FindOptions options :
             {FindOptions{false, false}, FindOptions{true, false}, FindOptions{false, true}}) {
            // One thread gives the reference. Three must really be used and give the same hits,
            // field for field and in the same order.
            const auto expected = EntrySearch(*h->app->DB, 1).Find(search, options);
            QVERIFY(expected);
            EntrySearch several(*h->app->DB, 3);
            const auto found = several.Find(search, options);
            QCOMPARE(several.ThreadsUsed(), 3);
            QVERIFY(found);
            QCOMPARE(Described(*found), Described(*expected));
            // The variant without texts must match the reference with each text cleared.
            const auto bare = several.FindWithoutTexts(search, options);
            QVERIFY(bare);
            QList<FindHit> withoutTexts = *expected;
            for (FindHit& hit : withoutTexts)
                hit.text.clear();
            QList<FindHit> given;
            for (qsizetype i = 0; i < bare->Size(); ++i)
                given << bare->At(i);
            QCOMPARE(Described(given), Described(withoutTexts));
        }
    }
}

// Other connections would not see a change not yet committed: the search
// then runs on the program's own connection alone.
void TestBrowseFind::changesNotCommittedAreFound() {
    const qint64 category = h->AddCategory(u"Home"_s);
    h->AddEntry(category, u"Old key"_s);
    // The insert is not committed, so only this connection sees it.
    QVERIFY(h->app->DB->SQLExecute(u"INSERT INTO Passwords (Description, CategoryID) VALUES (?, ?)"_s,
                                   {u"New key"_s, category}));

    EntrySearch entries(*h->app->DB, 3);
    const auto hits = entries.Find(u"key"_s, {});

    QVERIFY(hits);
    QCOMPARE(hits->size(), 2);
    QCOMPARE(hits->at(1).description, u"New key"_s);
    // Three threads were asked for and one was used. The search fell back to the program's own
    // connection, and the uncommitted entry is found second.
    QCOMPARE(entries.ThreadsUsed(), 1);
    // Rolling back removes the uncommitted entry again.
    QVERIFY(h->app->DB->Rollback());
}

void TestBrowseFind::maskedValuesAreNeitherSearchedNorShown() {
    const qint64 category = h->AddCategory(QStringLiteral("Mail"));
    MainWindowHarness::Entry entry;
    entry.description = QStringLiteral("Webmail");
    entry.names = QStringList{QStringLiteral("Username"), QStringLiteral("Password"), QStringLiteral("PIN")};
    entry.values = QStringList{QStringLiteral("alice"), QStringLiteral("zebra stripes"), QStringLiteral("4711")};
    // "True" and "true" both mask.
    entry.masks = QStringList{QStringLiteral("False"), QStringLiteral("True"), QStringLiteral("true")};
    h->AddEntry(category, entry);

    QVERIFY(Hits(QStringLiteral("zebra")).isEmpty());
    QVERIFY(Hits(QStringLiteral("4711")).isEmpty());
    // The masked values leave nothing behind that joins their neighbours.
    QVERIFY(Hits(QStringLiteral("alice zebra")).isEmpty());
    const QList<FindHit> hits = Hits(QStringLiteral("alice"), {false, true});
    QCOMPARE(hits.size(), 1);
    // Masked values show as one star per character: "zebra stripes" gives thirteen and "4711"
    // four. The values are joined by line ends in the hit and by " · " in the list.
    QCOMPARE(hits.first().text, QStringLiteral("alice\n*************\n****"));
    QVERIFY(!hits.first().secured);
    QCOMPARE(Rows(Search(QStringLiteral("alice"))->Listbox1),
             QStringList{QStringLiteral("Mail | Webmail | alice · ************* · ****")});
}

void TestBrowseFind::secureCodeEntriesAreFoundByDescriptionOnly() {
    const qint64 category = h->AddCategory(QStringLiteral("Bank"));
    MainWindowHarness::Entry coded;
    coded.description = QStringLiteral("Vault account");
    coded.names = QStringList{QStringLiteral("Username")};
    coded.values = QStringList{QStringLiteral("vault-user")};
    coded.notes = QStringLiteral("vault notes");
    coded.secureCode = QStringLiteral("1234");
    h->AddEntry(category, coded);
    MainWindowHarness::Entry blankCode = coded;
    blankCode.description = QStringLiteral("Other");
    // A code made of spaces only.
    blankCode.secureCode = QStringLiteral("  ");
    h->AddEntry(category, blankCode);

    FindWindow* find = Search(QStringLiteral("vault"));

    // The blank code is no code: that entry is searched in full.
    QCOMPARE(Rows(find->Listbox1), QStringList({
                                       "Bank | Vault account | " + kProtected,
                                       "Bank | Other | vault-user",
                                       "Bank | Other | vault notes",
                                   }));
    // The coded entry's notes are not searched, so only Other's notes are found.
    QVERIFY(Hits(QStringLiteral("notes")).size() == 1);
}

// An empty database is reported before the length check, even for one letter. Length is counted
// after trimming spaces, and in characters: a single character outside the first plane, two UTF-16
// units, is still too short. An empty field disables Find.
void TestBrowseFind::searchChecks_data() {
    QTest::addColumn<bool>("entries");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("findEnabled");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty database, one letter") << false << "a" << true << kNothingToSearch;
    QTest::newRow("one letter with spaces") << true << " a " << true << kTooShort;
    QTest::newRow("spaces only") << true << "   " << true << kTooShort;
    QTest::newRow("two letters") << true << "ab" << true << QString();
    QTest::newRow("one character beyond the first plane") << true << QStringLiteral("\U0001F511") << true << kTooShort;
    QTest::newRow("empty field") << true << "" << false << QString();
}

void TestBrowseFind::searchChecks() {
    QFETCH(bool, entries);
    QFETCH(QString, typed);
    QFETCH(bool, findEnabled);
    QFETCH(QString, message);
    if (entries)
        h->AddEntry(h->AddCategory(QStringLiteral("Home")), QStringLiteral("Mail"));
    FindWindow* find = FindWindow::Instance();

    find->edFind->setText(typed);
    QCOMPARE(find->btnFind->isEnabled(), findEnabled);
    // Return in the field runs the same checks as the button; with an empty field it shows no
    // message.
    QTest::keyClick(find->edFind, Qt::Key_Return);

    QCOMPARE(driver->messages, message.isEmpty() ? QStringList() : QStringList{message});
    // The text stays as typed, spaces included.
    QCOMPARE(find->edFind->text(), typed);
}

void TestBrowseFind::refusedSearchKeepsTheResults() {
    const qint64 category = h->AddCategory(QStringLiteral("Home"));
    h->AddEntry(category, QStringLiteral("Mail box"));
    h->AddEntry(category, QStringLiteral("Mail server"));
    FindWindow* find = Search(QStringLiteral("mail"));
    find->Listbox1->SetListIndex(1);

    find->edFind->setText(QStringLiteral("m"));
    find->btnFind->click();

    // A refused search leaves the earlier two results, with the second row still selected.
    QCOMPARE(driver->messages, QStringList{kTooShort});
    QCOMPARE(find->Listbox1->ListCount(), 2);
    QCOMPARE(find->Listbox1->ListIndex(), 1);
}

// A search that finds no memory for what it reads is told as the database's
// error, and the results of the last search stay, with their selection.
void TestBrowseFind::failedSearchKeepsTheResults() {
    const qint64 category = h->AddCategory(QStringLiteral("Home"));
    h->AddEntry(category, QStringLiteral("Mail box"));
    h->AddEntry(category, QStringLiteral("Mail server"));
    FindWindow* find = Search(QStringLiteral("mail"));
    find->Listbox1->SetListIndex(1);

    // Every piece read fails, on any worker thread, until StopFailing.
    WorkerThreads::FailPieces("read", 0, WorkerThreads::On::AnyThread);
    Search(QStringLiteral("server"));
    WorkerThreads::StopFailing();

    // A failure count above zero shows the failure was actually reached.
    QVERIFY(WorkerThreads::Failures() > 0);
    QCOMPARE(driver->messages, QStringList{QStringLiteral("Database error: 7\nout of memory")});
    // The list and its selection stay as the last search left them.
    QCOMPARE(find->Listbox1->ListCount(), 2);
    QCOMPARE(find->Listbox1->Cell(0, FindWindow::DescriptionColumn), QStringLiteral("Mail box"));
    QCOMPARE(find->Listbox1->Cell(1, FindWindow::DescriptionColumn), QStringLiteral("Mail server"));
    QCOMPARE(find->Listbox1->ListIndex(), 1);
}

void TestBrowseFind::noResultsLeavesTheListEmpty() {
    h->AddEntry(h->AddCategory(QStringLiteral("Home")), QStringLiteral("Mail"));
    FindWindow* find = Search(QStringLiteral("mail"));
    QCOMPARE(find->Listbox1->ListCount(), 1);

    Search(QStringLiteral("nowhere"));

    // An empty result clears the list and disables Go To, without a message.
    QCOMPARE(find->Listbox1->ListCount(), 0);
    QVERIFY(!find->btnGoTo->isEnabled());
    QVERIFY(driver->messages.isEmpty());
}

void TestBrowseFind::viewShowsTheEntryBehindItsCode_data() {
    QTest::addColumn<QString>("secureCode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("shown");
    QTest::newRow("no code") << ""
                             << "" << true;
    // The code is accepted when typed with other capitals.
    QTest::newRow("code accepted") << "Open Sesame"
                                   << "open sesame" << true;
    QTest::newRow("prompt cancelled") << "Open Sesame"
                                      << "" << false;
}

void TestBrowseFind::viewShowsTheEntryBehindItsCode() {
    QFETCH(QString, secureCode);
    QFETCH(QString, typed);
    QFETCH(bool, shown);
    MainWindowHarness::Entry entry;
    entry.description = QStringLiteral("Bank login");
    entry.names = QStringList{QStringLiteral("Username"), QStringLiteral("Password")};
    entry.values = QStringList{QStringLiteral("alice"), QStringLiteral("s3cret")};
    entry.masks = QStringList{QStringLiteral("False"), QStringLiteral("True")};
    entry.notes = QStringLiteral("Branch in town");
    entry.secureCode = secureCode;
    h->AddEntry(h->AddCategory(QStringLiteral("Money")), entry);
    FindWindow* find = Search(QStringLiteral("bank"));
    // Without a code the hit is the description, which matched. With a code the content cell shows
    // only the protected text.
    QCOMPARE(find->Listbox1->Cell(0, 2), secureCode.isEmpty() ? entry.description : kProtected);

    bool asked = false;
    // The prompt is answered only when the entry has a code.
    if (!secureCode.isEmpty())
        driver->QueueHandler(MainWindowHarness::AnswerSecureCode(typed, &asked));
    QStringList seen;
    if (shown) {
        driver->QueueHandler([&seen](QWidget* modal) {
            auto* view = qobject_cast<DeletedViewWindow*>(modal);
            // Any other modal window is closed so the click can return.
            if (!view) {
                modal->close();
                return;
            }
            seen << view->windowTitle() << view->edDescription->text() << view->edNotes->toPlainText();
            for (int row = 0; row < view->Listbox1->ListCount(); ++row)
                seen << view->Listbox1->Cell(row, 0) + u'=' + view->Listbox1->Cell(row, 1);
            view->btnCancel->click();
        });
    }
    find->btnGoTo->click();

    QCOMPARE(asked, !secureCode.isEmpty());
    // The view shows the entry whole, with the masked password as one star for each character of
    // "s3cret".
    if (shown)
        QCOMPARE(seen,
                 QStringList({"Record Detail", "Bank login", "Branch in town", "Username=alice", "Password=******"}));
    QVERIFY(!driver->HandlersLeft());
    QVERIFY(driver->unexpected.isEmpty());
    QVERIFY(driver->messages.isEmpty());
    // Viewing leaves the result selection where it was.
    QCOMPARE(find->Listbox1->ListIndex(), 0);
}

// Whole and Case are saved on Escape and on the close box, then read back at the next opening; the
// search text is not kept.
void TestBrowseFind::optionsAreKeptBetweenOpenings() {
    FindWindow* find = FindWindow::Instance();
    QVERIFY(!find->cbWhole->isChecked());
    QVERIFY(!find->cbCase->isChecked());
    find->cbWhole->setChecked(true);
    find->edFind->setText(QStringLiteral("left over"));
    find->show();
    QTest::keyClick(find->edFind, Qt::Key_Escape);
    // Lets the deferred deletion run, so the next Instance() builds a new window from the saved
    // options.
    DeleteLater();
    QVERIFY(!FindWindow::Exists());
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("Whole")), QStringLiteral("True"));
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("Case")), QStringLiteral("False"));

    find = FindWindow::Instance();
    QVERIFY(find->cbWhole->isChecked());
    QVERIFY(!find->cbCase->isChecked());
    QVERIFY(find->edFind->text().isEmpty());
    find->cbWhole->setChecked(false);
    find->cbCase->setChecked(true);
    find->show();
    find->close();  // the close box
    DeleteLater();
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("Whole")), QStringLiteral("False"));
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("Case")), QStringLiteral("True"));
}

void TestBrowseFind::listKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("selected");
    // A letter selects the first row whose category starts with it. A letter with no such row
    // leaves the selection on row 0.
    QTest::newRow("letter selects by category") << int(Qt::Key_B) << 1;
    QTest::newRow("Y selects too") << int(Qt::Key_Y) << 2;
    QTest::newRow("letter without a row") << int(Qt::Key_Q) << 0;
    QTest::newRow("arrow moves") << int(Qt::Key_Down) << 1;
}

void TestBrowseFind::listKeys() {
    QFETCH(int, key);
    QFETCH(int, selected);
    // One entry per category, so the rows come as Alpha, Beta, Yankee.
    for (const char* name : {"Alpha", "Beta", "Yankee"})
        h->AddEntry(h->AddCategory(QString::fromLatin1(name)), QStringLiteral("Mail"));
    FindWindow* find = FindWindow::Instance();
    find->show();
    Search(QStringLiteral("mail"));
    QCOMPARE(find->Listbox1->ListCount(), 3);

    QTest::keyClick(find->Listbox1, Qt::Key(key));
    // The window is still there after pending deletions run: a list key does not close it.
    DeleteLater();

    QVERIFY(FindWindow::Exists());
    QCOMPARE(find->Listbox1->ListIndex(), selected);
}

// A search leaves the focus in the result list; Escape closes the window
// from there, with results or without.
void TestBrowseFind::escapeClosesFromTheList_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rows");
    QTest::newRow("with results") << QStringLiteral("mail") << 1;
    QTest::newRow("empty list") << QString() << 0;
}

void TestBrowseFind::escapeClosesFromTheList() {
    QFETCH(QString, text);
    QFETCH(int, rows);
    h->AddEntry(h->AddCategory(QStringLiteral("Web")), QStringLiteral("Mail"));
    FindWindow* find = FindWindow::Instance();
    find->show();
    // Focus can be set and checked only once the window is active.
    QVERIFY(QTest::qWaitForWindowActive(find));
    if (!text.isEmpty())
        Search(text);
    else
        find->Listbox1->setFocus();
    QCOMPARE(find->Listbox1->ListCount(), rows);
    // QTRY waits for the focus to reach the list through events.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(find->Listbox1));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    DeleteLater();

    QVERIFY(!FindWindow::Exists());
}

void TestBrowseFind::returnOrDoubleClickViews_data() {
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("Return") << false;
    QTest::newRow("double-click") << true;
}

// Both act as View on the row chosen.
void TestBrowseFind::returnOrDoubleClickViews() {
    QFETCH(bool, doubleClick);
    h->AddEntry(h->AddCategory(QStringLiteral("Alpha")), QStringLiteral("Mail one"));
    h->AddEntry(h->AddCategory(QStringLiteral("Beta")), QStringLiteral("Mail two"));
    FindWindow* find = FindWindow::Instance();
    find->show();
    Search(QStringLiteral("mail"));
    QVERIFY(QTest::qWaitForWindowExposed(find));
    QString shown;
    driver->QueueHandler([&shown](QWidget* modal) {
        auto* view = qobject_cast<DeletedViewWindow*>(modal);
        if (view)
            shown = view->edDescription->text();
        modal->close();
    });
    if (doubleClick) {
        // Double-clicking the centre of row 1's rectangle picks and views that row.
        QTest::mouseDClick(find->Listbox1->viewport(), Qt::LeftButton, Qt::NoModifier,
                           find->Listbox1->RowRect(1).center());
    } else {
        find->Listbox1->SetListIndex(1);
        QTest::keyClick(find->Listbox1, Qt::Key_Return);
    }
    // Viewing leaves the Find window open.
    QCOMPARE(shown, QStringLiteral("Mail two"));
    QVERIFY(FindWindow::Exists());
    QVERIFY(driver->unexpected.isEmpty());
}

void TestBrowseFind::findMenuOpensTheWindow() {
    h->AddEntry(h->AddCategory(QStringLiteral("Home")), QStringLiteral("Mail"));
    QString title;
    driver->QueueHandler([&title](QWidget* modal) {
        title = modal->windowTitle();
        // Closes the window through its own Close button, so FindPassword returns.
        static_cast<FindWindow*>(modal)->btnClose->click();
    });
    h->window->FindPassword();
    QCOMPARE(title, QStringLiteral("Find"));
    QVERIFY(driver->unexpected.isEmpty());
}

void TestBrowseFind::helpIconOpensTheGuide() {
    // An empty file serves as the guide the desktop is asked to open.
    const QString guide = h->home.Path(QStringLiteral("help.pdf"));
    QFile file(guide);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The override points help at this file, and the recorder catches the launch instead of a real
    // viewer.
    MainWindow::SetHelpFileOverride(guide);
    Desktop::Recorder recorder;
    Desktop::SetRecorder(&recorder);
    QTest::mouseClick(FindWindow::Instance()->Canvas2, Qt::LeftButton);
    // Both hooks are reset before the comparison, so a failed comparison leaves neither set.
    Desktop::SetRecorder(nullptr);
    MainWindow::SetHelpFileOverride(QString());
    QCOMPARE(recorder.launches, QStringList{guide});
}

QTEST_MAIN(TestBrowseFind)
#include "tst_browse_find.moc"
