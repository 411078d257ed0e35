// The entry editor and its opener: new and edited entries, the field list,
// the default script, the secure-code question, duplication, hostile text,
// entries deleted meanwhile and failing writes.

#include "core/App.h"
#include "core/FieldList.h"
#include "data/SupPrefs.h"
#include "database/RecordSet.h"
#include "lists/ListBox.h"
#include "lists/RowArranger.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "platform/FileChooser.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"

#include "autofill/CommandsWindow.h"
#include "data/EntryStore.h"
#include "editing/PasswordWindow.h"
#include "security/SecureCodeWindow.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVariant>

namespace {

// The value is typed and the list's Save is clicked. That adds a row, or updates the row whose
// name matches in any letter case, as the "other case updates the row" case shows. A field is
// unmasked unless asked.
void AddField(PasswordWindow* editor, const QString& name, const QString& value, bool masked = false) {
    editor->edFieldName->setEditText(name);
    editor->edFieldValue->setText(value);
    editor->cbMask->setChecked(masked);
    editor->btnSave->click();
}

// Each row gives the name, the shown value, the mask flag and the real value from FieldList.
// Column 1 shows stars for a masked row, so the real value has to be fetched apart.
QList<QStringList> Rows(ListBox* list) {
    QList<QStringList> rows;
    for (int row = 0; row < list->ListCount(); ++row)
        rows << QStringList{list->Cell(row, 0), list->Cell(row, 1), list->Cell(row, 2),
                            FieldList::Of(list)->Value(row)};
    return rows;
}

// Every text an accessibility client can read from the list's cells, hidden
// columns included.
QStringList AccessibleTexts(QWidget* list) {
    QStringList texts;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    if (!table || !table->tableInterface())
        return {QStringLiteral("no table")};
    QAccessibleTableInterface* cells = table->tableInterface();
    for (int row = 0; row < cells->rowCount(); ++row)
        for (int column = 0; column < cells->columnCount(); ++column)
            if (QAccessibleInterface* cell = cells->cellAt(row, column))
                for (QAccessible::Text kind :
                     {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
                    texts << cell->text(kind);
    return texts;
}

}  // namespace

// In init, each test gets a harness, its main window, a driver, and one category, Banking,
// selected in the list. New entries then land in that category.
class TestEditingEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void newEntryGetsTheDefaultScript_data();
    void newEntryGetsTheDefaultScript();
    void editingKeepsFieldsMasksAndScript();
    void fieldNameRules_data();
    void fieldNameRules();
    void fieldListButtons();
    void fieldListMenu_data();
    void fieldListMenu();
    void fieldListMenuFromTheKeyboard();
    void keysInTheFieldListLoadTheRow();
    void altArrowsMoveTheSelectedField();
    void keyboardAloneMakesAnEntry();
    void descriptionIsRequired();
    void revealFollowsThePreference();
    void secureCodeQuestion();
    void secureCodeIsStoredTrimmed();
    void longTextIsKeptWhole();
    void hostileTextSurvivesSaveAndReload_data();
    void hostileTextSurvivesSaveAndReload();
    void failedSaveKeepsTheEditorOpen_data();
    void failedSaveKeepsTheEditorOpen();
    void entryDeletedMeanwhile();
    void cancelWritesNothing();
    void fileChooserStartsBesideTheFile_data();
    void fileChooserStartsBesideTheFile();
    void duplicateCopiesEveryColumn();
    void commandsButtonOffersTheFields();
    void inputsAreNamedForScreenReaders();
    void maskedValuesAreOffTheAccessibilityBus();

private:
    // Opens the editor on the entry (or a new one) and runs `step` in it.
    bool Edit(bool isNew, const std::function<void(PasswordWindow*)>& step);

    std::unique_ptr<MainWindowHarness> h;
    MainWindow* w = nullptr;
    ModalDriver* driver = nullptr;
    // Banking's ID, which newEntryGetsTheDefaultScript compares with the saved CategoryID.
    qint64 category = 0;
};

void TestEditingEditor::init() {
    h = std::make_unique<MainWindowHarness>();
    w = h->Start();
    driver = new ModalDriver;
    category = h->AddCategory(QStringLiteral("Banking"));
    w->UpdateCategoryList(0);
}

void TestEditingEditor::cleanup() {
    QVERIFY2(driver->unexpected.isEmpty(), qPrintable(driver->unexpected.join(QLatin1Char(','))));
    delete driver;
    h.reset();
}

// The step is registered before EditPassword runs, because it is carried out while EditPassword
// waits on the editor. The result is EditPassword's: true when the editor saved.
bool TestEditingEditor::Edit(bool isNew, const std::function<void(PasswordWindow*)>& step) {
    driver->Expect<PasswordWindow>(step);
    return w->EditPassword(isNew);
}

// The default script uses the first two fields in the order they were added:
// "<A>\tTAB\t<B>\tENTER". A third field is left out, and fewer than two fields give an empty
// script.
void TestEditingEditor::newEntryGetsTheDefaultScript_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("script");
    QTest::newRow("username, password") << QStringList{"Username", "Password"} << "<Username>\tTAB\t<Password>\tENTER";
    QTest::newRow("password, username") << QStringList{"Password", "Username"} << "<Password>\tTAB\t<Username>\tENTER";
    QTest::newRow("three fields") << QStringList{"Email", "PIN", "URL"} << "<Email>\tTAB\t<PIN>\tENTER";
    QTest::newRow("one field") << QStringList{"Username"} << "";
    QTest::newRow("no field") << QStringList{} << "";
}

void TestEditingEditor::newEntryGetsTheDefaultScript() {
    QFETCH(QStringList, fields);
    QFETCH(QString, script);
    bool emptyAtOpen = false;
    // A new entry opens with no description, fields, script or secure code.
    QVERIFY(Edit(true, [&](PasswordWindow* editor) {
        emptyAtOpen = editor->edDescription->text().isEmpty() && editor->Listbox1->ListCount() == 0 &&
                      editor->CmdStr.isEmpty() && editor->edSecureCode->text().isEmpty();
        editor->edDescription->setText(QStringLiteral("Bank"));
        for (const QString& field : fields)
            AddField(editor, field, field.toLower() + QStringLiteral("-value"));
        editor->btnOk->click();
    }));
    QVERIFY(emptyAtOpen);
    QCOMPARE(w->PasswordListBox->ListCount(), 1);
    // Column 1 of an entry row holds its ID.
    const qint64 id = w->PasswordListBox->Cell(0, 1).toLongLong();
    QCOMPARE(h->Value("Passwords", id, "Cmd"), script);
    QCOMPARE(h->Value("Passwords", id, "FieldName"), fields.join(QLatin1Char('\n')));
    QCOMPARE(h->Value("Passwords", id, "CategoryID").toLongLong(), category);
}

void TestEditingEditor::editingKeepsFieldsMasksAndScript() {
    MainWindowHarness::Entry entry;
    entry.description = QStringLiteral("Mail");
    entry.names = QStringList{"Username", "Password", "PIN"};
    // The emoji is one character to the eye but two UTF-16 units, so this 5-unit value must show
    // as four stars.
    entry.values = QStringList{"anna", QString::fromUtf8("pä\xF0\x9F\x98\x80x"), ""};
    entry.masks = QStringList{"False", "True", "True"};
    const qint64 id = h->AddEntry(category, entry);
    // Cmd is set straight in the table. Opening and saving must keep "\tSPACE" instead of writing
    // a default script.
    QVERIFY(h->app->DB->SQLExecute(QStringLiteral("UPDATE Passwords SET Cmd = ? WHERE ID = ?"),
                                   {QStringLiteral("\tSPACE"), id}));
    QVERIFY(h->app->DB->Commit());
    w->UpdatePasswordList(0);
    QList<QStringList> shown;
    QVERIFY(Edit(false, [&](PasswordWindow* editor) {
        shown = Rows(editor->Listbox1);
        editor->btnOk->click();
    }));
    // One star per character as the user sees it, the real value kept aside.
    QCOMPARE(shown, (QList<QStringList>{{"Username", "anna", "False", "anna"},
                                        {"Password", "****", "True", entry.values[1]},
                                        {"PIN", "", "True", ""}}));
    QCOMPARE(h->Value("Passwords", id, "FieldName"), QStringLiteral("Username\nPassword\nPIN"));
    QCOMPARE(h->Value("Passwords", id, "FieldValue"), entry.values.join(QLatin1Char('\n')));
    QCOMPARE(h->Value("Passwords", id, "FieldMask"), QStringLiteral("False\nTrue\nTrue"));
    QCOMPARE(h->Value("Passwords", id, "Cmd"), QStringLiteral("\tSPACE"));
    // The entry has no secure code, so saving asks nothing.
    QVERIFY(driver->questions.isEmpty());
}

void TestEditingEditor::fieldNameRules_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("names");  // the list afterwards
    QTest::addColumn<QString>("message");
    const QStringList before{"Username"};
    QTest::newRow("blanks trimmed") << "  Email  " << QStringList{"Username", "Email"} << "";
    QTest::newRow("other case updates the row") << "USERNAME" << before << "";
    QTest::newRow("colon") << "a:b" << before << "Field names cannot contain colons ':' - please amend.";
    QTest::newRow("empty") << "   " << before << "";
    for (const char* keyword : {"TAB", "enter", "Space", "pause", "EXPAND", "DontClose"})
        QTest::newRow(keyword) << QString::fromLatin1(keyword) << before << "";
    QTest::newRow("keyword inside") << "TABS" << QStringList{"Username", "TABS"} << "";
    QTest::newRow("keyword in brackets") << "<TAB>" << QStringList{"Username", "<TAB>"} << "";
    QTest::newRow("File is a name") << "File" << QStringList{"Username", "File"} << "";
    QTest::newRow("line break") << "Sec\nret" << QStringList{"Username", "Sec ret"} << "";
    QTest::newRow("lone carriage return") << "Sec\rret" << QStringList{"Username", "Sec ret"} << "";
}

// The editor is built directly and never shown; fields go in through AddField. It is deleted at
// the end so the next Instance call starts afresh.
void TestEditingEditor::fieldNameRules() {
    QFETCH(QString, name);
    QFETCH(QStringList, names);
    QFETCH(QString, message);
    PasswordWindow* editor = PasswordWindow::Instance();
    AddField(editor, QStringLiteral("Username"), QStringLiteral("abc"));
    // The second field is masked, so the "USERNAME" case shows three stars for "xyz" on the
    // updated Username row.
    AddField(editor, name, QStringLiteral("xyz"), true);
    QCOMPARE(MainWindowHarness::Names(editor->Listbox1), names);
    QCOMPARE(driver->messages, message.isEmpty() ? QStringList() : QStringList{message});
    // Checks that only some cases need: the updated row's content, and the trimmed name left in
    // the name box.
    if (QTest::currentDataTag() == QLatin1String("other case updates the row"))
        QCOMPARE(Rows(editor->Listbox1).first(), (QStringList{"Username", "***", "True", "xyz"}));
    if (QTest::currentDataTag() == QLatin1String("blanks trimmed"))
        QCOMPARE(editor->edFieldName->currentText(), QStringLiteral("Email"));
    delete editor;
}

void TestEditingEditor::fieldListButtons() {
    PasswordWindow* editor = PasswordWindow::Instance();
    AddField(editor, QStringLiteral("Username"), QStringLiteral("anna"));
    AddField(editor, QStringLiteral("Password"), QStringLiteral("s3cret"), true);
    AddField(editor, QStringLiteral("URL"), QStringLiteral("https://example.org/"));

    // A click loads the row, masked value in clear behind the password style.
    editor->Listbox1->SetListIndex(1);
    // The cell click is called directly to load row 1 into the inputs as a click would. The masked
    // value is loaded in clear, but the value box switches to password echo.
    editor->Listbox1_CellClick(1);
    QCOMPARE(editor->edFieldName->currentText(), QStringLiteral("Password"));
    QCOMPARE(editor->edFieldValue->text(), QStringLiteral("s3cret"));
    QCOMPARE(editor->edFieldValue->echoMode(), QLineEdit::Password);
    QVERIFY(editor->cbMask->isChecked());

    // The clipboard is set to "before" first, so the comparison proves Copy wrote the field's
    // value.
    Desktop::SetClipboardText(QStringLiteral("before"));
    editor->btnCopy->click();
    QCOMPARE(Desktop::ClipboardText(), QStringLiteral("s3cret"));

    // Return in the value field saves, then goes to the name box with the
    // name selected: the next name typed replaces it.
    editor->edFieldValue->setText(QStringLiteral("changed"));
    QTest::keyClick(editor->edFieldValue, Qt::Key_Return);
    QCOMPARE(FieldList::Of(editor->Listbox1)->Value(1), QStringLiteral("changed"));
    QCOMPARE(editor->edFieldName->lineEdit()->selectedText(), QStringLiteral("Password"));
    QTest::keyClicks(editor->edFieldName->lineEdit(), QStringLiteral("Email"));
    QCOMPARE(editor->edFieldName->currentText(), QStringLiteral("Email"));

    // Row 1 is still selected after the Return save, so Delete removes the renamed Password row
    // even though the name box now says Email.
    editor->btnDelete->click();
    QCOMPARE(MainWindowHarness::Names(editor->Listbox1), (QStringList{"Username", "URL"}));
    // The last row goes alone, though the selection moves up as it goes.
    AddField(editor, QStringLiteral("PIN"), QStringLiteral("1"));
    editor->Listbox1->SetListIndex(2);
    editor->btnDelete->click();
    QCOMPARE(MainWindowHarness::Names(editor->Listbox1), (QStringList{"Username", "URL"}));
    // With no selection, Delete and Copy do nothing and both rows stay.
    editor->Listbox1->SetListIndex(-1);
    editor->btnDelete->click();
    editor->btnCopy->click();
    QCOMPARE(editor->Listbox1->ListCount(), 2);

    // Clear empties the list but not the inputs, which still hold PIN's value "1".
    editor->btnClear->click();
    QCOMPARE(editor->Listbox1->ListCount(), 0);
    QCOMPARE(editor->edFieldValue->text(), QStringLiteral("1"));
    delete editor;
}

void TestEditingEditor::fieldListMenu_data() {
    // The menu's items are Copy to clipboard, Delete and Open URL.
    QTest::addColumn<QStringList>("names");    // the rows; the last one is right-clicked
    QTest::addColumn<QList<bool>>("enabled");  // Copy to clipboard, Delete, Open URL
    QTest::addColumn<QStringList>("opened");   // addresses handed on by "Open URL"
    QTest::newRow("empty list") << QStringList{} << QList<bool>{false, false, true} << QStringList{};
    QTest::newRow("on an Email row") << QStringList{"URL", "Email"} << QList<bool>{true, true, false} << QStringList{};
    // The name in any case; a masked address opens as it really is.
    QTest::newRow("on a masked url row") << QStringList{"Email", "url"} << QList<bool>{true, true, true}
                                         << QStringList{"https://real.example/"};
}

void TestEditingEditor::fieldListMenu() {
    QFETCH(QStringList, names);
    QFETCH(QList<bool>, enabled);
    QFETCH(QStringList, opened);
    // The recorder collects the addresses handed to the desktop, and the check below compares
    // them. It is removed before the checks so it does not outlive this test.
    Desktop::Recorder recorder;
    Desktop::SetRecorder(&recorder);
    PasswordWindow* editor = PasswordWindow::Instance();
    for (const QString& name : names)
        AddField(editor, name, name == QLatin1String("url") ? QStringLiteral("https://real.example/") : name, true);
    editor->Listbox1->SetListIndex(-1);
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    // Each case right-clicks the last row, or the middle of the empty viewport when there are no
    // rows.
    const QPoint at = names.isEmpty() ? editor->Listbox1->viewport()->rect().center()
                                      : editor->Listbox1->RowRect(int(names.size()) - 1).center();
    // The queued step picks Open URL only when it is enabled; otherwise the menu is left without a
    // choice.
    driver->QueueMenuStep([](QMenu* menu) -> QAction* {
        QAction* open = menu->findChild<QAction*>(QStringLiteral("Open URL"));
        return open && open->isEnabled() ? open : nullptr;
    });
    QTest::mouseClick(editor->Listbox1->viewport(), Qt::RightButton, Qt::NoModifier, at);
    // The wait lasts until the queued menu step has run.
    QTRY_VERIFY(!driver->MenusLeft());
    Desktop::SetRecorder(nullptr);
    QCOMPARE(driver->textsSeen, (QList<QStringList>{{"Copy to clipboard", "Delete", "Open URL"}}));
    QCOMPARE(driver->enabledSeen, QList<QList<bool>>{enabled});
    // The right-click selects the row under the pointer: the last row, or -1 on an empty list.
    QCOMPARE(editor->Listbox1->ListIndex(), int(names.size()) - 1);
    QCOMPARE(recorder.urls, opened);
    delete editor;
}

// Arrow keys, Home, End and a typed letter load the row they select, as a
// click does (Space too: see keyboardAloneMakesAnEntry). Tabbing into the list and a deletion that moves the selection
// load nothing: what the user typed into the inputs stays.
void TestEditingEditor::keysInTheFieldListLoadTheRow() {
    // Three fields are added, the middle one masked, so rows that load in password echo can be
    // told from clear ones.
    PasswordWindow* editor = PasswordWindow::Instance();
    AddField(editor, QStringLiteral("Username"), QStringLiteral("anna"));
    AddField(editor, QStringLiteral("Password"), QStringLiteral("s3cret"), true);
    AddField(editor, QStringLiteral("URL"), QStringLiteral("https://example.org/"));
    // These inputs match no row in the list, so any load shows up as a change.
    const auto typeInputs = [editor] {
        editor->edFieldName->setEditText(QStringLiteral("PIN"));
        editor->edFieldValue->setText(QStringLiteral("4711"));
        editor->cbMask->setChecked(false);
    };
    // A snapshot of name, value, mask and echo mode. The echo mode shows whether a masked row was
    // loaded in password style.
    const auto inputs = [editor] {
        return QStringList{editor->edFieldName->currentText(), editor->edFieldValue->text(),
                           editor->cbMask->isChecked() ? QStringLiteral("masked") : QStringLiteral("plain"),
                           editor->edFieldValue->echoMode() == QLineEdit::Password ? QStringLiteral("bullets")
                                                                                   : QStringLiteral("clear")};
    };
    editor->show();
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    typeInputs();
    // Back from the value to the list, past Save, the name and the list's buttons.
    editor->edFieldValue->setFocus(Qt::TabFocusReason);
    // Six back-tabs go from the value box, past Save, the name box, and Clear, Delete and Copy, to
    // the list.
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), editor->Listbox1);
    QCOMPARE(inputs(), (QStringList{"PIN", "4711", "plain", "clear"}));

    // "P" jumps to Password, then Down, Home, End and Up each select a row and load it; the masked
    // row loads in password echo.
    const QList<std::pair<QString, QStringList>> keys{
        {"P", {"Password", "s3cret", "masked", "bullets"}},
        {"Down", {"URL", "https://example.org/", "plain", "clear"}},
        {"Home", {"Username", "anna", "plain", "clear"}},
        {"End", {"URL", "https://example.org/", "plain", "clear"}},
        {"Up", {"Password", "s3cret", "masked", "bullets"}},
    };
    for (const auto& [key, loaded] : keys) {
        if (key.size() == 1)
            QTest::keyClicks(editor->Listbox1, key);
        else
            QTest::keySequence(editor->Listbox1, QKeySequence(key));
        QVERIFY2(inputs() == loaded, qPrintable(key + QStringLiteral(": ") + inputs().join(QLatin1Char(','))));
    }

    // The inputs are typed afresh while Password is selected. Deleting that row must leave them
    // untouched.
    typeInputs();
    editor->btnDelete->click();
    QCOMPARE(MainWindowHarness::Names(editor->Listbox1), (QStringList{"Username", "URL"}));
    QCOMPARE(inputs(), (QStringList{"PIN", "4711", "plain", "clear"}));
    delete editor;
}

// Alt+Up and Alt+Down move the selected field as a drag does, its value and
// mask with it; at either end nothing moves, and the entry keeps the order
// the list shows.
void TestEditingEditor::altArrowsMoveTheSelectedField() {
    // Starting on Password (row 1), Alt+Up moves it to the top; a second Alt+Up does nothing. Two
    // Alt+Downs take it to the bottom, and a third does nothing. A plain Up then selects URL
    // without moving it. Values and masks follow their names into storage.
    MainWindowHarness::Entry entry;
    entry.description = QStringLiteral("Mail");
    entry.names = QStringList{"Username", "Password", "URL"};
    entry.values = QStringList{"anna", "s3cret", "https://example.org/"};
    entry.masks = QStringList{"False", "True", "False"};
    const qint64 id = h->AddEntry(category, entry);
    w->UpdatePasswordList(0);
    QStringList steps;
    QVERIFY(Edit(false, [&](PasswordWindow* editor) {
        editor->Listbox1->setFocus();
        editor->Listbox1->SetListIndex(1);
        const auto shown = [editor] {
            return MainWindowHarness::Names(editor->Listbox1).join(u',') + u'@' +
                   editor->Listbox1->Cell(editor->Listbox1->ListIndex(), 0);
        };
        for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}) {
            QTest::keyClick(editor->Listbox1, key, Qt::AltModifier);
            steps << shown();
        }
        QTest::keyClick(editor->Listbox1, Qt::Key_Up);  // a plain arrow moves the selection only
        steps << shown();
        editor->btnOk->click();
    }));
    QCOMPARE(steps, (QStringList{"Password,Username,URL@Password", "Password,Username,URL@Password",
                                 "Username,Password,URL@Password", "Username,URL,Password@Password",
                                 "Username,URL,Password@Password", "Username,URL,Password@URL"}));
    QCOMPARE(h->Value("Passwords", id, "FieldName"), QStringLiteral("Username\nURL\nPassword"));
    QCOMPARE(h->Value("Passwords", id, "FieldValue"), QStringLiteral("anna\nhttps://example.org/\ns3cret"));
    QCOMPARE(h->Value("Passwords", id, "FieldMask"), QStringLiteral("False\nFalse\nTrue"));
}

// A keyboard alone makes an entry: Tab walks every control of the editor in
// the layout's order (top to bottom, a line left to right) and comes round
// again; Space pushes the check boxes and buttons.
void TestEditingEditor::keyboardAloneMakesAnEntry() {
    // Nineteen tabs record 20 focus names, the last one wrapped back to edDescription.
    QStringList walked;
    QString copied;
    QVERIFY(Edit(true, [&](PasswordWindow* editor) {
        editor->activateWindow();
        // If the window cannot be made active, the editor is cancelled. EditPassword then returns
        // false and the QVERIFY fails.
        if (!QTest::qWaitForWindowActive(editor)) {
            editor->btnCancel->click();
            return;
        }
        const auto press = [](QKeyCombination key) {
            QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
        };
        const auto type = [](const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); };
        // tabTo stops after 25 presses, so a control that takes no focus ends the loop instead of
        // cycling forever.
        const auto tabTo = [&](QWidget* target) {
            for (int i = 0; i < 25 && QApplication::focusWidget() != target; ++i)
                press(Qt::Key_Tab);
        };
        for (int i = 0; i < 19; ++i) {
            walked << QApplication::focusWidget()->objectName();
            press(Qt::Key_Tab);
        }
        walked << QApplication::focusWidget()->objectName();
        // Return in the description moves on to the field name. Return in the value saves the
        // field and goes back to the name box.
        type(QStringLiteral("Bank"));
        press(Qt::Key_Return);
        type(QStringLiteral("Username"));
        press(Qt::Key_Tab);  // Save, beside the name
        press(Qt::Key_Tab);
        type(QStringLiteral("anna"));
        press(Qt::Key_Return);
        type(QStringLiteral("Password"));
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        type(QStringLiteral("s3cret"));
        // Tab reaches Mask and Space ticks it. Two back-tabs return to Save, and Space saves
        // Password masked.
        press(Qt::Key_Tab);
        press(Qt::Key_Space);  // Mask
        for (int i = 0; i < 2; ++i)
            press(Qt::SHIFT | Qt::Key_Tab);  // back past the value to Save, beside the name
        press(Qt::Key_Space);                // Save
        // Five back-tabs from Save pass the name box, Clear, Delete and Copy and land on the list.
        for (int i = 0; i < 5; ++i)
            press(Qt::SHIFT | Qt::Key_Tab);
        press(Qt::Key_Space);  // selects the first row, where the list put its cursor
        press(Qt::Key_Tab);
        press(Qt::Key_Space);  // Copy
        copied = Desktop::ClipboardText();
        tabTo(editor->btnOk);
        press(Qt::Key_Space);
    }));
    const QStringList order{"edDescription", "Listbox1", "btnCopy",      "btnDelete", "btnClear",
                            "edFieldName",   "btnSave",  "edFieldValue", "cbMask",    "btnMake",
                            "btnCommands",   "edNotes",  "edFile",       "btnFile",   "edSecureCode",
                            "cbReveal",      "Canvas2",  "btnOk",        "btnCancel", "edDescription"};
    QCOMPARE(walked, order);
    QCOMPARE(copied, QStringLiteral("anna"));
    QCOMPARE(h->Column(QStringLiteral("SELECT Description FROM Passwords")), QStringList{"Bank"});
    const qint64 id = w->PasswordListBox->Cell(0, 1).toLongLong();
    QCOMPARE(h->Value("Passwords", id, "FieldName"), QStringLiteral("Username\nPassword"));
    QCOMPARE(h->Value("Passwords", id, "FieldValue"), QStringLiteral("anna\ns3cret"));
    QCOMPARE(h->Value("Passwords", id, "FieldMask"), QStringLiteral("False\nTrue"));
}

// OK without a description shows one message, keeps the editor open and puts focus on the
// description. A description of two blanks is accepted and stored as typed.
void TestEditingEditor::descriptionIsRequired() {
    bool open = false;
    bool focusOnDescription = false;
    bool returnMovedOn = false;
    QVERIFY(Edit(true, [&](PasswordWindow* editor) {
        editor->activateWindow();
        AddField(editor, QStringLiteral("Username"), QStringLiteral("anna"));
        editor->btnOk->click();
        open = editor->isVisible();
        focusOnDescription = editor->focusWidget() == editor->edDescription;
        // Return in the description goes on to the field name; it neither saves nor closes.
        QTest::keyClick(editor->edDescription, Qt::Key_Return);
        returnMovedOn = editor->isVisible() && editor->focusWidget() == editor->edFieldName;
        // Blanks are a description, stored as typed.
        editor->edDescription->setText(QStringLiteral("  "));
        editor->btnOk->click();
    }));
    QVERIFY(open);
    QVERIFY(focusOnDescription);
    QVERIFY(returnMovedOn);
    QCOMPARE(driver->messages, QStringList{"You must enter a description for this password record."});
    QCOMPARE(h->Column(QStringLiteral("SELECT Description FROM Passwords")), QStringList{"  "});
}

void TestEditingEditor::revealFollowsThePreference() {
    // Any letter case of "True" ticks the box and shows the code in clear.
    SupPrefs::PutPref(QStringLiteral("RevealSecureCode"), QStringLiteral("true"));
    PasswordWindow* editor = PasswordWindow::Instance();
    QVERIFY(editor->cbReveal->isChecked());
    QCOMPARE(editor->edSecureCode->echoMode(), QLineEdit::Normal);
    editor->cbReveal->setChecked(false);
    QCOMPARE(editor->edSecureCode->echoMode(), QLineEdit::Password);
    // The reveal box changes only the secure code's echo; the field value stays in clear.
    QCOMPARE(editor->edFieldValue->echoMode(), QLineEdit::Normal);
    // The close box keeps the box's state too.
    editor->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    QPointer<PasswordWindow> closing = editor;
    editor->close();
    // The QPointer becomes null once the closed editor is deleted, which the wait allows to happen
    // later. The preference must read "False" after that.
    QTRY_VERIFY(!closing);
    QCOMPARE(SupPrefs::GetPref(QStringLiteral("RevealSecureCode")), QStringLiteral("False"));
    editor = PasswordWindow::Instance();
    QVERIFY(!editor->cbReveal->isChecked());
    QCOMPARE(editor->edSecureCode->echoMode(), QLineEdit::Password);
    delete editor;
}

// The queued No keeps the editor open with focus on the code, and Cancel then saves nothing. The
// queued Yes saves. Reopening the entry needs its code in SecureCodeWindow, and saving without
// touching the code asks nothing more.
void TestEditingEditor::secureCodeQuestion() {
    const QString question = QStringLiteral(
        "You MUST remember your secure code in order to use/edit this password record. Are you sure you want to save?");
    bool focusOnCode = false;
    driver->QueueAnswer(false);
    QVERIFY(!Edit(true, [&](PasswordWindow* editor) {
        editor->edDescription->setText(QStringLiteral("Vault"));
        editor->edSecureCode->setText(QStringLiteral("1234"));
        editor->activateWindow();
        editor->btnOk->click();
        focusOnCode = editor->focusWidget() == editor->edSecureCode;
        editor->btnCancel->click();
    }));
    QCOMPARE(driver->questions, QStringList{question});
    QVERIFY(focusOnCode);
    QCOMPARE(h->RowCount("Passwords"), 0);

    driver->QueueAnswer(true);
    QVERIFY(Edit(true, [&](PasswordWindow* editor) {
        editor->edDescription->setText(QStringLiteral("Vault"));
        editor->edSecureCode->setText(QStringLiteral("1234"));
        editor->btnOk->click();
    }));
    QCOMPARE(driver->questions.size(), 2);

    // Reopened and saved without touching the code: no question.
    w->UpdatePasswordList(0);
    driver->Expect<SecureCodeWindow>([](SecureCodeWindow* prompt) {
        prompt->edSecureCode->setText(QStringLiteral("1234"));
        prompt->btnOK->click();
    });
    QVERIFY(Edit(false, [&](PasswordWindow* editor) { editor->btnOk->click(); }));
    QCOMPARE(driver->questions.size(), 2);
}

void TestEditingEditor::secureCodeIsStoredTrimmed() {
    // One queued Yes is enough: only "  42  " asks, because a code of blanks is no code.
    driver->QueueAnswer(true);
    for (const char* typed : {"  42  ", "   "}) {
        QVERIFY(Edit(true, [&](PasswordWindow* editor) {
            editor->edDescription->setText(QString::fromLatin1(typed));
            editor->edSecureCode->setText(QString::fromLatin1(typed));
            editor->btnOk->click();
        }));
    }
    auto rs = h->app->DB->SQLSelect(QStringLiteral("SELECT Description, SecureCode FROM Passwords ORDER BY ID"));
    // IdxField counts from 1 here: 1 is Description, kept as typed, and 2 is SecureCode, stored
    // trimmed.
    QCOMPARE(rs->IdxField(1).StringValue(), QStringLiteral("  42  "));
    QCOMPARE(rs->IdxField(2).StringValue(), QStringLiteral("42"));
    rs->MoveNext();
    QCOMPARE(rs->IdxField(1).StringValue(), QStringLiteral("   "));
    QCOMPARE(rs->IdxField(2).StringValue(), QString());
    // Only the real code asked the question; a code of blanks is no code.
    QCOMPARE(driver->questions.size(), 1);
}

// No input cuts text: an entry of 40,000-character texts opened in the
// editor, its field loaded into the inputs and saved back, is stored whole.
// A value's pasted line break, a lone carriage return too, becomes a space.
void TestEditingEditor::longTextIsKeptWhole() {
    QString text;
    // Numbers joined by dashes, cut to exactly 40,000 characters, fill the description, field
    // name, value and file.
    for (int i = 0; text.size() < 40000; ++i)
        text += QString::number(i) + u'-';
    text.truncate(40000);
    MainWindowHarness::Entry entry;
    entry.description = text;
    entry.names = QStringList{text};
    entry.values = QStringList{text};
    entry.file = text;
    const qint64 id = h->AddEntry(category, entry);
    w->UpdatePasswordList(0);
    QVERIFY(Edit(false, [&](PasswordWindow* editor) {
        editor->Listbox1->SetListIndex(0);
        // The row is loaded into the inputs and saved back, so the long name and value pass
        // through the inputs too.
        editor->Listbox1_CellClick(0);
        editor->btnSave->click();
        // The clipboard holds a\rb\r\nc\nd. A lone CR, a CRLF and a lone LF each become one space,
        // giving "a b c d".
        QGuiApplication::clipboard()->setText(QStringLiteral("a\rb\r\nc\nd"));
        editor->edFieldName->setEditText(QStringLiteral("Pasted"));
        editor->edFieldValue->clear();
        editor->edFieldValue->paste();
        editor->btnSave->click();
        QGuiApplication::clipboard()->clear();
        editor->btnOk->click();
    }));
    for (const char* column : {"Description", "File"})
        QVERIFY2(h->Value("Passwords", id, column) == text, column);
    QVERIFY(h->Value("Passwords", id, "FieldName") == text + QStringLiteral("\nPasted"));
    QVERIFY(h->Value("Passwords", id, "FieldValue") == text + QStringLiteral("\na b c d"));
}

void TestEditingEditor::hostileTextSurvivesSaveAndReload_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes") << R"(it's "quoted" '' "")";
    QTest::newRow("backslashes") << R"(C:\dir\ \\ \n \t)";
    QTest::newRow("wildcards") << "100% _x_ %% *?";
    QTest::newRow("field reference") << "<Password> <Notes>";
    QTest::newRow("SQL") << "'); DROP TABLE Passwords; --";
    QTest::newRow("right-to-left") << QString::fromUtf8(
        "\u05E1\u05D9\u05E1\u05DE\u05D4 \u202Eabc \u0643\u0644\u0645\u0629");
    QTest::newRow("other scripts") << QString::fromUtf8("Gr\u00FC\u00DFe \u65E5\u672C \xF0\x9F\x94\x91 \u0301e");
}

void TestEditingEditor::hostileTextSurvivesSaveAndReload() {
    QFETCH(QString, text);
    // A note of about a megabyte, with line breaks, which notes may hold.
    QString note = text + QLatin1Char('\n');
    while (note.size() < 1024 * 1024)
        note += note;
    const QString script = QLatin1Char('\t') + text;
    // Field names refuse colons; everything else goes in as typed.
    const QString name = QString(text).remove(QLatin1Char(':'));
    QVERIFY(Edit(true, [&](PasswordWindow* editor) {
        editor->edDescription->setText(text);
        AddField(editor, name, text, true);
        AddField(editor, QStringLiteral("Second"), text);
        editor->edNotes->setPlainText(note);
        editor->edFile->setText(text);
        editor->CmdStr = script;
        editor->btnOk->click();
    }));
    const qint64 id = w->PasswordListBox->Cell(0, 1).toLongLong();
    // Read back from the file, not from what the connection still holds.
    h->app->DB->Close();
    QVERIFY(h->app->DB->Connect());
    const std::optional<Entry> saved = EntryStore(*h->app->DB).Read(id);
    QVERIFY(saved);
    QCOMPARE(saved->Description, text);
    QCOMPARE(saved->FieldName, name + QStringLiteral("\nSecond"));
    QCOMPARE(saved->FieldValue, text + QLatin1Char('\n') + text);
    QCOMPARE(saved->FieldMask, QStringLiteral("True\nFalse"));
    QCOMPARE(saved->File, text);
    QVERIFY(saved->Notes == note);
    QCOMPARE(saved->Cmd, script);

    // Read back into the editor and saved again unchanged.
    w->UpdatePasswordList(0);
    QString shownDescription;
    bool noteShown = false;
    // The entry is opened and OK pressed without changes. The note and values must read back the
    // same, and there must still be one row.
    QVERIFY(Edit(false, [&](PasswordWindow* editor) {
        shownDescription = editor->edDescription->text();
        noteShown = editor->edNotes->toPlainText() == note;
        editor->btnOk->click();
    }));
    QCOMPARE(shownDescription, text);
    QVERIFY(noteShown);
    const std::optional<Entry> again = EntryStore(*h->app->DB).Read(id);
    QVERIFY(again && again->Notes == note);
    QCOMPARE(again->FieldValue, saved->FieldValue);
    QCOMPARE(h->RowCount("Passwords"), 1);
}

void TestEditingEditor::failedSaveKeepsTheEditorOpen_data() {
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<bool>("commit");  // the write goes through, its Commit fails
    QTest::newRow("new entry, write refused") << true << false;
    QTest::newRow("new entry, commit refused") << true << true;
    QTest::newRow("edited entry, write refused") << false << false;
    QTest::newRow("edited entry, commit refused") << false << true;
}

void TestEditingEditor::failedSaveKeepsTheEditorOpen() {
    QFETCH(bool, isNew);
    QFETCH(bool, commit);
    // An entry with a description only, so its FieldName is empty. The check below proves the
    // refused save wrote none of the typed fields.
    const qint64 id = h->AddEntry(category, QStringLiteral("Mail"));
    w->UpdatePasswordList(0);
    if (commit)
        h->RefuseCommits("Passwords");
    else
        h->RefuseWrites("Passwords");
    bool open = false;
    QString description;
    // For a new and for an edited entry, a refused write or Commit keeps the editor open with its
    // text. It shows one database error, leaves the stored entry as it was, and leaves WasSaved
    // false.
    QVERIFY(!Edit(isNew, [&](PasswordWindow* editor) {
        editor->edDescription->setText(QStringLiteral("Bank"));
        AddField(editor, QStringLiteral("Username"), QStringLiteral("anna"));
        editor->btnOk->click();
        open = editor->isVisible();
        description = editor->edDescription->text();
        editor->btnCancel->click();
    }));
    QVERIFY(open);
    QCOMPARE(description, QStringLiteral("Bank"));
    QCOMPARE(driver->messageKinds, QStringList{"NotifyBoxWindow"});
    QVERIFY(driver->messages.first().startsWith(QLatin1String("Database error: ")));
    QCOMPARE(h->RowCount("Passwords"), 1);
    QCOMPARE(h->Value("Passwords", id, "Description"), QStringLiteral("Mail"));
    QCOMPARE(h->Value("Passwords", id, "FieldName"), QString());
    QVERIFY(!h->app->WasSaved);
}

void TestEditingEditor::entryDeletedMeanwhile() {
    const qint64 id = h->AddEntry(category, QStringLiteral("Gone"));
    const qint64 kept = h->AddEntry(category, QStringLiteral("Kept"));
    w->UpdatePasswordList(0);
    // The delete is committed while the editor is open. OK then reports "no longer exists", and
    // the list is reloaded with only Kept.
    QVERIFY(!Edit(false, [&](PasswordWindow* editor) {
        QVERIFY(h->app->DB->SQLExecute(QStringLiteral("DELETE FROM Passwords WHERE ID = ?"), {id}));
        QVERIFY(h->app->DB->Commit());
        editor->edDescription->setText(QStringLiteral("Changed"));
        editor->btnOk->click();
        editor->btnCancel->click();
    }));
    QCOMPARE(driver->messages.size(), 1);
    QVERIFY(driver->messages.first().contains(QLatin1String("no longer exists")));
    QCOMPARE(h->RowCount("Passwords"), 1);
    QCOMPARE(h->Value("Passwords", kept, "Description"), QStringLiteral("Kept"));
    QCOMPARE(MainWindowHarness::Names(w->PasswordListBox), QStringList{"Kept"});

    // Gone before the editor opens, or before it is copied: the same report.
    w->PasswordListBox->SetListIndex(0);
    QVERIFY(h->app->DB->SQLExecute(QStringLiteral("DELETE FROM Passwords WHERE ID = ?"), {kept}));
    QVERIFY(h->app->DB->Commit());
    // With Kept deleted before the editor opens, EditPassword refuses and reports, which is the
    // second message.
    QVERIFY(!w->EditPassword(false));
    QCOMPARE(w->PasswordListBox->ListCount(), 0);
    const qint64 other = h->AddEntry(category, QStringLiteral("Other"));
    w->UpdatePasswordList(0);
    QVERIFY(h->app->DB->SQLExecute(QStringLiteral("DELETE FROM Passwords WHERE ID = ?"), {other}));
    QVERIFY(h->app->DB->Commit());
    // Duplicating an entry already deleted reports the same way, which makes three messages in
    // all.
    w->DuplicatePassword();
    QCOMPARE(driver->messages.size(), 3);
    QVERIFY(driver->messages.last().contains(QLatin1String("no longer exists")));
    QCOMPARE(h->RowCount("Passwords"), 0);
    QCOMPARE(w->PasswordListBox->ListCount(), 0);
}

void TestEditingEditor::cancelWritesNothing() {
    MainWindowHarness::Entry entry;
    entry.description = QStringLiteral("Mail");
    entry.names = QStringList{"Username"};
    entry.values = QStringList{"anna"};
    const qint64 id = h->AddEntry(category, entry);
    w->UpdatePasswordList(0);
    // Cancel and Escape each discard a changed description, an added field and a new script. The
    // row keeps Mail, Username and its empty Cmd.
    for (bool escape : {false, true}) {
        QVERIFY(!Edit(false, [&](PasswordWindow* editor) {
            editor->edDescription->setText(QStringLiteral("Changed"));
            AddField(editor, QStringLiteral("Password"), QStringLiteral("x"));
            editor->CmdStr = QStringLiteral("\tTAB");
            if (escape)
                QTest::keyClick(editor->edDescription, Qt::Key_Escape);
            else
                editor->btnCancel->click();
        }));
    }
    QCOMPARE(h->Value("Passwords", id, "Description"), QStringLiteral("Mail"));
    QCOMPARE(h->Value("Passwords", id, "FieldName"), QStringLiteral("Username"));
    QCOMPARE(h->Value("Passwords", id, "Cmd"), QString());
}

void TestEditingEditor::fileChooserStartsBesideTheFile_data() {
    QTest::addColumn<QString>("file");    // the editor's launch file; <home> is the user's home
    QTest::addColumn<bool>("documents");  // the home has a Documents folder
    QTest::addColumn<QString>("start");
    QTest::newRow("beside the file") << "<home>/cards/card.pdf" << true << "<home>/cards";
    QTest::newRow("the file's folder gone") << "<home>/gone/card.pdf" << true << "<home>/Documents";
    QTest::newRow("no file") << "" << true << "<home>/Documents";
    QTest::newRow("a name, not a path") << "README.md" << true << "<home>/Documents";
    QTest::newRow("resource-like") << ":notes" << true << "<home>/Documents";
    QTest::newRow("no Documents either") << "" << false << "<home>";
}

// The "..." chooser starts in the folder of the file the editor shows,
// else in Documents, else in the home folder; never in the folder the
// program was started in, whatever that holds.
void TestEditingEditor::fileChooserStartsBesideTheFile() {
    QFETCH(QString, file);
    QFETCH(bool, documents);
    QFETCH(QString, start);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("cards"))));
    if (documents)
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("Documents"))));
    // README.md is made a folder under the start folder. A bare "README.md" would then name an
    // existing folder there, and the expected Documents proves the start folder is not used.
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("started/README.md"))));
    const QByteArray oldHome = qgetenv("HOME");
    const QString started = QDir::currentPath();
    // HOME and the current folder are redirected for this test; the scope guard restores both and
    // removes the answerer.
    qputenv("HOME", QFile::encodeName(home.path()));
    QVERIFY(QDir::setCurrent(home.filePath(QStringLiteral("started"))));
    const auto back = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        QDir::setCurrent(started);
        FileChooser::SetAnswerer(nullptr);
    });
    file.replace(QStringLiteral("<home>"), home.path());
    QStringList offered;
    // The answerer notes the folder offered to open a file and returns an empty path. The chooser
    // is then cancelled, and the launch file text must stay as it was.
    FileChooser::SetAnswerer([&offered](FileChooser::Kind kind, const QString&, const QString& folder) {
        if (kind == FileChooser::Kind::OpenFile)
            offered << folder;
        return QString();
    });
    QString kept;
    QVERIFY(!Edit(true, [&](PasswordWindow* editor) {
        editor->edFile->setText(file);
        editor->btnFile->click();
        kept = editor->edFile->text();
        editor->btnCancel->click();
    }));
    QCOMPARE(offered, QStringList{start.replace(QStringLiteral("<home>"), home.path())});
    QCOMPARE(kept, file);
}

void TestEditingEditor::duplicateCopiesEveryColumn() {
    MainWindowHarness::Entry entry;
    entry.description = QStringLiteral("Mail");
    entry.names = QStringList{"Username", "Password", "URL"};
    entry.values = QStringList{"anna", "pw", "https://mail.example/"};
    entry.masks = QStringList{"False", "True", "False"};
    entry.notes = QStringLiteral("note");
    entry.file = QStringLiteral("/tmp/x");
    entry.secureCode = QStringLiteral("77");
    const qint64 id = h->AddEntry(category, entry);
    w->UpdatePasswordList(0);
    // Every column is copied, the secure code included, and the copy gets its own ID.
    w->DuplicatePassword();  // no secure-code prompt: the driver would report it
    QCOMPARE(h->RowCount("Passwords"), 2);
    const qint64 copy = h->app->DB->LastRowID();
    QVERIFY(copy != id);
    for (const char* column :
         {"Description", "FieldName", "FieldValue", "FieldMask", "File", "Notes", "Cmd", "SecureCode", "CategoryID"})
        QCOMPARE(h->Value("Passwords", copy, column), h->Value("Passwords", id, column));
    QCOMPARE(w->PasswordListBox->ListCount(), 2);
    QCOMPARE(w->PasswordListBox->ListIndex(), 0);

    // A refused Commit, then a refused write: each reported, nothing copied.
    h->RefuseCommits("Passwords");
    // Each refusal shows a database error and leaves two rows.
    w->DuplicatePassword();
    h->RefuseWrites("Passwords");
    w->DuplicatePassword();
    QCOMPARE(driver->messageKinds, (QStringList{"NotifyBoxWindow", "NotifyBoxWindow"}));
    for (const QString& message : driver->messages)
        QVERIFY(message.startsWith(QLatin1String("Database error: ")));
    QCOMPARE(h->RowCount("Passwords"), 2);
    QCOMPARE(w->PasswordListBox->ListCount(), 2);
}

void TestEditingEditor::commandsButtonOffersTheFields() {
    QStringList offered;
    QStringList steps;
    QVERIFY(Edit(true, [&](PasswordWindow* editor) {
        editor->edDescription->setText(QStringLiteral("Site"));
        AddField(editor, QStringLiteral("Email"), QStringLiteral("a@b"));
        AddField(editor, QStringLiteral("Notes"), QStringLiteral("n"));
        editor->CmdStr = QStringLiteral("<Email>\tENTER");
        // The commands editor offers the entry's fields in order, then <File> and <Notes>. <Notes>
        // therefore shows twice here, because a field is also named Notes.
        driver->Expect<CommandsWindow>([&](CommandsWindow* commands) {
            for (int i = 0; i < commands->pmField->count(); ++i)
                offered << commands->pmField->itemText(i);
            steps = commands->Steps();
            // Action index 2 is SPACE, appended after the steps read from CmdStr.
            commands->pmKey->setCurrentIndex(2);
            commands->btnKey->click();
            commands->btnOK->click();
        });
        editor->btnCommands->click();
        editor->btnOk->click();
    }));
    QCOMPARE(offered, (QStringList{"<Email>", "<Notes>", "<File>", "<Notes>"}));
    QCOMPARE(steps, (QStringList{"<Email>", "ENTER"}));
    QCOMPARE(h->Value("Passwords", w->PasswordListBox->Cell(0, 1).toLongLong(), "Cmd"),
             QStringLiteral("\t<Email>\tENTER\tSPACE"));
}

void TestEditingEditor::inputsAreNamedForScreenReaders() {
    PasswordWindow* editor = PasswordWindow::Instance();
    const QList<QPair<QWidget*, QString>> inputs{{editor->edDescription, "Description"},
                                                 {editor->edFieldName, "Field name"},
                                                 {editor->edFieldValue, "Field value"},
                                                 {editor->edNotes, "Notes"},
                                                 {editor->edFile, "Launch file"},
                                                 {editor->edSecureCode, "Secure code"},
                                                 {editor->Listbox1, "Fields"}};
    QSet<QString> names;
    for (const auto& [input, name] : inputs) {
        QCOMPARE(input->accessibleName(), name);
        names << input->accessibleName();
    }
    // The set must be as large as the list, so no two inputs share a name.
    QCOMPARE(names.size(), inputs.size());
    QCOMPARE(editor->edFieldName->lineEdit()->accessibleName(), QStringLiteral("Field name"));
    delete editor;
}

// A masked value, loaded or typed, is never in a cell an accessibility
// client can read; it still reaches the database with its row after the
// rows were rearranged.
void TestEditingEditor::maskedValuesAreOffTheAccessibilityBus() {
    MainWindowHarness::Entry entry;
    entry.description = QStringLiteral("Mail");
    entry.names = QStringList{"Username", "Password"};
    entry.values = QStringList{"anna", "s3cret-loaded"};
    entry.masks = QStringList{"False", "True"};
    const qint64 id = h->AddEntry(category, entry);
    w->UpdatePasswordList(0);
    QStringList readable;
    QVERIFY(Edit(false, [&](PasswordWindow* editor) {
        // A typed masked value joins a loaded one, and MoveRow puts the new row first. The 13
        // stars stand for "s3cret-loaded", and neither value may appear in clear. Storage follows
        // the moved order.
        AddField(editor, QStringLiteral("PIN"), QStringLiteral("4711-typed"), true);
        RowArranger::MoveRow(editor->Listbox1, 2, 0);
        readable = AccessibleTexts(editor->Listbox1);
        editor->btnOk->click();
    }));
    const QString all = readable.join(u'|');
    QVERIFY2(!all.contains(QStringLiteral("s3cret")), qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("4711")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("*************")) && all.contains(QStringLiteral("anna")), qPrintable(all));
    QCOMPARE(h->Value("Passwords", id, "FieldName"), QStringLiteral("PIN\nUsername\nPassword"));
    QCOMPARE(h->Value("Passwords", id, "FieldValue"), QStringLiteral("4711-typed\nanna\ns3cret-loaded"));
    QCOMPARE(h->Value("Passwords", id, "FieldMask"), QStringLiteral("True\nFalse\nTrue"));
}

// Shift+F10 opens the field menu on the selected row; Return on its first
// item copies that field.
void TestEditingEditor::fieldListMenuFromTheKeyboard() {
    PasswordWindow* editor = PasswordWindow::Instance();
    AddField(editor, QStringLiteral("Username"), QStringLiteral("anna"));
    AddField(editor, QStringLiteral("PIN"), QStringLiteral("4711"), true);
    editor->show();
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    editor->Listbox1->SetListIndex(1);
    editor->Listbox1->setFocus();
    // The menu must open at the middle of the selected row, in screen coordinates.
    const QPoint rowMiddle = editor->Listbox1->viewport()->mapToGlobal(editor->Listbox1->RowRect(1).center());
    QPoint shownAt;
    QString heard;
    driver->QueueMenuStep([&](QMenu* menu) -> QAction* {
        shownAt = menu->pos();
        if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu))
            heard = face->text(QAccessible::Name);
        // Down highlights the first item, Copy to clipboard, and Return picks it. The masked value
        // "4711" is what reaches the clipboard.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        return nullptr;
    });
    QTest::keyClick(editor->Listbox1, Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(!driver->MenusLeft());

    QCOMPARE(shownAt, rowMiddle);
    QCOMPARE(heard, QStringLiteral("Field"));
    QCOMPARE(editor->Listbox1->ListIndex(), 1);
    QCOMPARE(Desktop::ClipboardText(), QStringLiteral("4711"));
    delete editor;
}

QTEST_MAIN(TestEditingEditor)
#include "tst_editing_editor.moc"
