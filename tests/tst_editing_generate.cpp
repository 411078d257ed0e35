// The password generator: the character classes over many draws, the
// length rules, the switches kept in the preferences, and OK copying into
// the entry editor.

#include "core/App.h"
#include "database/RecordSet.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"

#include "data/SupPrefs.h"
#include "editing/GenerateWindow.h"
#include "editing/PasswordWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QVariant>

namespace {

// Builds the characters from first to last, both ends included, in code order: Range('a', 'z')
// gives the 26 lower-case letters.
QString Range(char first, char last) {
    QString text;
    for (char c = first; c <= last; ++c)
        text += QLatin1Char(c);
    return text;
}

}  // namespace

// Drives the password generator through its own widgets, then reads back the widgets and the
// stored preferences. Each refusal's text is compared against the ModalDriver's messages list.
class TestEditingGenerate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void classesOverManyDraws_data();
    void classesOverManyDraws();
    void storedLengthOnOpening_data();
    void storedLengthOnOpening();
    void switchesFollowThePreferences();
    void generateChecks_data();
    void generateChecks();
    void okCopiesIntoTheEditor();

private:
    GenerateWindow* Fresh();

    std::unique_ptr<MainWindowHarness> h;
    ModalDriver* driver = nullptr;
};

// Runs before each test function, once for each data row, with a new harness and a new driver.
void TestEditingGenerate::init() {
    h = std::make_unique<MainWindowHarness>();
    h->Start();
    driver = new ModalDriver;
}

// The check on unexpected runs first, while the driver still exists. The editor is made only by
// okCopiesIntoTheEditor through Instance(), and deleting it here keeps the next test from finding
// it.
void TestEditingGenerate::cleanup() {
    QVERIFY(driver->unexpected.isEmpty());
    delete driver;
    if (PasswordWindow::Exists())
        delete PasswordWindow::Instance();
    h.reset();
}

// Deleting the existing window makes the following Instance() build a new one. The tests then
// expect that window's switches and length to come from the stored preferences.
GenerateWindow* TestEditingGenerate::Fresh() {
    // Closed without its modal loop, a generator is only hidden: start afresh.
    if (ImplicitInstance<GenerateWindow>::Exists())
        delete GenerateWindow::Instance();
    return GenerateWindow::Instance();
}

void TestEditingGenerate::classesOverManyDraws_data() {
    QTest::addColumn<bool>("letters");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<bool>("numbers");
    QTest::addColumn<QString>("allowed");
    const QString lower = Range('a', 'z');
    const QString capitals = Range('A', 'Z');
    const QString digits = Range('0', '9');
    QTest::newRow("letters") << true << false << false << lower;
    QTest::newRow("letters and upper case") << true << true << false << lower + capitals;
    QTest::newRow("numbers") << false << true << true << digits;
    QTest::newRow("everything") << true << true << true << lower + capitals + digits;
    QTest::newRow("letters and numbers") << true << false << true << lower + digits;
}

// 500 draws of 30 characters give 15000 characters. With all 62 allowed characters, each is
// expected about 242 times, so the set of characters seen must equal the allowed set exactly.
void TestEditingGenerate::classesOverManyDraws() {
    QFETCH(bool, letters);
    QFETCH(bool, upper);
    QFETCH(bool, numbers);
    QFETCH(QString, allowed);
    // Through the dialog's own switches, as a user sets them.
    GenerateWindow* generator = Fresh();
    // The "numbers" row checks upper case while letters are off, yet its expected set has no
    // capitals: upper case only adds to letters.
    generator->cbUpper->setChecked(upper);
    generator->cbLetters->setChecked(letters);
    generator->cbNumbers->setChecked(numbers);
    generator->edLength->setText(QStringLiteral("30"));
    QSet<QChar> seen;
    for (int draw = 0; draw < 500; ++draw) {
        generator->btnGenerate->click();
        const QString password = generator->edPassword->text();
        QCOMPARE(password.size(), 30);
        for (const QChar c : password)
            seen << c;
    }
    // No draw raised a message, so every click produced a password rather than a refusal.
    QVERIFY(driver->messages.isEmpty());
    // Every allowed character turns up, and nothing else does.
    QSet<QChar> expected;
    for (const QChar c : allowed)
        expected << c;
    QCOMPARE(seen, expected);
}

// Stored lengths below 1, above 30, fractional or not numeric all show the default 15. "12 chars"
// is shown exactly as stored.
void TestEditingGenerate::storedLengthOnOpening_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("missing") << QString() << "15";
    QTest::newRow("0") << "0"
                       << "15";
    QTest::newRow("31") << "31"
                        << "15";
    QTest::newRow("0.7") << "0.7"
                         << "15";
    QTest::newRow("30.6") << "30.6"
                          << "15";
    QTest::newRow("letters") << "abc"
                             << "15";
    QTest::newRow("1") << "1"
                       << "1";
    QTest::newRow("30") << "30"
                        << "30";
    QTest::newRow("12 with text after") << "12 chars"
                                        << "12 chars";
}

void TestEditingGenerate::storedLengthOnOpening() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    // A null stored value writes nothing, so the "missing" row sees the first-run default.
    if (!stored.isNull())
        SupPrefs::PutPref(QStringLiteral("Length"), stored);
    QCOMPARE(Fresh()->edLength->text(), shown);
}

void TestEditingGenerate::switchesFollowThePreferences() {
    // First-run defaults: letters and copying on, the rest off.
    GenerateWindow* generator = Fresh();
    QVERIFY(generator->cbLetters->isChecked());
    QVERIFY(generator->cbCopy->isChecked());
    QVERIFY(!generator->cbUpper->isChecked());
    QVERIFY(!generator->cbNumbers->isChecked());
    QVERIFY(generator->cbUpper->isEnabled());

    generator->cbUpper->setChecked(true);
    generator->cbLetters->setChecked(false);
    // Unchecking letters disables upper case but leaves it checked, so the saved "Upper" below is
    // still "True".
    QVERIFY(!generator->cbUpper->isEnabled());
    QVERIFY(generator->cbUpper->isChecked());
    generator->cbNumbers->setChecked(true);
    generator->cbCopy->setChecked(false);
    generator->edLength->setText(QStringLiteral("abc"));
    // Escape closes without OK. Even so, every switch reaches the preferences as the strings
    // "True" or "False", and the raw length text "abc" is saved too.
    QTest::keyClick(generator, Qt::Key_Escape);  // settings are kept on every way out

    QCOMPARE(SupPrefs::GetPref(QStringLiteral("Letters")), QStringLiteral("False"));
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("Upper")), QStringLiteral("True"));
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("Numbers")), QStringLiteral("True"));
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("CopyPass")), QStringLiteral("False"));
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("Length")), QStringLiteral("abc"));

    // On reopening, the switches follow those preferences. "abc" is not a valid length, though, so
    // the field shows 15, as in storedLengthOnOpening.
    generator = Fresh();
    QVERIFY(!generator->cbLetters->isChecked());
    QVERIFY(generator->cbUpper->isChecked() && !generator->cbUpper->isEnabled());
    QVERIFY(generator->cbNumbers->isChecked());
    QVERIFY(!generator->cbCopy->isChecked());
    QCOMPARE(generator->edLength->text(), QStringLiteral("15"));
}

// The class check comes before the length check: with no class and length 0, only the class
// message appears. Numbers alone with "many" gets past the class check and fails on length.
// Lengths 1 and 30 are the accepted ends.
void TestEditingGenerate::generateChecks_data() {
    QTest::addColumn<bool>("letters");
    QTest::addColumn<bool>("numbers");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("size");
    const QString classes = QStringLiteral("You must select either include letters or numbers, or both.");
    const QString range = QStringLiteral("You must specify a length between 1 and 30.");
    QTest::newRow("no class, bad length") << false << false << "0" << classes << 0;
    QTest::newRow("0") << true << false << "0" << range << 0;
    QTest::newRow("31") << true << false << "31" << range << 0;
    QTest::newRow("not a number") << false << true << "many" << range << 0;
    QTest::newRow("1") << true << true << "1"
                       << "" << 1;
    QTest::newRow("30") << false << true << "30"
                        << "" << 30;
}

void TestEditingGenerate::generateChecks() {
    QFETCH(bool, letters);
    QFETCH(bool, numbers);
    QFETCH(QString, length);
    QFETCH(QString, message);
    QFETCH(int, size);
    GenerateWindow* generator = Fresh();
    generator->cbLetters->setChecked(letters);
    generator->cbNumbers->setChecked(numbers);
    generator->edLength->setText(length);
    generator->btnGenerate->click();
    QCOMPARE(driver->messages, message.isEmpty() ? QStringList() : QStringList{message});
    // A refused click leaves the password empty and the length text as typed.
    QCOMPARE(generator->edPassword->text().size(), size);
    QCOMPARE(generator->edLength->text(), length);
}

// The editor is made first so OK has a field to copy into. It is set to "old" so any change shows.
void TestEditingGenerate::okCopiesIntoTheEditor() {
    PasswordWindow* editor = PasswordWindow::Instance();
    editor->edFieldValue->setText(QStringLiteral("old"));

    GenerateWindow* generator = Fresh();
    int closed = 0;
    connect(generator, &QDialog::finished, this, [&closed] { ++closed; });
    // OK before any password is generated raises the message and does not finish the dialog;
    // closed counts finished signals.
    generator->btnOk->click();
    QCOMPARE(driver->messages, QStringList{"You must generate a password, or click on Cancel."});
    QCOMPARE(closed, 0);

    generator->btnGenerate->click();
    const QString password = generator->edPassword->text();
    // With no stored length, the default 15 applies.
    QCOMPARE(password.size(), 15);
    generator->btnOk->click();
    QCOMPARE(closed, 1);
    QCOMPARE(editor->edFieldValue->text(), password);

    // With copying off, a second OK leaves the editor's field at the first password.
    generator = Fresh();
    generator->cbCopy->setChecked(false);
    generator->btnGenerate->click();
    generator->btnOk->click();
    QCOMPARE(editor->edFieldValue->text(), password);
}

QTEST_MAIN(TestEditingGenerate)
#include "tst_editing_generate.moc"
