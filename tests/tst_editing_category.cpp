// The category dialog and its opener: create, rename, refusals, a category
// deleted meanwhile and a failing write.

#include "core/App.h"
#include "data/SupPrefs.h"
#include "database/RecordSet.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"

#include "editing/CategoryWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVariant>

class TestEditingCategory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void createSelectsTheNewCategory();
    void namesAreSavedAsTyped_data();
    void namesAreSavedAsTyped();
    void aPastedNameIsKeptWholeOnOneLine();
    void emptyNameDoesNothing();
    void renameKeepsTheID();
    void cancelAndEscapeSaveNothing_data();
    void cancelAndEscapeSaveNothing();
    void renameOfADeletedCategory();
    void failedWriteKeepsTheDialogOpen_data();
    void failedWriteKeepsTheDialogOpen();

private:
    std::unique_ptr<MainWindowHarness> h;
    MainWindow* w = nullptr;
    ModalDriver* driver = nullptr;
};

void TestEditingCategory::init() {
    h = std::make_unique<MainWindowHarness>();
    w = h->Start();
    driver = new ModalDriver;
}

// The driver is checked before it is deleted, because its lists go with it; its unexpected entries
// are printed joined by commas so a failure names them.
void TestEditingCategory::cleanup() {
    QVERIFY2(driver->unexpected.isEmpty(), qPrintable(driver->unexpected.join(QLatin1Char(','))));
    delete driver;
    h.reset();
}

// Four categories are sorted by name with row 3 (Gamma) selected. Creating "Charlie" must open the
// dialog with an empty name, save on Return, and leave the list as Alpha, Beta, Charlie, Delta,
// Gamma with row 2, the new one, selected.
void TestEditingCategory::createSelectsTheNewCategory() {
    for (const char* name : {"Alpha", "Beta", "Delta", "Gamma"})
        h->AddCategory(QString::fromLatin1(name));
    w->UpdateCategoryList(3);
    // This starts as a marker rather than empty. A dialog that never runs the step would leave
    // this value, and the empty-name comparison below would then fail.
    QString shownName = QStringLiteral("<not shown>");
    // The step runs while EditCategory waits on the dialog, so it must be registered before that
    // call.
    driver->Expect<CategoryWindow>([&](CategoryWindow* dialog) {
        shownName = dialog->edCategoryName->text();
        dialog->edCategoryName->setText(QStringLiteral("Charlie"));
        QTest::keyClick(dialog->edCategoryName, Qt::Key_Return);
    });
    QVERIFY(w->EditCategory(true));
    QCOMPARE(shownName, QString());
    // A create is recorded as InputNew with InputRecNo -1. In renameKeepsTheID the same two fields
    // hold false and the edited row's ID.
    QVERIFY(h->app->InputNew);
    QCOMPARE(h->app->InputRecNo, -1);
    // Charlie sorts between Beta and Delta. The selection follows it to row 2, not back to the
    // Gamma row that was selected before.
    QCOMPARE(MainWindowHarness::Names(w->CategoryListBox), (QStringList{"Alpha", "Beta", "Charlie", "Delta", "Gamma"}));
    QCOMPARE(MainWindowHarness::SelectedRows(w->CategoryListBox), QList<int>{2});
    // The dialog's instance is gone once it closes, so the next EditCategory builds a fresh one.
    QVERIFY(!CategoryWindow::Exists());
}

// None of these is trimmed, escaped or refused. The cases are blanks alone, SQL quotes with LIKE
// wildcards and a backslash, right-to-left letters, and a name Alpha already has.
void TestEditingCategory::namesAreSavedAsTyped_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("blanks only") << "   ";
    QTest::newRow("quotes and wildcards") << R"(O'Brien "x" 100% a_b \n)";
    QTest::newRow("right-to-left") << QString::fromUtf8("\u05D1\u05E0\u05E7 \u0645\u0635\u0631\u0641");
    QTest::newRow("an existing name") << "Alpha";
}

void TestEditingCategory::namesAreSavedAsTyped() {
    QFETCH(QString, name);
    h->AddCategory(QStringLiteral("Alpha"));
    w->UpdateCategoryList(0);
    driver->Expect<CategoryWindow>([&](CategoryWindow* dialog) {
        dialog->edCategoryName->setText(name);
        dialog->btnSave->click();
    });
    QVERIFY(w->EditCategory(true));
    // LastRowID gives the inserted row's ID. Column 1 of the selected list row holds that ID, so
    // the check below proves the new row is selected, even when its name equals Alpha's.
    const qint64 id = h->app->DB->LastRowID();
    QCOMPARE(h->Value("Categories", id, "Category"), name);
    // Two rows: a name that already exists still adds its own row rather than reusing Alpha's.
    QCOMPARE(h->RowCount("Categories"), 2);
    QCOMPARE(w->CategoryListBox->Cell(w->CategoryListBox->ListIndex(), 1).toLongLong(), id);
}

// Pasted text keeps every character, however long; its line break becomes
// a space, and the paste is one step that Undo takes back.
void TestEditingCategory::aPastedNameIsKeptWholeOnOneLine() {
    // Numbers joined by dashes build a text that is cut to exactly 50,000 characters.
    QString half;
    for (int i = 0; half.size() < 50000; ++i)
        half += QString::number(i) + u'-';
    half.truncate(50000);
    // A CRLF sits between the halves. The stored size of 100,001 (50,000 + 1 + 50,000) shows the
    // two-character break became one space.
    QGuiApplication::clipboard()->setText(half + QStringLiteral("\r\n") + half);
    QString undone = QStringLiteral("<not undone>");
    driver->Expect<CategoryWindow>([&](CategoryWindow* dialog) {
        QLineEdit* name = dialog->edCategoryName;
        // The name holds "x" first so Undo has something to return to. Ctrl+Z must give "x" back,
        // not an empty field or half of the paste.
        name->setText(QStringLiteral("x"));
        QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
        undone = name->text();
        name->clear();
        // Shift+Insert pastes into the emptied field; this second paste is the text that is saved.
        QTest::keyClick(name, Qt::Key_Insert, Qt::ShiftModifier);
        dialog->btnSave->click();
    });
    QVERIFY(w->EditCategory(true));
    // The clipboard is cleared so its 100,000-character text does not carry into later tests in
    // this process.
    QGuiApplication::clipboard()->clear();
    QCOMPARE(undone, QStringLiteral("x"));
    const QString stored = h->Value("Categories", h->app->DB->LastRowID(), "Category");
    QCOMPARE(stored.size(), 100001);
    QVERIFY(stored == half + u' ' + half);
}

// Save and Return on an empty name both leave the dialog open with no message. Cancel then closes
// it, EditCategory returns false, and no row is written.
void TestEditingCategory::emptyNameDoesNothing() {
    bool stillOpen = false;
    driver->Expect<CategoryWindow>([&](CategoryWindow* dialog) {
        dialog->btnSave->click();
        QTest::keyClick(dialog->edCategoryName, Qt::Key_Return);
        stillOpen = dialog->isVisible();
        dialog->btnCancel->click();
    });
    QVERIFY(!w->EditCategory(true));
    QVERIFY(stillOpen);
    QVERIFY(driver->messages.isEmpty());
    QCOMPARE(h->RowCount("Categories"), 0);
}

// Row 1 (Bank) is edited. The dialog shows its current name, InputRecNo holds its ID, and the
// rename updates that same row in place.
void TestEditingCategory::renameKeepsTheID() {
    h->AddCategory(QStringLiteral("Alpha"));
    const qint64 bank = h->AddCategory(QStringLiteral("Bank"));
    w->UpdateCategoryList(1);
    QString shownName;
    driver->Expect<CategoryWindow>([&](CategoryWindow* dialog) {
        shownName = dialog->edCategoryName->text();
        dialog->edCategoryName->setText(QStringLiteral("Aardvark"));
        dialog->btnSave->click();
    });
    QVERIFY(w->EditCategory(false));
    QCOMPARE(shownName, QStringLiteral("Bank"));
    QVERIFY(!h->app->InputNew);
    QCOMPARE(h->app->InputRecNo, bank);
    QCOMPARE(h->Value("Categories", bank, "Category"), QStringLiteral("Aardvark"));
    // The selection stays on the row position, which now shows the other category.
    QCOMPARE(MainWindowHarness::Names(w->CategoryListBox), (QStringList{"Aardvark", "Alpha"}));
    // Aardvark now sorts first, so row 1, still selected, shows Alpha.
    QCOMPARE(w->CategoryListBox->ListIndex(), 1);
}

void TestEditingCategory::cancelAndEscapeSaveNothing_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

// Either way out comes after the name was changed to "Other". The stored name stays Alpha and
// EditCategory returns false.
void TestEditingCategory::cancelAndEscapeSaveNothing() {
    QFETCH(bool, escape);
    const qint64 id = h->AddCategory(QStringLiteral("Alpha"));
    w->UpdateCategoryList(0);
    driver->Expect<CategoryWindow>([&](CategoryWindow* dialog) {
        dialog->edCategoryName->setText(QStringLiteral("Other"));
        if (escape)
            QTest::keyClick(dialog->edCategoryName, Qt::Key_Escape);
        else
            dialog->btnCancel->click();
    });
    QVERIFY(!w->EditCategory(false));
    QCOMPARE(h->Value("Categories", id, "Category"), QStringLiteral("Alpha"));
}

// The delete is committed from inside the step, after the dialog opened and before Save, so the
// save finds no row. One "no longer exists" message follows, and the list is reloaded to show only
// Beta.
void TestEditingCategory::renameOfADeletedCategory() {
    const qint64 id = h->AddCategory(QStringLiteral("Alpha"));
    h->AddCategory(QStringLiteral("Beta"));
    w->UpdateCategoryList(0);
    driver->Expect<CategoryWindow>([&](CategoryWindow* dialog) {
        QVERIFY(h->app->DB->SQLExecute(QStringLiteral("DELETE FROM Categories WHERE ID = ?"), {id}));
        QVERIFY(h->app->DB->Commit());
        dialog->edCategoryName->setText(QStringLiteral("Renamed"));
        dialog->btnSave->click();
    });
    QVERIFY(!w->EditCategory(false));
    QCOMPARE(driver->messages.size(), 1);
    QVERIFY(driver->messages.first().contains(QLatin1String("no longer exists")));
    QCOMPARE(h->RowCount("Categories"), 1);
    QCOMPARE(MainWindowHarness::Names(w->CategoryListBox), QStringList{"Beta"});
}

void TestEditingCategory::failedWriteKeepsTheDialogOpen_data() {
    // With true, the write itself goes through and only its Commit is refused.
    QTest::addColumn<bool>("commit");  // the write goes through, its Commit fails
    QTest::newRow("write refused") << false;
    QTest::newRow("commit refused") << true;
}

// A refused rename keeps the dialog visible with the typed name, shows one NotifyBoxWindow
// beginning "Database error: ", and leaves Alpha as it was.
void TestEditingCategory::failedWriteKeepsTheDialogOpen() {
    QFETCH(bool, commit);
    const qint64 id = h->AddCategory(QStringLiteral("Alpha"));
    w->UpdateCategoryList(0);
    if (commit)
        h->RefuseCommits("Categories");
    else
        h->RefuseWrites("Categories");
    QString textAfterFailure;
    bool openAfterFailure = false;
    driver->Expect<CategoryWindow>([&](CategoryWindow* dialog) {
        dialog->edCategoryName->setText(QStringLiteral("Renamed"));
        dialog->btnSave->click();
        openAfterFailure = dialog->isVisible();
        textAfterFailure = dialog->edCategoryName->text();
        dialog->btnCancel->click();
    });
    QVERIFY(!w->EditCategory(false));
    QVERIFY(openAfterFailure);
    QCOMPARE(textAfterFailure, QStringLiteral("Renamed"));
    QCOMPARE(driver->messageKinds, QStringList{"NotifyBoxWindow"});
    QVERIFY2(driver->messages.first().startsWith(QLatin1String("Database error: ")),
             qPrintable(driver->messages.first()));
    QCOMPARE(h->Value("Categories", id, "Category"), QStringLiteral("Alpha"));

    // The first step was used up, so a new one drives the create dialog under the same refusal. A
    // second error is shown, no row is added, and the list still shows only Alpha.
    driver->Expect<CategoryWindow>([&](CategoryWindow* dialog) {
        dialog->edCategoryName->setText(QStringLiteral("New"));
        dialog->btnSave->click();
        dialog->btnCancel->click();
    });
    QVERIFY(!w->EditCategory(true));
    QCOMPARE(h->RowCount("Categories"), 1);
    QCOMPARE(driver->messageKinds, (QStringList{"NotifyBoxWindow", "NotifyBoxWindow"}));
    QCOMPARE(MainWindowHarness::Names(w->CategoryListBox), QStringList{"Alpha"});
}

QTEST_MAIN(TestEditingCategory)
#include "tst_editing_category.moc"
