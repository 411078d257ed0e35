// The find's text matching on stored UTF-8: whether a text holds the search
// text is exactly what QString says of the same text (read with fromUtf8, in
// capitals with toUpper unless the case counts), broken and unusual UTF-8
// included, and masked field values are left out or shown as stars.

#include "data/find/Capitals.h"
#include "data/find/MaskedValues.h"
#include "data/find/SearchText.h"

#include <QRandomGenerator>
#include <QTest>

#include <cstring>
#include <string>
#include <string_view>

using namespace Qt::StringLiterals;

namespace {

// Wraps the array's bytes as a view without copying, so each view is good only while that
// QByteArray lives unchanged; every call below passes a named local or a member that outlives the
// call.
std::string_view View(const QByteArray& bytes) { return {bytes.constData(), size_t(bytes.size())}; }

// The rule on whole strings: both in capitals unless the case counts, and as
// a whole word only between spaces or the ends.
bool FoundByRule(const QByteArray& stored, const QString& search, FindOptions options) {
    // Reading with fromUtf8 first means the rule and the search under test are compared on the
    // same decoded text, replacement characters included.
    const QString text = QString::fromUtf8(stored);
    // toUpper can make text longer. "Straße" becomes "STRASSE", so a case-blind search for "ss"
    // finds it, as a row of matches_data checks.
    const QString haystack = options.caseSensitive ? text : text.toUpper();
    const QString needle = options.caseSensitive ? search : search.toUpper();
    // The emptiness test comes after the capitals. An empty search matches nothing rather than
    // everything, which the "empty search" row expects.
    if (needle.isEmpty())
        return false;
    if (!options.wholeWord)
        return haystack.contains(needle);
    // Words are split only at U+0020, so a line end stays inside a word: "first\nbank" holds no
    // word "BANK". A needle holding a space can never equal one piece, so "bank login" is never
    // found as a whole word.
    return haystack.split(u' ').contains(needle);
}

// The packed values with each masked one emptied, worked out on whole lines.
QByteArray LeftOutByRule(const QByteArray& values, const QByteArray& masks) {
    // No values give an empty result whatever the masks say, as the "no values" row expects with a
    // True mask.
    if (values.isEmpty())
        return values;
    QList<QByteArray> lines = values.split('\n');
    // Empty masks give no mask lines, so no line is emptied.
    const QList<QByteArray> maskLines = masks.isEmpty() ? QList<QByteArray>() : masks.split('\n');
    // Lines past the shorter list are kept as they are. Values "a\nb\nc" with masks "True" empty
    // only the first line, giving "\nb\nc".
    for (qsizetype i = 0; i < lines.size() && i < maskLines.size(); ++i)
        if (maskLines.at(i).compare("true", Qt::CaseInsensitive) == 0)
            lines[i].clear();
    // Joining with the same separator keeps an emptied line's place: "alice\nsecret" with the
    // second masked gives "alice\n".
    return lines.join('\n');
}

// Failure messages show stored text as spaced hex because it may be broken UTF-8 or unprintable.
QString Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); }

// Every combination of the two options. The random tests run each case under all four.
const FindOptions kAllOptions[] = {{false, false}, {true, false}, {false, true}, {true, true}};

// Names the options in failure messages. A whole-word, case-sensitive search reads "whole word,
// case-sensitive".
QString Options(FindOptions options) {
    return u"%1%2"_s.arg(options.wholeWord ? u"whole word"_s : u"substring"_s,
                         options.caseSensitive ? u", case-sensitive"_s : u""_s);
}

// Pieces of stored text: letters whose capitals are unusual (longer than
// themselves, ASCII from beyond ASCII, pairs of surrogates, combining marks),
// ASCII, spaces and line ends...
const QList<QByteArray>& Letters() {
    // Built once, on the first call, and kept for the whole run; callers get a reference, never a
    // copy.
    static const QList<QByteArray> pieces = [] {
        QList<QByteArray> made;
        // Each piece goes in as UTF-8 bytes, so several-character pieces such as "word", or a
        // letter with its combining mark, enter the random text whole.
        for (const QString& letters :
             {u"a"_s,  u"s"_s,      u"S"_s,    u"f"_s,    u"i"_s,       u"I"_s, u"n"_s, u"k"_s, u"ß"_s, u"ẞ"_s,
              u"ﬀ"_s,  u"ﬃ"_s,      u"ı"_s,    u"İ"_s,    u"ſ"_s,       u"ŉ"_s, u"ǰ"_s, u"ΐ"_s, u"σ"_s, u"ς"_s,
              u"Σ"_s,  u"ж"_s,      u"é"_s,    u"É"_s,    u"e\u0301"_s, u"𐐨"_s, u"𐐀"_s, u"😀"_s, u"ǅ"_s, u"K"_s,
              u"日"_s, u"\uFFFD"_s, u"word"_s, u"WORD"_s, u" "_s,       u" "_s, u" "_s, u"\n"_s})
            made << letters.toUtf8();
        return made;
    }();
    return pieces;
}

// ...and UTF-8 Qt reads in its own way: noncharacters, byte-order marks,
// overlong forms, surrogates, cut sequences, stray bytes.
const QList<QByteArray>& Odd() {
    // Appended as raw bytes, not through toUtf8, so each piece stays exactly as written.
    static const QList<QByteArray> pieces = [] {
        QList<QByteArray> made;
        made << "\xef\xbf\xbe"
             << "\xef\xbf\xbf"
             << "\xef\xb7\x90"
             << "\xf4\x8f\xbf\xbf"
             << "\xef\xbb\xbf"
             << "\xc0\xaf"
             << "\xe0\x80\xaf"
             << "\xed\xa0\x80"
             << "\xf4\x90\x80\x80"
             << "\xe6\x97"
             << "\xc3"
             << "\x80"
             << "\xff";
        return made;
    }();
    return pieces;
}

// The seed of the random texts: a new one each run unless
// BRINDLECOVE_TEST_SEED gives one, told with every failure.
quint32 Seed() {
    // given is set only when the variable exists and reads as a number. Otherwise a system seed is
    // used.
    bool given = false;
    const quint32 seed = qEnvironmentVariableIntValue("BRINDLECOVE_TEST_SEED", &given);
    // The seed is printed with every failure, so setting the variable to it repeats the same texts
    // and searches.
    return given ? seed : QRandomGenerator::system()->generate();
}

// With `odd`, one piece in four is odd UTF-8.
QByteArray RandomStored(QRandomGenerator& random, int pieces, bool odd) {
    // Pieces are joined byte by byte, so a cut sequence from Odd() can meet the bytes of the next
    // piece and be read together with them.
    QByteArray bytes;
    for (int i = 0; i < pieces; ++i) {
        // The one-in-four draw happens only when odd is set, because && skips it otherwise.
        const QList<QByteArray>& from = odd && random.bounded(4) == 0 ? Odd() : Letters();
        // bounded(n) gives 0 to n-1, and neither list is empty, so the index is always in range.
        bytes += from.at(random.bounded(int(from.size())));
    }
    return bytes;
}

// A search for a piece of the text as Qt reads it, in its own case, in
// capitals or in small letters.
QString RandomSearch(QRandomGenerator& random, const QByteArray& stored) {
    // The search is cut in code points rather than UTF-16 units, so a piece never starts or ends
    // inside a surrogate pair.
    const QList<uint> characters = QString::fromUtf8(stored).toUcs4();
    // A text with no characters, such as zero pieces, still gets a search. Its capitals are two
    // letters long.
    if (characters.isEmpty())
        return u"ß"_s;
    // The piece takes one to four characters from a random start; mid stops at the end. With three
    // characters, a start of 2 and a length of 4, one character is taken.
    const QList<uint> part = characters.mid(random.bounded(int(characters.size())), 1 + random.bounded(4));
    // toUcs4 returns uint values and fromUcs4 takes char32_t; both are 32-bit code points, so the
    // cast only changes the pointer type.
    const QString piece = QString::fromUcs4(reinterpret_cast<const char32_t*>(part.constData()), part.size());
    // The piece is kept, put in capitals or put in small letters with equal odds, so the
    // case-sensitive options meet both same-case and other-case searches.
    switch (random.bounded(3)) {
    case 0:
        return piece;
    case 1:
        return piece.toUpper();
    default:
        return piece.toLower();
    }
}

}  // namespace

// SearchText, Capitals and MaskedValues are checked against the whole-string rules above. The
// _data pairs run once per row; the other tests loop over seeded random texts.
class TestSearchText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matches_data();
    void matches();
    void matchesAsQStringDoes();
    void capitalsAreQtCapitals();
    void maskedValues_data();
    void maskedValues();
    void matchesValuesWithMaskedLeftOut();
};

// Each row is checked twice, against FoundByRule and against SearchText, so a wrong expectation in
// the table fails as well as a wrong search.
void TestSearchText::matches_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<bool>("found");

    QTest::newRow("any case") << QByteArray("My Banking login") << u"bANK"_s << false << false << true;
    QTest::newRow("case-sensitive, other case") << QByteArray("My Banking") << u"bank"_s << false << true << false;
    // Seventeen bytes put the X after two full groups of eight, at the very end of the text.
    QTest::newRow("at the very end, past the words of eight")
        << QByteArray("0123456789abcdefX") << u"x"_s << false << false << true;
    QTest::newRow("needle longer than the text") << QByteArray("abc") << u"abcd"_s << false << false << false;
    QTest::newRow("empty search") << QByteArray("abc") << QString() << false << false << false;
    QTest::newRow("whole word between spaces") << QByteArray("a  bank  b") << u"BANK"_s << true << false << true;
    QTest::newRow("whole word, second place only") << QByteArray("banks bank") << u"bank"_s << true << true << true;
    QTest::newRow("whole word touching a line end") << QByteArray("first\nbank") << u"bank"_s << true << false << false;
    QTest::newRow("whole word with a space")
        << QByteArray("my bank login") << u"bank login"_s << true << false << false;
    QTest::newRow("sharp s is two capitals") << QByteArray("Straße") << u"STRASSE"_s << false << false << true;
    QTest::newRow("one of the two capitals") << QByteArray("Straße") << u"ss"_s << false << false << true;
    QTest::newRow("dotless i is ASCII in capitals") << QByteArray("\xc4\xb1") << u"I"_s << false << false << true;
    QTest::newRow("ligature ffi") << QByteArray(
                                         "o\xef\xac\x83"
                                         "ce")
                                  << u"OFFICE"_s << false << false << true;
    QTest::newRow("beyond the first plane") << QByteArray("\xf0\x90\x90\xa8") << u"𐐀"_s << false << false << true;
    QTest::newRow("non-ASCII search, ASCII text") << QByteArray("Arger") << u"ärger"_s << false << false << false;
    // The percent sign and the underscore must match themselves, not act as patterns.
    QTest::newRow("literal percent and underscore") << QByteArray("50%_x") << u"0%_"_s << false << true << true;
    // The search ends in a lone high surrogate, which no decoded stored text holds, so nothing is
    // found.
    QTest::newRow("half of a pair of surrogates finds nothing")
        << QByteArray("a?b") << u"a"_s + QChar(0xD800) << false << false << false;

    // UTF-8 that Qt reads in its own way.
    QTest::newRow("noncharacter") << QByteArray("x\xef\xbf\xbey") << u"\uFFFEY"_s << false << false << true;
    QTest::newRow("noncharacter, case-sensitive")
        << QByteArray("x\xef\xb7\x90y") << u"x\uFDD0y"_s << false << true << true;
    QTest::newRow("byte-order mark at the start is not read") << QByteArray(
                                                                     "\xef\xbb\xbf"
                                                                     "abc def")
                                                              << u"abc"_s << true << false << true;
    QTest::newRow("byte-order mark at the start, case-sensitive") << QByteArray(
                                                                         "\xef\xbb\xbf"
                                                                         "abc def")
                                                                  << u"abc"_s << true << true << true;
    QTest::newRow("searching for the byte-order mark at the start") << QByteArray(
                                                                           "\xef\xbb\xbf"
                                                                           "abc")
                                                                    << u"\uFEFFa"_s << false << true << false;
    QTest::newRow("byte-order mark inside is part of the word") << QByteArray(
                                                                       "x \xef\xbb\xbf"
                                                                       "abc")
                                                                << u"abc"_s << true << false << false;
    QTest::newRow("byte-order mark inside is found") << QByteArray(
                                                            "x \xef\xbb\xbf"
                                                            "abc")
                                                     << u"\uFEFFABC"_s << true << false << true;
    QTest::newRow("overlong form is two replacements") << QByteArray(
                                                              "a\xc0\xaf"
                                                              "b")
                                                       << u"A\uFFFD\uFFFDB"_s << false << false << true;
    QTest::newRow("overlong form is no slash") << QByteArray(
                                                      "a\xc0\xaf"
                                                      "b")
                                               << u"/"_s << false << true << false;
    QTest::newRow("surrogate is three replacements") << QByteArray(
                                                            "a\xed\xa0\x80"
                                                            "b")
                                                     << u"a\uFFFD\uFFFD\uFFFDb"_s << false << true << true;
    QTest::newRow("cut sequence keeps the next letter") << QByteArray(
                                                               "\xe6\x97"
                                                               "Ab")
                                                        << u"ab"_s << false << false << true;
    QTest::newRow("cut sequence at the end") << QByteArray("ab\xe6\x97") << u"b\uFFFD\uFFFD"_s << false << true << true;
    QTest::newRow("broken text, whole word") << QByteArray("\xff word \xff") << u"WORD"_s << true << false << true;
    QTest::newRow("broken text keeps its capitals") << QByteArray(
                                                           "stra\xc3\x9f"
                                                           "e \xff")
                                                    << u"STRASSE"_s << false << false << true;
}

void TestSearchText::matches() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, search);
    QFETCH(bool, whole);
    QFETCH(bool, caseSensitive);
    QFETCH(bool, found);
    // The options are built in the same field order as kAllOptions: whole word first, then case.
    const FindOptions options{whole, caseSensitive};
    // The table states the rule itself...
    QCOMPARE(FoundByRule(stored, search, options), found);
    // ...which the search follows on the stored bytes.
    QCOMPARE(SearchText(search, options).Matches(View(stored)), found);
}

// Random texts with letters beyond ASCII and broken UTF-8, searched for
// pieces of themselves under every option: found exactly where QString
// finds them.
void TestSearchText::matchesAsQStringDoes() {
    // One seed drives every round, so a failure's message is enough to repeat the whole run.
    const quint32 seed = Seed();
    QRandomGenerator random(seed);
    for (int round = 0; round < 3000; ++round) {
        // Texts of zero to thirty-nine pieces; half the rounds let odd UTF-8 in.
        const QByteArray stored = RandomStored(random, random.bounded(40), random.bounded(2) == 0);
        // A separate plain text of one to six pieces gives searches that may be missing from the
        // stored text.
        const QByteArray other = RandomStored(random, 1 + random.bounded(6), false);
        // One round in four searches for a piece of the other text, so misses are tested as well
        // as hits.
        const QString search = RandomSearch(random, random.bounded(4) == 0 ? other : stored);
        for (const FindOptions options : kAllOptions) {
            const bool expected = FoundByRule(stored, search, options);
            // The message carries the seed, the search, the options and the stored bytes in hex:
            // all that is needed to rerun the case.
            QVERIFY2(SearchText(search, options).Matches(View(stored)) == expected,
                     qPrintable(u"seed %1: \"%2\" (%3) in [%4]: QString says %5"_s.arg(seed)
                                    .arg(search, Options(options), Hex(stored))
                                    .arg(expected)));
        }
    }
}

// Capitals made on the stored bytes are QString's capitals, and ASCII eight
// bytes at a time those of each byte.
void TestSearchText::capitalsAreQtCapitals() {
    const quint32 seed = Seed();
    QRandomGenerator random(seed);
    // One buffer is reused for every round.
    WipedBytes buffer;
    for (int round = 0; round < 2000; ++round) {
        const QByteArray stored = RandomStored(random, random.bounded(40), random.bounded(4) == 0);
        const auto capitals = Capitals::OfUtf8(View(stored), buffer);
        // Well-formed means the bytes survive a round trip through QString unchanged. A leading
        // byte-order mark is allowed because fromUtf8 drops it, so the rest after its three bytes
        // is compared instead.
        const bool wellFormed =
            QString::fromUtf8(stored).toUtf8() == stored ||
            (stored.startsWith("\xef\xbb\xbf") && QString::fromUtf8(stored).toUtf8() == stored.mid(3));
        // OfUtf8 must give capitals exactly for well-formed text and nothing otherwise.
        QVERIFY2(capitals.has_value() == wellFormed, qPrintable(u"seed %1: [%2]"_s.arg(seed).arg(Hex(stored))));
        if (capitals)
            QVERIFY2(QByteArray(capitals->data(), qsizetype(capitals->size())) ==
                         QString::fromUtf8(stored).toUpper().toUtf8(),
                     qPrintable(u"seed %1: [%2]"_s.arg(seed).arg(Hex(stored))));
    }
    // Every ASCII byte is tried at each of the eight places. The other bytes sit next to the
    // letter ranges ('{' after z, '@' before A, '`' before a), so only a to z may change.
    for (int byte = 0; byte < 0x80; ++byte) {
        for (int place = 0; place < 8; ++place) {
            QByteArray word("a{@z`Z. ", 8);
            word[place] = char(byte);
            quint64 eight;
            // memcpy loads the eight bytes whatever their alignment. The result is copied back out
            // the same way, so byte order does not matter.
            std::memcpy(&eight, word.constData(), 8);
            eight = Capitals::OfAscii(eight);
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(&eight), 8),
                     QString::fromLatin1(word).toUpper().toLatin1());
        }
    }
}

void TestSearchText::maskedValues_data() {
    QTest::addColumn<QByteArray>("values");
    QTest::addColumn<QByteArray>("masks");
    QTest::addColumn<QByteArray>("leftOut");
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<bool>("anyMasked");

    QTest::newRow("none masked") << QByteArray("alice\nsecret") << QByteArray("False\nFalse")
                                 << QByteArray("alice\nsecret") << QByteArray("alice\nsecret") << false;
    QTest::newRow("second masked") << QByteArray("alice\nsecret") << QByteArray("False\nTrue") << QByteArray("alice\n")
                                   << QByteArray("alice\n******") << true;
    QTest::newRow("first masked") << QByteArray("pin\nbob") << QByteArray("True\nFalse") << QByteArray("\nbob")
                                  << QByteArray("***\nbob") << true;
    // Stars count characters, not bytes, in text beyond ASCII.
    QTest::newRow("a star per character") << QByteArray("p\xc3\xa4ss\xf0\x9f\x98\x80") << QByteArray("True")
                                          << QByteArray() << QByteArray("*****") << true;
    QTest::newRow("a mark in any case") << QByteArray("a\nb\nc") << QByteArray("tRUE\nfalse\nTRUE")
                                        << QByteArray("\nb\n") << QByteArray("*\nb\n*") << true;
    QTest::newRow("more than true is not a mark")
        << QByteArray("a\nb") << QByteArray("Truex\n True") << QByteArray("a\nb") << QByteArray("a\nb") << false;
    QTest::newRow("fewer masks than values")
        << QByteArray("a\nb\nc") << QByteArray("True") << QByteArray("\nb\nc") << QByteArray("*\nb\nc") << true;
    // Any looks only at the masks, so a True with no value under it still counts.
    QTest::newRow("more masks than values")
        << QByteArray("a") << QByteArray("False\nTrue\nTrue") << QByteArray("a") << QByteArray("a") << true;
    // Empty values keep their lines; an empty masked line shows no stars.
    QTest::newRow("empty lines kept") << QByteArray("\n\nx\n") << QByteArray("True\nTrue\nTrue\nTrue")
                                      << QByteArray("\n\n\n") << QByteArray("\n\n*\n") << true;
    QTest::newRow("no values") << QByteArray() << QByteArray("True") << QByteArray() << QByteArray() << true;
}

void TestSearchText::maskedValues() {
    QFETCH(QByteArray, values);
    QFETCH(QByteArray, masks);
    QFETCH(QByteArray, leftOut);
    QFETCH(QByteArray, shown);
    WipedBytes out;
    // LeftOut's result is checked, against the table and against the rule, before Shown is handed
    // the same buffer.
    MaskedValues::LeftOut(View(values), View(masks), out);
    QCOMPARE(QByteArray(out.data(), qsizetype(out.size())), leftOut);
    QCOMPARE(QByteArray(out.data(), qsizetype(out.size())), LeftOutByRule(values, masks));
    const std::string_view stars = MaskedValues::Shown(View(values), View(masks), out);
    QCOMPARE(QByteArray(stars.data(), qsizetype(stars.size())), shown);
    QFETCH(bool, anyMasked);
    QCOMPARE(MaskedValues::Any(View(masks)), anyMasked);
}

// Field values with random masks: found exactly where QString finds the
// search in the values with the masked ones emptied, searches across line
// ends included.
void TestSearchText::matchesValuesWithMaskedLeftOut() {
    const quint32 seed = Seed();
    QRandomGenerator random(seed);
    // An empty mask line never masks; a lower-case "true" does.
    const QByteArray markers[] = {"True", "False", "", "true"};
    for (int round = 0; round < 2000; ++round) {
        QList<QByteArray> valueLines;
        QList<QByteArray> maskLines;
        const int lines = 1 + random.bounded(4);
        for (int line = 0; line < lines; ++line) {
            // Line ends inside a value become spaces, so value lines and mask lines pair one to
            // one.
            valueLines << RandomStored(random, random.bounded(6), random.bounded(3) == 0).replace('\n', ' ');
            maskLines << markers[random.bounded(4)];
        }
        const QByteArray values = valueLines.join('\n');
        const QByteArray masks = maskLines.join('\n');
        // The text a search may see, with the masked values emptied.
        const QByteArray leftOut = LeftOutByRule(values, masks);
        // A third of the searches come from the unmasked values, so text that only a masked value
        // holds must not be found.
        const QString search = RandomSearch(random, random.bounded(3) == 0 ? values : leftOut);
        for (const FindOptions options : kAllOptions) {
            // The expectation is worked out on the joined text, line ends included, so a search
            // reaching across two values is judged as QString would judge it.
            const bool expected = FoundByRule(leftOut, search, options);
            QVERIFY2(SearchText(search, options).MatchesValues(View(values), View(masks)) == expected,
                     qPrintable(u"seed %1: \"%2\" (%3) in [%4] masked [%5]: QString says %6"_s.arg(seed)
                                    .arg(search, Options(options), Hex(values), Hex(masks))
                                    .arg(expected)));
        }
    }
}

QTEST_GUILESS_MAIN(TestSearchText)
#include "tst_data_search_text.moc"
