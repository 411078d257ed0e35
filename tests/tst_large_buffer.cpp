// A large buffer holds every byte asked for, from a 2 MB boundary (where a
// huge page can start), at sizes around a huge page.

#include "lists/LargeBuffer.h"

#include <QTest>

#include <cstdint>
#include <cstring>

class TestLargeBuffer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void holdsWhatIsWritten_data();
    void holdsWhatIsWritten();
};

void TestLargeBuffer::holdsWhatIsWritten_data() {
    QTest::addColumn<qsizetype>("bytes");
    // 2 << 20 is 2 MB, the huge-page boundary. The rows sit just below it, on it, just above it,
    // and between its multiples.
    const qsizetype huge = qsizetype(2) << 20;
    QTest::newRow("one byte") << qsizetype(1);
    QTest::newRow("a huge page less one") << huge - 1;
    QTest::newRow("a huge page") << huge;
    QTest::newRow("a huge page and one") << huge + 1;
    QTest::newRow("two and a half huge pages") << huge * 5 / 2;
}

void TestLargeBuffer::holdsWhatIsWritten() {
    QFETCH(qsizetype, bytes);
    LargeBuffer buffer{size_t(bytes)};
    auto* const data = static_cast<unsigned char*>(buffer.Data());
    QVERIFY(data);
    // The start address modulo 2 MB must be zero.
    QCOMPARE(reinterpret_cast<std::uintptr_t>(data) % (std::uintptr_t(2) << 20), std::uintptr_t(0));
    // Writes at*7 cut to a byte, which repeats only every 256 bytes, so a lost or repeated byte at
    // a page boundary shows up as a mismatch.
    for (qsizetype at = 0; at < bytes; ++at)
        data[at] = static_cast<unsigned char>(at * 7);
    for (qsizetype at = 0; at < bytes; ++at)
        if (data[at] != static_cast<unsigned char>(at * 7))
            QFAIL(qPrintable(QStringLiteral("byte %1 changed").arg(at)));
}

QTEST_MAIN(TestLargeBuffer)
#include "tst_large_buffer.moc"
