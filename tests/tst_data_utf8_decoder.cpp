// The one UTF-8 decoder of the list column and the find: it reads exactly
// what QString::fromUtf8 reads, and turns down (for Qt to read) whatever Qt
// would replace.

#include "lists/TextColumn.h"
#include "lists/Utf8Decoder.h"

#include <QTest>

#include <string_view>
#include <vector>

// A data-driven test: each row of readsAsQtDoes_data is run once through readsAsQtDoes.
class TestUtf8Decoder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAsQtDoes_data();
    void readsAsQtDoes();
};

void TestUtf8Decoder::readsAsQtDoes_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Whether the decoder accepts the whole input. When it is false, only Qt's reading counts for
    // the list column.
    QTest::addColumn<bool>("wellFormed");

    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ASCII") << QByteArray("plain text, long enough for words") << true;
    // The embedded zero byte is an ordinary character, not an end. The explicit length 3 keeps it
    // in the QByteArray.
    QTest::newRow("a nul byte") << QByteArray("a\0b", 3) << true;
    QTest::newRow("two, three and four bytes") << QByteArray("\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80") << true;
    QTest::newRow("the last of each length") << QByteArray("\xdf\xbf\xef\xbf\xbd\xf4\x8f\xbf\xbf") << true;
    // Noncharacters are valid code points, so they are accepted and decoded, just as Qt keeps
    // them.
    QTest::newRow("noncharacter U+FFFE") << QByteArray("a\xef\xbf\xbe") << true;
    QTest::newRow("noncharacter U+FFFF") << QByteArray("\xef\xbf\xbf") << true;
    QTest::newRow("noncharacter U+FDD0") << QByteArray("x\xef\xb7\x90y") << true;
    QTest::newRow("noncharacter U+1FFFE") << QByteArray("\xf0\x9f\xbf\xbe") << true;
    QTest::newRow("noncharacter U+10FFFF") << QByteArray("\xf4\x8f\xbf\xbf") << true;
    // Qt drops a leading byte-order mark, and the decoder must do the same to give an equal
    // string.
    QTest::newRow("byte-order mark at the start (dropped)") << QByteArray(
                                                                   "\xef\xbb\xbf"
                                                                   "abc")
                                                            << true;
    QTest::newRow("byte-order mark alone") << QByteArray("\xef\xbb\xbf") << true;
    // Whatever Qt does with the second mark, the decoder's output must match it exactly.
    QTest::newRow("two byte-order marks at the start") << QByteArray(
                                                              "\xef\xbb\xbf\xef\xbb\xbf"
                                                              "a")
                                                       << true;
    QTest::newRow("byte-order mark inside (kept)") << QByteArray(
                                                          "a\xef\xbb\xbf"
                                                          "b")
                                                   << true;
    // Overlong, surrogate, out-of-range and cut sequences are all rejected as a whole, since Qt
    // would replace them.
    QTest::newRow("overlong two bytes") << QByteArray(
                                               "a\xc0\xaf"
                                               "b")
                                        << false;
    QTest::newRow("overlong two bytes, C1") << QByteArray("\xc1\xbf") << false;
    QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf") << false;
    QTest::newRow("overlong three bytes, just under U+0800") << QByteArray("\xe0\x9f\xbf") << false;
    QTest::newRow("overlong four bytes") << QByteArray("\xf0\x80\x80\xaf") << false;
    QTest::newRow("overlong four bytes, just under U+10000") << QByteArray("\xf0\x8f\xbf\xbf") << false;
    QTest::newRow("high surrogate") << QByteArray("\xed\xa0\x80") << false;
    QTest::newRow("low surrogate") << QByteArray("a\xed\xbf\xbfz") << false;
    QTest::newRow("surrogate pair in six bytes") << QByteArray("\xed\xa0\xbd\xed\xb8\x80") << false;
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
    QTest::newRow("lead byte F5") << QByteArray("\xf5\x80\x80\x80") << false;
    QTest::newRow("five bytes") << QByteArray("\xf8\x88\x80\x80\x80") << false;
    QTest::newRow("FE and FF") << QByteArray("\xfe\xff") << false;
    QTest::newRow("stray continuation byte") << QByteArray("ab\x80") << false;
    QTest::newRow("cut at the end") << QByteArray("ab\xe6\x97") << false;
    QTest::newRow("cut four bytes at the end") << QByteArray("\xf0\x9f\x98") << false;
    QTest::newRow("cut before ASCII") << QByteArray("\xe6\x97z") << false;
    // A cut sequence followed by a complete character: the whole input is still rejected.
    QTest::newRow("cut before another character") << QByteArray("\xc3\xe6\x97\xa5") << false;
    QTest::newRow("lone lead byte before a byte-order mark") << QByteArray("\xe2\xef\xbb\xbf") << false;
    QTest::newRow("cut after a byte-order mark") << QByteArray("\xef\xbb\xbf\xc3") << false;
    // The bad byte comes after a full run of eight ASCII bytes, so a check must also reach bytes
    // past the first eight.
    QTest::newRow("broken after eight ASCII bytes") << QByteArray("12345678\xff") << false;
}

// Well-formed text decodes to exactly QString::fromUtf8's characters (the
// character after a cut sequence is never swallowed by it); anything else is
// turned down as a whole, and the list column then takes Qt's reading.
void TestUtf8Decoder::readsAsQtDoes() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, wellFormed);
    // The view takes the explicit size, so embedded zero bytes are part of the text.
    const std::string_view text(bytes.constData(), size_t(bytes.size()));
    // Qt's reading is the reference for both the decoder and the list column.
    const QString qt = QString::fromUtf8(bytes);

    QCOMPARE(Utf8Decoder::IsWellFormed(text), wellFormed);
    // No UTF-8 sequence turns into more UTF-16 units than it has bytes (four bytes become at most
    // two units), so size + 1 units is room enough.
    std::vector<char16_t> units(size_t(bytes.size()) + 1);
    // Returns one past the last unit written, or nullptr for ill-formed input, which the next
    // check ties to wellFormed.
    const char16_t* const end = Utf8Decoder::ToUtf16(text, units.data());
    QCOMPARE(end != nullptr, wellFormed);
    // The units are compared with Qt only when decoding succeeded, since a null end leaves no
    // length to read.
    if (end)
        QCOMPARE(QStringView(units.data(), end - units.data()).toString(), qt);

    // Whether the decoder accepted the bytes or Qt read them, both appended entries must equal
    // Qt's string. Appending twice checks that the two entries stay apart.
    TextColumn column;
    column.AppendUtf8(bytes);
    column.AppendUtf8(bytes);
    QCOMPARE(column.ToList(), QStringList({qt, qt}));
}

QTEST_GUILESS_MAIN(TestUtf8Decoder)
#include "tst_data_utf8_decoder.moc"
