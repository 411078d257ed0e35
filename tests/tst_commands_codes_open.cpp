// Setting and removing secure codes on the selected entries, and opening
// their web addresses and files.

#include "core/App.h"
#include "data/SupPrefs.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"

#include "core/Pictures.h"
#include "database/RecordSet.h"
#include "security/SecureCodeWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

// Answers one secure-code prompt: types the code and pushes OK, or Cancel
// when the code is empty. Records the prompt's description line.
ModalDriver::Handler AnswerPrompt(QStringList* seen, const QString& typed) {
    // Any modal that is not a SecureCodeWindow is left untouched. The recorded description tells
    // which prompt was answered: the batch prompt for a new code, or one entry's gate quoted by
    // its description.
    return [seen, typed](QWidget* modal) {
        auto* prompt = qobject_cast<SecureCodeWindow*>(modal);
        if (!prompt)
            return;
        *seen << prompt->stDescription->text();
        if (typed.isEmpty()) {
            ModalDriver::Click(prompt, QStringLiteral("btnCancel"));
        } else {
            prompt->edSecureCode->setText(typed);
            ModalDriver::Click(prompt, QStringLiteral("btnOK"));
        }
    };
}

}  // namespace

// Each test starts a fresh harness and main window and adds entries to one "Web" category. It
// selects them and queues answers for the secure-code prompts in the order they will appear, then
// reads open requests back from a Desktop Recorder.
class TestCommandsCodesOpen : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void setSecureCode_data();
    void setSecureCode();
    void cancellingTheNewCodeChangesNothing();
    void removeSecureCode();
    void aFailedWriteIsReportedOnce();
    void aFailedCommitKeepsTheOldCodes();
    void aFailedRollbackStopsTheLoop();
    void openURL();
    void openURLNeedsASelection_data();
    void openURLNeedsASelection();
    void addressesReachTheOpenerOnlyAsAddresses_data();
    void addressesReachTheOpenerOnlyAsAddresses();

private:
    qint64 Add(const QString& description, const QString& code, const QStringList& names = {},
               const QStringList& values = {}, const QString& file = {});
    QString CodeOf(qint64 id);
    void SelectAll();

    // Rebuilt in init and reset in cleanup, so no window state carries over between tests.
    std::unique_ptr<MainWindowHarness> h;
    MainWindow* w = nullptr;
    // Desktop is given a pointer to this member, so tests clear it by assignment and never replace
    // the object.
    Desktop::Recorder recorder;
    // Every entry added by Add goes into this category.
    qint64 category = 0;
};

void TestCommandsCodesOpen::init() {
    h = std::make_unique<MainWindowHarness>();
    w = h->Start();
    // Cleared before it is registered so that requests from an earlier test do not count.
    recorder = Desktop::Recorder();
    Desktop::SetRecorder(&recorder);
    category = h->AddCategory(QStringLiteral("Web"));
}

void TestCommandsCodesOpen::cleanup() { h.reset(); }

qint64 TestCommandsCodesOpen::Add(const QString& description, const QString& code, const QStringList& names,
                                  const QStringList& values, const QString& file) {
    MainWindowHarness::Entry entry;
    entry.description = description;
    entry.secureCode = code;
    entry.names = names;
    entry.values = values;
    entry.file = file;
    return h->AddEntry(category, entry);
}

QString TestCommandsCodesOpen::CodeOf(qint64 id) {
    // Reads straight from the Passwords table, so the check does not rest on what the list shows.
    auto rs = h->app->DB->SQLSelect(QStringLiteral("SELECT SecureCode FROM Passwords WHERE ID = ?"), {id});
    // "(missing)" tells an absent row apart from an entry whose code is empty.
    return rs && !rs->IsEOF() ? rs->IdxField(1).StringValue() : QStringLiteral("(missing)");
}

void TestCommandsCodesOpen::SelectAll() {
    // Loads the list for the first category and selects every row, so commands act on the whole
    // batch.
    w->UpdateCategoryList(0);
    for (int row = 0; row < w->PasswordListBox->ListCount(); ++row)
        w->PasswordListBox->SetSelected(row, true);
}

// B's existing code guards it: changing that code needs B's own gate answered first.
void TestCommandsCodesOpen::setSecureCode_data() {
    QTest::addColumn<QString>("oldCodeAnswer");  // the answer to B's own gate; "" = Cancel
    QTest::addColumn<QString>("codeOfB");
    QTest::newRow("gate passed") << "old"
                                 << "new";
    QTest::newRow("gate refused") << ""
                                  << "old";
}

// Prompts come as the batch prompt for the new code, then the gate of each entry that already has
// a code, so handlers are queued in that order.
void TestCommandsCodesOpen::setSecureCode() {
    QFETCH(QString, oldCodeAnswer);
    QFETCH(QString, codeOfB);
    const qint64 a = Add(QStringLiteral("A"), QString());
    const qint64 b = Add(QStringLiteral("B"), QStringLiteral("old"));
    const qint64 c = Add(QStringLiteral("C"), QString());
    SelectAll();
    QStringList prompts;
    ModalDriver driver;
    // Surrounding spaces are trimmed before storing, as CodeOf(a) reading "new" shows.
    driver.QueueHandler(AnswerPrompt(&prompts, QStringLiteral("  new  ")));
    driver.QueueHandler(AnswerPrompt(&prompts, oldCodeAnswer));
    w->SetSecureCode();
    // Only B gets a gate; A and C have no code and receive the new one either way.
    QCOMPARE(prompts, (QStringList{"Set secure code for selected items.", "\"B\""}));
    QVERIFY(driver.messages.isEmpty());
    QCOMPARE(CodeOf(a), QStringLiteral("new"));
    QCOMPARE(CodeOf(b), codeOfB);
    QCOMPARE(CodeOf(c), QStringLiteral("new"));
    // The refreshed list shows the padlock on every protected entry.
    for (int row = 0; row < 3; ++row)
        QCOMPARE(w->PasswordListBox->RowPicture(row).toImage(), padlock_16().toImage());
    // It is reloaded, so only the row at the old position stays selected.
    QCOMPARE(MainWindowHarness::SelectedRows(w->PasswordListBox), QList<int>{0});
    QVERIFY(driver.unexpected.isEmpty());
}

// With a single entry the prompt says "this item" instead of "selected items", and Cancel leaves
// the code empty and the selection as it was.
void TestCommandsCodesOpen::cancellingTheNewCodeChangesNothing() {
    const qint64 a = Add(QStringLiteral("A"), QString());
    w->UpdateCategoryList(0);
    w->UpdatePasswordList(0);
    QStringList prompts;
    ModalDriver driver;
    driver.QueueHandler(AnswerPrompt(&prompts, QString()));
    w->SetSecureCode();
    QCOMPARE(prompts, QStringList{"Set secure code for this item."});
    QCOMPARE(CodeOf(a), QString());
    QCOMPARE(MainWindowHarness::SelectedRows(w->PasswordListBox), QList<int>{0});
}

// Each protected entry is gated on its own; B has no code and is never prompted.
void TestCommandsCodesOpen::removeSecureCode() {
    const qint64 a = Add(QStringLiteral("A"), QStringLiteral("one"));
    const qint64 b = Add(QStringLiteral("B"), QString());
    const qint64 c = Add(QStringLiteral("C"), QStringLiteral("three"));
    SelectAll();
    QStringList prompts;
    ModalDriver driver;
    driver.QueueHandler(AnswerPrompt(&prompts, QStringLiteral("ONE")));  // typed codes ignore case
    // Cancelling C's gate keeps C's code, while A's removal still goes through.
    driver.QueueHandler(AnswerPrompt(&prompts, QString()));
    w->RemoveSecureCode();
    QCOMPARE(prompts, (QStringList{"\"A\"", "\"C\""}));
    QVERIFY(driver.messages.isEmpty());
    QCOMPARE(CodeOf(a), QString());
    QCOMPARE(CodeOf(b), QString());
    QCOMPARE(CodeOf(c), QStringLiteral("three"));
}

// A trigger aborts every update of B's row, so the writes to A and C succeed and B fails; the user
// gets one message for the batch rather than one per failed entry.
void TestCommandsCodesOpen::aFailedWriteIsReportedOnce() {
    const qint64 a = Add(QStringLiteral("A"), QString());
    const qint64 b = Add(QStringLiteral("B"), QString());
    const qint64 c = Add(QStringLiteral("C"), QString());
    QVERIFY(h->app->DB->SQLExecute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Passwords WHEN OLD.ID = ") +
                                   QString::number(b) + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'kept'); END")));
    // Committed so that the trigger is in place before the command makes its own writes.
    QVERIFY(h->app->DB->Commit());
    SelectAll();
    QStringList prompts;
    ModalDriver driver;
    driver.QueueHandler(AnswerPrompt(&prompts, QStringLiteral("new")));
    w->SetSecureCode();
    QCOMPARE(driver.messages, QStringList{"The secure code for some items could not be set."});
    QCOMPARE(CodeOf(a), QStringLiteral("new"));
    QCOMPARE(CodeOf(b), QString());
    QCOMPARE(CodeOf(c), QStringLiteral("new"));

    driver.messages.clear();
    // Reloading selects A at row 0; row 1, B, is added so that the removal hits the trigger again.
    w->UpdatePasswordList(0);
    w->PasswordListBox->SetSelected(1, true);
    driver.QueueHandler(AnswerPrompt(&prompts, QStringLiteral("new")));  // A's gate
    // The failed update of B brings up the removal message, while A's code is still removed.
    w->RemoveSecureCode();
    QCOMPARE(driver.messages, QStringList{"The secure code for some items could not be removed."});
    QCOMPARE(CodeOf(a), QString());
}

// With commits to Passwords refused, neither change is kept: both entries keep their old codes,
// and the failure is reported once.
void TestCommandsCodesOpen::aFailedCommitKeepsTheOldCodes() {
    const qint64 a = Add(QStringLiteral("A"), QString());
    const qint64 b = Add(QStringLiteral("B"), QStringLiteral("old"));
    h->RefuseCommits("Passwords");
    SelectAll();
    QStringList prompts;
    ModalDriver driver;
    driver.QueueHandler(AnswerPrompt(&prompts, QStringLiteral("new")));
    driver.QueueHandler(AnswerPrompt(&prompts, QStringLiteral("old")));  // B's gate
    w->SetSecureCode();
    QCOMPARE(driver.messages, QStringList{"The secure code for some items could not be set."});
    QCOMPARE(CodeOf(a), QString());
    QCOMPARE(CodeOf(b), QStringLiteral("old"));
    QVERIFY(h->app->DB->Commit());  // nothing was left open
    // A commit that now succeeds still leaves A empty, so the refused change was undone rather
    // than left pending.
    QCOMPARE(CodeOf(a), QString());
}

// A write that fails and cannot be undone stops the loop: the program says
// so and quits, and no later entry gets the code.
void TestCommandsCodesOpen::aFailedRollbackStopsTheLoop() {
    const qint64 a = Add(QStringLiteral("A"), QString());
    const qint64 b = Add(QStringLiteral("B"), QString());
    const qint64 c = Add(QStringLiteral("C"), QString());
    QVERIFY(h->app->DB->SQLExecute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Passwords WHEN OLD.ID = ") +
                                   QString::number(b) + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'kept'); END")));
    QVERIFY(h->app->DB->Commit());
    // B's update fails and its rollback is refused too, which the command treats as fatal.
    h->RefuseRollbacks();
    SelectAll();
    QStringList prompts;
    ModalDriver driver;
    driver.QueueHandler(AnswerPrompt(&prompts, QStringLiteral("new")));
    w->SetSecureCode();
    // The database error text is shown instead of the batch message.
    QCOMPARE(driver.messages, QStringList{"Database error: 23\nnot authorized"});
    QVERIFY(h->app->IsQuitting());
    QVERIFY(h->app->DB->Connect());
    // A's update was made before B failed, so it persists; C was never reached.
    QCOMPARE(CodeOf(a), QStringLiteral("new"));
    QCOMPARE(CodeOf(b), QString());
    QCOMPARE(CodeOf(c), QString());
}

// Only fields named URL, matched without regard to case, are opened, and empty ones are skipped; a
// field named " URL" with a leading space is not. An existing attached file is launched, and a
// missing one is skipped without a message.
void TestCommandsCodesOpen::openURL() {
    const QString existing = h->home.Path(QStringLiteral("statement.pdf"));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // In list order: A two addresses (the first empty) and a file; B protected;
    // C a lower-case, masked address and a file that is gone; D nothing to open.
    Add(QStringLiteral("A"), QString(), {"URL", "User", "url"}, {"", "alice", "https://a.example/login"}, existing);
    Add(QStringLiteral("B"), QStringLiteral("b"), {"URL"}, {"https://b.example"});
    Add(QStringLiteral("C"), QString(), {"Url", " URL"}, {"https://c.example/path?q=1", "https://not.an.address"},
        h->home.Path(QStringLiteral("gone.txt")));
    Add(QStringLiteral("D"), QString());
    SelectAll();
    QStringList prompts;
    ModalDriver driver;
    // Cancelling B's gate skips B without stopping the other entries.
    driver.QueueHandler(AnswerPrompt(&prompts, QString()));
    // The action returns true here, and also when nothing is selected.
    QVERIFY(w->_PasswordOpenURL_Action());
    QCOMPARE(prompts, QStringList{"\"B\""});
    QCOMPARE(recorder.urls, (QStringList{"https://a.example/login", "https://c.example/path?q=1"}));
    QCOMPARE(recorder.launches, QStringList{existing});
    QVERIFY(driver.messages.isEmpty());

    // Only the selected entries are opened; a passed gate opens the entry.
    recorder = Desktop::Recorder();
    // Only row 1, B, is selected now, so only B's address is opened.
    w->UpdatePasswordList(1);
    driver.QueueHandler(AnswerPrompt(&prompts, QStringLiteral("b")));
    QVERIFY(w->_PasswordOpenURL_Action());
    QCOMPARE(recorder.urls, QStringList{"https://b.example"});
    QVERIFY(recorder.launches.isEmpty());
}

void TestCommandsCodesOpen::openURLNeedsASelection_data() {
    QTest::addColumn<bool>("withEntries");
    QTest::newRow("empty list") << false;
    QTest::newRow("nothing selected") << true;
}

// UpdatePasswordList(-1) leaves no row selected. Opening URLs then reports the missing selection,
// while setting or removing codes returns silently.
void TestCommandsCodesOpen::openURLNeedsASelection() {
    QFETCH(bool, withEntries);
    if (withEntries)
        Add(QStringLiteral("A"), QString(), {"URL"}, {"https://a.example"});
    w->UpdateCategoryList(0);
    w->UpdatePasswordList(-1);
    ModalDriver driver;
    QVERIFY(w->_PasswordOpenURL_Action());
    QCOMPARE(driver.messages, QStringList{"There are no selected passwords, open URL cannot be performed."});
    QVERIFY(recorder.urls.isEmpty());
    // Setting and removing codes say nothing without a selection.
    driver.messages.clear();
    w->SetSecureCode();
    w->RemoveSecureCode();
    QVERIFY(driver.messages.isEmpty());
    // No prompt appeared either, since none was queued and none was recorded as unexpected.
    QVERIFY(driver.unexpected.isEmpty());
}

// Accepted forms pass through as written, except that a space is percent-encoded. Each refused row
// looks like an option, holds spaces or shell syntax, is a relative path or lacks a scheme.
void TestCommandsCodesOpen::addressesReachTheOpenerOnlyAsAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("handed");  // what the opener gets; empty: refused
    QTest::newRow("https") << "https://bank.example/login?next=%2F"
                           << "https://bank.example/login?next=%2F";
    QTest::newRow("mailto") << "mailto:help@bank.example"
                            << "mailto:help@bank.example";
    QTest::newRow("file") << "file:///home/alice/card.pdf"
                          << "file:///home/alice/card.pdf";
    QTest::newRow("capital scheme, text kept") << "HTTPS://Bank.Example/A"
                                               << "HTTPS://Bank.Example/A";
    QTest::newRow("letters beyond ASCII kept") << "https://bank.example/\u00e4?q=\u00fc"
                                               << "https://bank.example/\u00e4?q=\u00fc";
    QTest::newRow("a space in a URL, encoded") << "https://bank.example/a b"
                                               << "https://bank.example/a%20b";
    QTest::newRow("absolute path") << "/home/alice/card.pdf"
                                   << "/home/alice/card.pdf";
    QTest::newRow("option") << "-x"
                            << "";
    QTest::newRow("long option") << "--help"
                                 << "";
    QTest::newRow("option-like scheme") << "-x:y"
                                        << "";
    QTest::newRow("two words") << "a b"
                               << "";
    QTest::newRow("shell substitution") << "$(x)"
                                        << "";
    QTest::newRow("relative path") << "./-x"
                                   << "";
    QTest::newRow("without a scheme") << "www.bank.example"
                                      << "";
}

// Nothing of an entry reaches the opener as one of its options: an address
// is handed over as a URL with a scheme, as it stands where it is a valid
// one, or as a file's absolute path; anything else is refused with a
// message that does not show the (perhaps masked) value.
void TestCommandsCodesOpen::addressesReachTheOpenerOnlyAsAddresses() {
    QFETCH(QString, address);
    QFETCH(QString, handed);
    Add(QStringLiteral("A"), QString(), {"URL"}, {address});
    SelectAll();
    ModalDriver driver;
    QVERIFY(w->_PasswordOpenURL_Action());
    // Each test adds one address, so the recorder holds at most one URL.
    QCOMPARE(recorder.urls, handed.isEmpty() ? QStringList() : QStringList{handed});
    if (handed.isEmpty()) {
        QCOMPARE(driver.messages.size(), 1);
        QVERIFY2(driver.messages[0].startsWith(QStringLiteral("A web address was not opened: it does not begin "
                                                              "with a scheme such as \"https:\"")),
                 qPrintable(driver.messages[0]));
        // The refusal must not echo the value, which may be a masked one.
        QVERIFY(!driver.messages[0].contains(address));
    } else {
        QCOMPARE(driver.messages, QStringList());
    }
}

// QTEST_MAIN runs each private slot with init and cleanup around it. The moc include supplies the
// Q_OBJECT code for the class defined here.
QTEST_MAIN(TestCommandsCodesOpen)
#include "tst_commands_codes_open.moc"
