// Entries and categories of any 64-bit ID, as a file edited by another tool
// holds them: every command acts on exactly the row chosen. Beside it lie
// the rows a cut or failed read of its ID would reach instead: the same ID
// in its lower 32 bits, 0, the largest and the smallest 32-bit IDs, -1.

#include "autofill/LaunchWindow.h"
#include "browse/DeletedWindow.h"
#include "core/App.h"
#include "core/Globals.h"
#include "core/SupMisc.h"
#include "data/SupPrefs.h"
#include "database/RecordSet.h"
#include "editing/CategoryWindow.h"
#include "editing/MoveToWindow.h"
#include "editing/PasswordWindow.h"
#include "keystrokes/KeyboardState.h"
#include "keystrokes/RecordingKeySynth.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "security/SecureCodeWindow.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"

#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <limits>

namespace {

// The points where a 32-bit signed or unsigned ID would overflow; kIds builds its edge values from
// them.
constexpr qint64 kTwoTo31 = qint64(1) << 31;
constexpr qint64 kTwoTo32 = qint64(1) << 32;

// Every ID planted, by the name a test row gives it.
const QList<QPair<const char*, qint64>> kIds = {
    {"0", 0},
    {"2^31-1", kTwoTo31 - 1},
    {"2^31", kTwoTo31},
    {"2^32+5", kTwoTo32 + 5},
    {"-3", -3},
    {"-1", -1},
    {"5", 5},
    {"-2^31", -kTwoTo31},
    {"2^63-1", std::numeric_limits<qint64>::max()},
    {"-2^63", std::numeric_limits<qint64>::min()},
};
// The IDs a command is run on (the others are there as neighbours only).
const QList<const char*> kChosen = {"0", "2^31-1", "2^31", "2^32+5", "-3", "-1", "2^63-1", "-2^63"};

// Maps a data row's name back to its ID through kIds. A name not in kIds ends the whole run with
// qFatal rather than returning a value.
qint64 IdNamed(const QString& name) {
    for (const auto& [named, id] : kIds)
        if (name == QLatin1String(named))
            return id;
    qFatal("no ID named %s", qPrintable(name));
}

// Decimal text of an ID, as used in descriptions and in the keys Rows builds.
QString Number(qint64 id) { return QString::number(id); }

// A user name of small letters that spells the ID (digit d as the d-th
// letter, the sign as "n"), so that typing it needs no Shift.
QString Letters(qint64 id) {
    // -3 gives "nd": the sign becomes n, and 3 becomes the letter three after a.
    QString letters;
    for (const QChar c : Number(id))
        letters += c == u'-' ? QChar(u'n') : QChar(u'a' + (c.unicode() - u'0'));
    return letters;
}

// First row whose cell in `column` equals `text` exactly, or -1. Callers use -1 both to fail a
// selection and to confirm that a row is gone.
int RowNamed(const ListBox* list, int column, const QString& text) {
    for (int row = 0; row < list->ListCount(); ++row)
        if (list->Cell(row, column) == text)
            return row;
    return -1;
}

}  // namespace

// Drives a real main window and its database through a harness, with a fresh window for each data
// row. The database rows are compared before and after each command, so a write to any row but the
// chosen one shows up.
class TestLargeIds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void idReadsOnlyWhatAListWrites_data();
    void idReadsOnlyWhatAListWrites();
    void entryCommands_data();
    void entryCommands();
    void categoryCommands_data();
    void categoryCommands();
    void unreadableIdNamesNothing_data();
    void unreadableIdNamesNothing();

private:
    // Gives the row `from` of `table` the ID `to`, as another tool may.
    void Renumber(const char* table, qint64 from, qint64 to);
    // Categories "Test" and "Other"; in "Test" an entry "E<ID>" of each ID
    // of kIds, and in the trash an entry "T<ID>" of each; "Test" selected.
    void PlantEntries();
    // Every row of Passwords, Deleted and Categories: "Passwords/<ID>" to
    // "description|category ID|secure code", "Categories/<ID>" to the name.
    QMap<QString, QString> Rows();
    // What changed from `before` to now, sorted: "- <key>" gone, "~ <key> <value>"
    // changed, "+ <table> <value>" new (under an ID of the database's choosing).
    QStringList ChangesSince(const QMap<QString, QString>& before);
    void Select(ListBox* list, const QString& name);

    std::unique_ptr<MainWindowHarness> h;
    MainWindow* w = nullptr;
    std::unique_ptr<ModalDriver> driver;
    Desktop::Recorder recorder;
    QStringList keys;
    qint64 test = 0;
    qint64 other = 0;
};

// Opened URLs go to the recorder and synthesized keys into keys instead of the desktop. The
// keyboard state is fixed, and delete confirmation is turned off so commands run without that
// prompt.
void TestLargeIds::init() {
    h = std::make_unique<MainWindowHarness>();
    w = h->Start();
    driver = std::make_unique<ModalDriver>();
    recorder = Desktop::Recorder();
    Desktop::SetRecorder(&recorder);
    keys.clear();
    // Every key synthesizer made from here on appends what it types to keys, which the
    // auto-complete row compares.
    KeySynth::SetFactory([this] { return std::make_unique<RecordingKeySynth>(&keys); });
    KeyboardState::SetFixed(KeyboardState::Fixed{});
    // A static flag in Globals, so it is reset before each row.
    Globals::AbortParsing = false;
    SupPrefs::PutPref(QStringLiteral("ConfirmDelete"), QStringLiteral("False"));
    // Each row plants a few dozen rows, each committed: the disk need not wait for them.
    QVERIFY(h->app->DB->SQLExecute(QStringLiteral("PRAGMA synchronous = OFF")));
    QVERIFY(h->app->DB->Commit());
}

// Undoes init: clears the key factory and the fixed keyboard state, and deletes the LaunchWindow
// and DeletedWindow singletons if a row opened them, so the next row's Instance() builds new ones.
// Then it releases the driver and the harness.
void TestLargeIds::cleanup() {
    KeySynth::SetFactory({});
    KeyboardState::SetFixed(std::nullopt);
    if (LaunchWindow::Exists())
        delete LaunchWindow::Instance();
    if (DeletedWindow::Exists())
        delete DeletedWindow::Instance();
    driver.reset();
    h.reset();
}

// Rewrites the primary key in SQL, outside the program, and commits. IDs the program would not
// hand out, such as 0, negatives and 2^63-1, come to exist this way.
void TestLargeIds::Renumber(const char* table, qint64 from, qint64 to) {
    QVERIFY(h->app->DB->SQLExecute(QStringLiteral("UPDATE %1 SET ID = ? WHERE ID = ?").arg(QLatin1String(table)),
                                   {to, from}));
    QVERIFY(h->app->DB->Commit());
}

// Snapshots every row of the three tables, keyed by table and ID, so that ChangesSince can find
// any row touched besides the chosen one.
QMap<QString, QString> TestLargeIds::Rows() {
    QMap<QString, QString> rows;
    for (const char* table : {"Passwords", "Deleted"}) {
        auto rs = h->app->DB->SQLSelect(
            QStringLiteral("SELECT ID, Description, CategoryID, SecureCode FROM %1").arg(QLatin1String(table)));
        // IdxField counts from 1 in select order: 1 is ID, 2 Description, 3 CategoryID and 4
        // SecureCode. A null result set adds nothing.
        for (; rs && !rs->IsEOF(); rs->MoveNext())
            rows.insert(QLatin1String(table) + u'/' + Number(rs->IdxField(1).IntegerValue()),
                        rs->IdxField(2).StringValue() + u'|' + Number(rs->IdxField(3).IntegerValue()) + u'|' +
                            rs->IdxField(4).StringValue());
    }
    auto rs = h->app->DB->SQLSelect(QStringLiteral("SELECT ID, Category FROM Categories"));
    for (; rs && !rs->IsEOF(); rs->MoveNext())
        rows.insert(QStringLiteral("Categories/") + Number(rs->IdxField(1).IntegerValue()),
                    rs->IdxField(2).StringValue());
    return rows;
}

// Trashing E5 gives "- Passwords/5" and "+ Deleted E5|<Test's ID>|"; the new row's ID is left out
// because the database picks it.
QStringList TestLargeIds::ChangesSince(const QMap<QString, QString>& before) {
    const QMap<QString, QString> now = Rows();
    QStringList changes;
    for (auto row = before.cbegin(); row != before.cend(); ++row) {
        if (!now.contains(row.key()))
            changes << QStringLiteral("- ") + row.key();
        else if (now.value(row.key()) != row.value())
            changes << QStringLiteral("~ ") + row.key() + u' ' + now.value(row.key());
    }
    // section() keeps only what is before the slash, so a new row is named by its table, not its
    // ID.
    for (auto row = now.cbegin(); row != now.cend(); ++row)
        if (!before.contains(row.key()))
            changes << QStringLiteral("+ ") + row.key().section(u'/', 0, 0) + u' ' + row.value();
    // Sorted so that neither map order nor table order matters against the sorted expected list.
    changes.sort();
    return changes;
}

// AddEntry and AddTrashed return the IDs the database chose. Renumber then moves each row onto its
// planted ID, so both tables hold every kIds value.
void TestLargeIds::PlantEntries() {
    test = h->AddCategory(QStringLiteral("Test"));
    other = h->AddCategory(QStringLiteral("Other"));
    for (const auto& [name, planted] : kIds) {
        MainWindowHarness::Entry entry;
        entry.description = QStringLiteral("E") + Number(planted);
        entry.names = {QStringLiteral("Username"), QStringLiteral("URL")};
        entry.values = {Letters(planted), QStringLiteral("https://e%1.example/").arg(planted)};
        // Auto-complete types a tab and then Username, which Letters spelled from the ID, so the
        // keys typed show which entry was read.
        entry.cmd = QStringLiteral("\t<Username>");
        Renumber("Passwords", h->AddEntry(test, entry), planted);
        Renumber("Deleted", h->AddTrashed(test, QStringLiteral("T") + Number(planted)), planted);
    }
    // The SQL edits happened behind the window, so its category list is rebuilt. Selecting Test
    // then lists one entry per kIds ID.
    w->UpdateCategoryList(0);
    Select(w->CategoryListBox, QStringLiteral("Test"));
    QCOMPARE(w->PasswordListBox->ListCount(), kIds.size());
}

void TestLargeIds::Select(ListBox* list, const QString& name) {
    const int row = RowNamed(list, 0, name);
    // The name goes into the failure message when no row has it.
    QVERIFY2(row >= 0, qPrintable(name));
    list->SetListIndex(row);
}

void TestLargeIds::idReadsOnlyWhatAListWrites_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<qint64>("id");
    for (const auto& [name, id] : kIds)
        QTest::addRow("%s", name) << Number(id) << true << id;
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("no number") << "x" << false << qint64(0);
    // Every other spelling of a number must read as nothing, so ID takes only the form
    // QString::number writes.
    QTest::newRow("blank around") << " 5" << false << qint64(0);
    QTest::newRow("leading zero") << "05" << false << qint64(0);
    QTest::newRow("plus sign") << "+5" << false << qint64(0);
    QTest::newRow("minus zero") << "-0" << false << qint64(0);
    QTest::newRow("fraction") << "5.0" << false << qint64(0);
    QTest::newRow("trailing text") << "5abc" << false << qint64(0);
    // One above qint64's maximum and one below its minimum give no value, not a wrapped or clamped
    // one.
    QTest::newRow("above 2^63-1") << "9223372036854775808" << false << qint64(0);
    QTest::newRow("below -2^63") << "-9223372036854775809" << false << qint64(0);
}

void TestLargeIds::idReadsOnlyWhatAListWrites() {
    QFETCH(QString, text);
    QFETCH(bool, read);
    QFETCH(qint64, id);
    // An empty optional marks text that was refused, so a failed read is never taken for the real
    // ID 0.
    const std::optional<qint64> got = SupMisc::ID(text);
    QCOMPARE(got.has_value(), read);
    if (read)
        QCOMPARE(*got, id);
}

// Ten commands times the eight chosen IDs; 5 and -2^31 are planted as neighbours only.
void TestLargeIds::entryCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("chosen");
    for (const char* command : {"trash", "delete for good", "edit", "duplicate", "auto-complete", "open", "secure code",
                                "move", "restore", "delete from the trash"})
        for (const char* chosen : kChosen)
            QTest::addRow("%s %s", command, chosen) << QString::fromLatin1(command) << QString::fromLatin1(chosen);
}

// A command on the entry "E<ID>" or "T<ID>" chosen among PlantEntries' rows.
void TestLargeIds::entryCommands() {
    QFETCH(QString, command);
    QFETCH(QString, chosen);
    const qint64 id = IdNamed(chosen);
    PlantEntries();
    const QString entry = QStringLiteral("E") + Number(id);
    Select(w->PasswordListBox, entry);
    const QMap<QString, QString> before = Rows();
    const QString key = QStringLiteral("Passwords/") + Number(id);
    // The middle of a Rows value, "|<Test's ID>|", followed by the secure code, which is empty
    // unless a row sets one.
    const QString inTest = u'|' + Number(test) + u'|';
    QStringList expected;

    if (command == QLatin1String("trash") || command == QLatin1String("delete for good")) {
        const bool forGood = command == QLatin1String("delete for good");
        // PermDelete picks trashing, which deletes the row and adds a Deleted row under a new ID,
        // or deleting for good, which only deletes.
        SupPrefs::PutPref(QStringLiteral("PermDelete"), forGood ? QStringLiteral("True") : QStringLiteral("False"));
        w->DeletePassword();
        expected << QStringLiteral("- ") + key;
        if (!forGood)
            expected << QStringLiteral("+ Deleted ") + entry + inTest;
        // The entry leaves the window's list as well as the database.
        QVERIFY(RowNamed(w->PasswordListBox, 0, entry) < 0);
    } else if (command == QLatin1String("edit")) {
        // The handler runs on the next PasswordWindow the driver sees. EditPassword(false) edits
        // the selected entry, so only its description changes.
        driver->Expect<PasswordWindow>([](PasswordWindow* editor) {
            editor->edDescription->setText(QStringLiteral("Edited"));
            editor->btnOk->click();
        });
        QVERIFY(w->EditPassword(false));
        expected << QStringLiteral("~ ") + key + QStringLiteral(" Edited") + inTest;
    } else if (command == QLatin1String("duplicate")) {
        // A duplicate gets a new row with the same description and category; the original stays as
        // it was.
        w->DuplicatePassword();
        expected << QStringLiteral("+ Passwords ") + entry + inTest;
    } else if (command == QLatin1String("auto-complete")) {
        qint64 shown = 0;
        QString title;
        // Records the ID and title the window opened with, then runs the auto-fill. The QPointer
        // guard covers the window closing during the run, in which case Close is not clicked.
        driver->Expect<LaunchWindow>([&](LaunchWindow* window) {
            shown = window->RecordNumber;
            title = window->windowTitle();
            QPointer<LaunchWindow> guard(window);
            // The run reads the entry again, by the window's ID.
            window->btnAutoFill->click();
            if (guard && guard->isVisible())
                guard->btnClose->click();
        });
        w->AutoComplete(false);
        // RecordNumber holds the full 64-bit ID, and the title ends with the chosen entry's
        // description.
        QCOMPARE(shown, id);
        QCOMPARE(title, QStringLiteral("Brindlecove Passwords - ") + entry);
        QStringList typed;
        for (const QChar c : Letters(id))
            typed << QStringLiteral("char ") + c;
        // Only the character events are compared, so the tab and other key events are left out.
        QCOMPARE(keys.filter(QStringLiteral("char ")), typed);
    } else if (command == QLatin1String("open")) {
        // Opening goes to the recorder, and exactly the chosen entry's URL must be opened.
        QVERIFY(w->_PasswordOpenURL_Action());
        QCOMPARE(recorder.urls, QStringList{QStringLiteral("https://e%1.example/").arg(id)});
    } else if (command == QLatin1String("secure code")) {
        driver->Expect<SecureCodeWindow>([](SecureCodeWindow* prompt) {
            prompt->edSecureCode->setText(QStringLiteral("sc"));
            prompt->btnOK->click();
        });
        w->SetSecureCode();
        // The code typed into the prompt becomes the fourth field of the chosen row only.
        expected << QStringLiteral("~ ") + key + u' ' + entry + inTest + QStringLiteral("sc");
    } else if (command == QLatin1String("move")) {
        // The target in the dialog's list is picked by name, so only the entry's category field
        // changes, to Other's ID.
        driver->Expect<MoveToWindow>([this](MoveToWindow* dialog) {
            Select(dialog->Listbox1, QStringLiteral("Other"));
            dialog->btnOk->click();
        });
        QVERIFY(w->_PasswordMove_Action());
        expected << QStringLiteral("~ ") + key + u' ' + entry + u'|' + Number(other) + u'|';
    } else {
        DeletedWindow* trash = DeletedWindow::Instance();
        const QString trashed = QStringLiteral("T") + Number(id);
        // The trash list keeps descriptions in column 1.
        const int row = RowNamed(trash->Listbox1, 1, trashed);
        QVERIFY(row >= 0);
        trash->Listbox1->SetListIndex(row);
        // Restoring or deleting both remove the chosen Deleted row. A restore also adds a
        // Passwords row, under a new ID, back in Test.
        expected << QStringLiteral("- Deleted/") + Number(id);
        if (command == QLatin1String("restore")) {
            trash->btnRestore->click();
            expected << QStringLiteral("+ Passwords ") + trashed + inTest;
        } else {
            // Queues a yes for the question that this delete raises.
            driver->QueueAnswer(true);
            trash->btnDelete->click();
        }
        QVERIFY(RowNamed(trash->Listbox1, 1, trashed) < 0);
    }
    expected.sort();
    // No other row may change, no message may appear, and no dialog the row did not expect may
    // open.
    QCOMPARE(ChangesSince(before), expected);
    QCOMPARE(driver->messages, QStringList());
    QCOMPARE(driver->unexpected, QStringList());
}

void TestLargeIds::categoryCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("chosen");
    // Six commands times the eight chosen IDs.
    for (const char* command : {"list", "rename", "delete", "move here", "new entry", "restore into Unknown"})
        for (const char* chosen : kChosen)
            QTest::addRow("%s %s", command, chosen) << QString::fromLatin1(command) << QString::fromLatin1(chosen);
}

// Categories "C<ID>" of each ID of kIds with an entry "in C<ID>" each, and
// a category "Source" with an entry "Mover"; a command on the one chosen.
void TestLargeIds::categoryCommands() {
    QFETCH(QString, command);
    QFETCH(QString, chosen);
    const qint64 id = IdNamed(chosen);
    QMap<qint64, qint64> entryOf;
    for (const auto& [name, planted] : kIds) {
        // Each category is renumbered before its entry is added, so "in C<ID>" is filed under the
        // planted ID itself. entryOf keeps each entry's own ID, which the database chose.
        Renumber("Categories", h->AddCategory(QStringLiteral("C") + Number(planted)), planted);
        entryOf.insert(planted, h->AddEntry(planted, QStringLiteral("in C") + Number(planted)));
    }
    const qint64 source = h->AddCategory(QStringLiteral("Source"));
    const qint64 mover = h->AddEntry(source, QStringLiteral("Mover"));
    const QString category = QStringLiteral("C") + Number(id);
    const QString key = QStringLiteral("Categories/") + Number(id);
    const QString inChosen = u'|' + Number(id) + u'|';
    qint64 orphan = 0;
    // The chosen category is renamed Unknown, and Orphan is trashed under category 77, so a
    // restore must put it into the chosen category.
    if (command == QLatin1String("restore into Unknown")) {
        // A trashed entry whose category is gone goes into "Unknown": this one.
        QVERIFY(
            h->app->DB->SQLExecute(QStringLiteral("UPDATE Categories SET Category = 'Unknown' WHERE ID = ?"), {id}));
        QVERIFY(h->app->DB->Commit());
        orphan = h->AddTrashed(77, QStringLiteral("Orphan"));
    }
    // The window is rebuilt after the direct SQL writes so that it lists the renumbered
    // categories.
    w->UpdateCategoryList(0);
    QStringList expected;
    // Taken after all setup, so only the command's own effects show.
    const QMap<QString, QString> before = Rows();

    if (command == QLatin1String("list")) {
        Select(w->CategoryListBox, category);
        // The chosen category lists exactly its own entry, not that of a neighbour whose ID shares
        // its lower 32 bits.
        QCOMPARE(MainWindowHarness::Names(w->PasswordListBox), QStringList{QStringLiteral("in ") + category});
    } else if (command == QLatin1String("rename")) {
        Select(w->CategoryListBox, category);
        driver->Expect<CategoryWindow>([](CategoryWindow* dialog) {
            dialog->edCategoryName->setText(QStringLiteral("Renamed"));
            dialog->btnSave->click();
        });
        QVERIFY(w->EditCategory(false));
        expected << QStringLiteral("~ ") + key + QStringLiteral(" Renamed");
    } else if (command == QLatin1String("delete")) {
        Select(w->CategoryListBox, category);
        SupPrefs::PutPref(QStringLiteral("PermDelete"), QStringLiteral("False"));
        w->DeleteCategory();
        // With PermDelete off, the category goes, and its entry moves to the trash still pointing
        // at the chosen category ID.
        expected << QStringLiteral("- ") + key << QStringLiteral("- Passwords/") + Number(entryOf.value(id))
                 << QStringLiteral("+ Deleted in ") + category + inChosen;
        QVERIFY(RowNamed(w->CategoryListBox, 0, category) < 0);
    } else if (command == QLatin1String("move here")) {
        Select(w->CategoryListBox, QStringLiteral("Source"));
        Select(w->PasswordListBox, QStringLiteral("Mover"));
        // The category is picked by name in the dialog, so only Mover's category field changes, to
        // the chosen ID.
        driver->Expect<MoveToWindow>([this, category](MoveToWindow* dialog) {
            Select(dialog->Listbox1, category);
            dialog->btnOk->click();
        });
        QVERIFY(w->_PasswordMove_Action());
        expected << QStringLiteral("~ Passwords/") + Number(mover) + QStringLiteral(" Mover") + inChosen;
    } else if (command == QLatin1String("new entry")) {
        Select(w->CategoryListBox, category);
        driver->Expect<PasswordWindow>([](PasswordWindow* editor) {
            editor->edDescription->setText(QStringLiteral("New"));
            editor->btnOk->click();
        });
        // EditPassword(true) creates an entry in the selected category instead of editing one.
        QVERIFY(w->EditPassword(true));
        expected << QStringLiteral("+ Passwords New") + inChosen;
    } else {
        DeletedWindow* trash = DeletedWindow::Instance();
        trash->Listbox1->SetListIndex(RowNamed(trash->Listbox1, 1, QStringLiteral("Orphan")));
        trash->btnRestore->click();
        // Orphan leaves the trash and becomes a Passwords row under the chosen ID, the category
        // now named Unknown.
        expected << QStringLiteral("- Deleted/") + Number(orphan) << QStringLiteral("+ Passwords Orphan") + inChosen;
    }
    expected.sort();
    QCOMPARE(ChangesSince(before), expected);
    QCOMPARE(driver->messages, QStringList());
    QCOMPARE(driver->unexpected, QStringList());
}

void TestLargeIds::unreadableIdNamesNothing_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QStringList>("messages");
    const QString goneEntry = QStringLiteral(
        "This password no longer exists; it may have been deleted meanwhile. The lists have been refreshed.");
    const QString goneCategory = QStringLiteral(
        "This category no longer exists; it may have been deleted meanwhile. The lists have been refreshed.");
    // Three cells, each tried with nine commands. "5 " would name entry 5 if blanks were trimmed.
    // Auto-complete and open must stay silent; the others may show only their one message.
    for (const char* cell : {"", "x", "5 "}) {
        QTest::addRow("trash '%s'", cell) << "trash" << cell << QStringList{goneEntry};
        QTest::addRow("edit '%s'", cell) << "edit" << cell << QStringList{goneEntry};
        QTest::addRow("duplicate '%s'", cell) << "duplicate" << cell << QStringList{goneEntry};
        QTest::addRow("auto-complete '%s'", cell) << "auto-complete" << cell << QStringList();
        QTest::addRow("open '%s'", cell) << "open" << cell << QStringList();
        QTest::addRow("secure code '%s'", cell)
            << "secure code" << cell << QStringList{"The secure code for some items could not be set."};
        QTest::addRow("move '%s'", cell) << "move" << cell
                                         << QStringList{
                                                "Some of the selected passwords, or the chosen category, no "
                                                "longer exist. Nothing was moved; the lists have been "
                                                "refreshed."};
        QTest::addRow("delete category '%s'", cell) << "delete category" << cell << QStringList{goneCategory};
        QTest::addRow("rename category '%s'", cell) << "rename category" << cell << QStringList{goneCategory};
    }
}

// A list cell that holds no ID as the program writes it (0 and 5 are
// entries of the file) names no entry or category: nothing changes.
void TestLargeIds::unreadableIdNamesNothing() {
    QFETCH(QString, command);
    QFETCH(QString, cell);
    QFETCH(QStringList, messages);
    PlantEntries();
    const QMap<QString, QString> before = Rows();
    if (command.endsWith(QLatin1String("category"))) {
        // Category commands overwrite column 1 of the selected category (Test after PlantEntries);
        // entry commands do the same to E5's row.
        w->CategoryListBox->SetCell(w->CategoryListBox->ListIndex(), 1, cell);
    } else {
        Select(w->PasswordListBox, QStringLiteral("E5"));
        w->PasswordListBox->SetCell(w->PasswordListBox->ListIndex(), 1, cell);
    }
    if (command == QLatin1String("trash")) {
        SupPrefs::PutPref(QStringLiteral("PermDelete"), QStringLiteral("False"));
        w->DeletePassword();
    } else if (command == QLatin1String("edit")) {
        // Returns false, and no editor opens, since the driver records no unexpected window.
        QVERIFY(!w->EditPassword(false));
    } else if (command == QLatin1String("duplicate")) {
        w->DuplicatePassword();
    } else if (command == QLatin1String("auto-complete")) {
        w->AutoComplete(false);
    } else if (command == QLatin1String("open")) {
        QVERIFY(w->_PasswordOpenURL_Action());
        // No URL reaches the recorder.
        QCOMPARE(recorder.urls, QStringList());
    } else if (command == QLatin1String("secure code")) {
        // The prompt still opens; its code is then refused with the message expected.
        driver->Expect<SecureCodeWindow>([](SecureCodeWindow* prompt) {
            prompt->edSecureCode->setText(QStringLiteral("sc"));
            prompt->btnOK->click();
        });
        w->SetSecureCode();
    } else if (command == QLatin1String("move")) {
        driver->Expect<MoveToWindow>([this](MoveToWindow* dialog) {
            Select(dialog->Listbox1, QStringLiteral("Other"));
            dialog->btnOk->click();
        });
        // The dialog opens and the action returns true, but nothing moves, and the message says
        // so.
        QVERIFY(w->_PasswordMove_Action());
    } else if (command == QLatin1String("delete category")) {
        SupPrefs::PutPref(QStringLiteral("PermDelete"), QStringLiteral("False"));
        w->DeleteCategory();
    } else {
        // Renaming fails before any CategoryWindow opens.
        QVERIFY(!w->EditCategory(false));
    }
    // The database is unchanged, whatever the command.
    QCOMPARE(ChangesSince(before), QStringList());
    QCOMPARE(driver->messages, messages);
    QCOMPARE(driver->unexpected, QStringList());
}

// Builds a main that creates the application object and runs each private slot, calling init and
// cleanup around each data row.
QTEST_MAIN(TestLargeIds)
#include "tst_large_ids.moc"
