// Locked, the program keeps nothing of the database's entries readable in
// its memory, as a core dump would show it: not in the engine's page cache or
// its readers', not in the lists, their kept sorts or the find's results, nor
// in the memory any of them freed.
#include "browse/FindWindow.h"
#include "core/App.h"
#include "data/Schema.h"
#include "data/SupPrefs.h"
#include "database/Database.h"
#include "editing/PasswordWindow.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/ThreadCount.h"
#include "security/LogInWindow.h"
#include "support/InChild.h"
#include "support/ModalDriver.h"
#include "support/SecretWatch.h"
#include "support/TestDatabase.h"
#include "support/TestHome.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QString kKey = QStringLiteral("Copper Kettle 9");
// More than the listing reads at once, so that the rest is read in parts
// on readers of their own.
constexpr int kEntries = 6000;

// Each kind of text starts with a mark of its own, followed by the entry's
// number. The marks have no letters, so a capitalised or case-folded copy
// holds them unchanged; they are searched as UTF-8 (the engine's pages, the
// find) and as UTF-16 (Qt's strings, the lists).
struct Kind {
    const char* name;
    QByteArrayView utf8;
    QByteArrayView utf16;
};
const Kind kKinds[] = {
    {"masked value", LiteralBytes("]#7~1~"), LiteralBytes(u"]#7~1~")},
    {"notes", LiteralBytes("]#7~2~"), LiteralBytes(u"]#7~2~")},
    {"description", LiteralBytes("]#7~3~"), LiteralBytes(u"]#7~3~")},
};
// What every description ends with, and the find looks for: not the mark,
// so that the search text's own copies are not counted.
const QString kDescriptionEnd = QStringLiteral("~#[");

QString Marked(const Kind& kind, int entry) { return QString::fromUtf8(kind.utf8) + QString::number(100000 + entry); }

// Made in a child process: the test's own memory never holds the texts.
bool MakeDatabase(const QString& path, int entries = kEntries) {
    const int status = InChild([&path, entries] {
        Database db;
        db.SetDatabaseFile(path);
        db.SetEncryptionKey(kKey);
        if (!db.CreateDatabaseFile() || !Schema(db).Create())
            _exit(1);
        // A fixture: thousands of commits need not each reach the disk.
        if (!db.SQLExecute(QStringLiteral("PRAGMA synchronous = OFF")) || !db.Commit())
            _exit(1);
        TestDatabase data(db);
        const qint64 category = data.AddCategory(QStringLiteral("Everything"));
        for (int i = 0; i < entries; ++i) {
            TestDatabase::Entry entry;
            entry.description = Marked(kKinds[2], i) + kDescriptionEnd;
            entry.names = QStringList{QStringLiteral("User"), QStringLiteral("Password")};
            entry.values = QStringList{QStringLiteral("someone"), Marked(kKinds[0], i)};
            entry.masks = QStringList{QStringLiteral("False"), QStringLiteral("True")};
            entry.notes = Marked(kKinds[1], i);
            if (data.AddEntry(category, entry) < 0)
                _exit(1);
        }
        db.Close();
    });
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What is left of one kind of text in memory: its copies, and how many
// entries they are of (a copy cut short counts as one entry more).
struct Left {
    int copies = 0;
    int entries = 0;
};

Left InMemory(const Kind& kind) {
    Left left;
    // Made before the search: nothing it allocates may hold the text. The
    // last one stands for copies cut short.
    std::vector<char> seen(kEntries + 1, 0);
    const auto note = [&](QByteArrayView copy, qsizetype markSize, qsizetype unitSize) {
        ++left.copies;
        int number = 0;
        for (int digit = 0; digit < 6; ++digit) {
            const qsizetype at = markSize + digit * unitSize;
            if (at >= copy.size() || copy[at] < '0' || copy[at] > '9') {
                number = -1;
                break;
            }
            number = number * 10 + (copy[at] - '0');
        }
        const int entry = number - 100000;
        seen[entry >= 0 && entry < kEntries ? size_t(entry) : size_t(kEntries)] = 1;
    };
    SecretWatch::ForEachInMemory(kind.utf8, [&](QByteArrayView copy) { note(copy, kind.utf8.size(), 1); });
    SecretWatch::ForEachInMemory(kind.utf16, [&](QByteArrayView copy) { note(copy, kind.utf16.size(), 2); });
    left.entries = int(std::count(seen.begin(), seen.end(), 1));
    return left;
}

struct AllLeft {
    Left masked;
    Left notes;
    Left descriptions;
};

AllLeft LeftInMemory() { return {InMemory(kKinds[0]), InMemory(kKinds[1]), InMemory(kKinds[2])}; }

QByteArray Described(const AllLeft& left) {
    const auto one = [](const char* name, const Left& kind) {
        return QByteArray(name) + ": " + QByteArray::number(kind.copies) + " copies of " +
               QByteArray::number(kind.entries) + " entries";
    };
    return one("masked values", left.masked) + ", " + one("notes", left.notes) + ", " +
           one("descriptions", left.descriptions);
}

// Locked, no copy of a masked value or of notes is left. Of descriptions
// only those Qt itself laid out as it measured or painted the list's rows
// may be left, in memory Qt freed as it was (no more entries than fit on
// the screen): every copy the program made is overwritten.
bool NothingLeft(const AllLeft& left, int rowsOnScreen) {
    return left.masked.copies == 0 && left.notes.copies == 0 && left.descriptions.entries <= rowsOnScreen;
}

void AnswerPrompt(ModalDriver& driver, std::optional<AllLeft>* leftWhilePrompted) {
    driver.QueueHandler([leftWhilePrompted](QWidget* modal) {
        auto* prompt = qobject_cast<LogInWindow*>(modal);
        if (!prompt) {
            modal->close();
            return;
        }
        if (leftWhilePrompted)
            *leftWhilePrompted = LeftInMemory();
        prompt->edPassword->setText(kKey);
        prompt->btnOk->click();
    });
}

}  // namespace

class TestLockedMemory : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestHome> home;

private Q_SLOTS:
    void cleanup() {
        if (FindWindow::Exists())
            delete FindWindow::Instance();
        if (MainWindow::Exists())
            delete MainWindow::Instance();
        home.reset();
        ThreadCount::SetLeastForTests(0);
    }

    // Unlocked, the entries' texts are in memory (the search sees them);
    // hidden and locked, and while the prompt waits, none is; the right
    // password brings the lists and the find back.
    void nothingOfTheEntriesStaysWhenLocked() {
        // Where the heap cannot be searched the lock and the unlock still
        // run (their threads, the connection closed and opened again).
        const bool searched = SecretWatch::CanSearch();
        home = std::make_unique<TestHome>();
        QCOMPARE(SupPrefs::PrefsFolder(), home->PrefsFolder());  // the data folder, made on demand
        QVERIFY(MakeDatabase(home->DatabasePath()));
        App* app = home->MakeApp();
        // The listing's later rows are read on readers of their own.
        ThreadCount::SetLeastForTests(500);
        ModalDriver driver;
        AnswerPrompt(driver, nullptr);
        app->Event_Open();
        SupPrefs::PutPref(QStringLiteral("Master"), QStringLiteral("True"));
        MainWindow* window = MainWindow::Instance();
        QVERIFY(window->isVisible());
        QCOMPARE(window->PasswordListBox->ListCount(), kEntries);

        // A find over every entry brings every page into the engine's cache.
        FindWindow* find = FindWindow::Instance();
        find->edFind->setText(kDescriptionEnd);
        find->btnFind->click();
        QCOMPARE(find->Listbox1->ListCount(), kEntries);
        // Every entry's texts are found: the search reaches them.
        const AllLeft unlocked = searched ? LeftInMemory() : AllLeft{};
        QVERIFY2(!searched || (unlocked.masked.entries >= kEntries && unlocked.notes.entries >= kEntries &&
                               unlocked.descriptions.entries >= kEntries),
                 Described(unlocked).constData());
        delete find;
        ListBox* list = window->PasswordListBox;
        const int rowsOnScreen = list->viewport()->height() / list->verticalHeader()->defaultSectionSize() + 1;

        QTest::keyClick(list, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!window->isVisible());
        const AllLeft locked = searched ? LeftInMemory() : AllLeft{};
        QVERIFY2(NothingLeft(locked, rowsOnScreen), Described(locked).constData());

        std::optional<AllLeft> whilePrompted;
        AnswerPrompt(driver, searched ? &whilePrompted : nullptr);
        QVERIFY(app->Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")));
        QVERIFY(!driver.HandlersLeft());
        QVERIFY(whilePrompted || !searched);
        QVERIFY2(NothingLeft(whilePrompted.value_or(AllLeft{}), rowsOnScreen),
                 Described(whilePrompted.value_or(AllLeft{})).constData());
        QVERIFY(driver.messages.isEmpty());
        QVERIFY(window->isVisible());
        QCOMPARE(window->PasswordListBox->ListCount(), kEntries);
        find = FindWindow::Instance();
        find->edFind->setText(kDescriptionEnd);
        find->btnFind->click();
        QCOMPARE(find->Listbox1->ListCount(), kEntries);
        if (!searched)
            QSKIP("the heap cannot be searched in this build: the lock and unlock ran, memory was not read");
    }

    // The editor shows an entry's masked value and notes; cancelled, it
    // leaves no copy of the value once the program locks. Not checked: the
    // notes, of which Qt's text box keeps copies out of the program's reach,
    // and what saving leaves.
    void noMaskedValueOfAnEditedEntryStaysWhenLocked() {
        const bool searched = SecretWatch::CanSearch();
        home = std::make_unique<TestHome>();
        QCOMPARE(SupPrefs::PrefsFolder(), home->PrefsFolder());
        QVERIFY(MakeDatabase(home->DatabasePath(), 3));
        App* app = home->MakeApp();
        ModalDriver driver;
        AnswerPrompt(driver, nullptr);
        app->Event_Open();
        SupPrefs::PutPref(QStringLiteral("Master"), QStringLiteral("True"));
        MainWindow* window = MainWindow::Instance();
        QVERIFY(window->isVisible());
        ListBox* list = window->PasswordListBox;
        list->SetListIndex(0);

        std::optional<AllLeft> whileEditing;
        bool shown = false;
        driver.Expect<PasswordWindow>([&](PasswordWindow* editor) {
            // Not read as a text: the test's own copy would stay.
            shown = !editor->edNotes->document()->isEmpty();
            if (searched)
                whileEditing = LeftInMemory();
            editor->btnCancel->click();
        });
        window->EditPassword(false);
        QVERIFY(!driver.HandlersLeft());
        QVERIFY(shown);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!PasswordWindow::Exists());
        // Open, the editor's texts are found: the search reaches them.
        QVERIFY2(!searched || (whileEditing && whileEditing->masked.copies > 0 && whileEditing->notes.copies > 0),
                 Described(whileEditing.value_or(AllLeft{})).constData());

        QTest::keyClick(list, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!window->isVisible());
        const AllLeft locked = searched ? LeftInMemory() : AllLeft{};
        QVERIFY2(locked.masked.copies == 0, Described(locked).constData());
        QVERIFY(driver.messages.isEmpty());
        if (!searched)
            QSKIP("the heap cannot be searched in this build: the editor and the lock ran, memory was not read");
    }
};

QTEST_MAIN(TestLockedMemory)
#include "tst_locked_memory.moc"
