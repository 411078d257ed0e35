// The command-script editor: a script opens as its steps, OK writes a tab
// before every step, an empty list keeps the old script, and the buttons
// that add, remove and move steps.

#include "core/App.h"
#include "data/SupPrefs.h"
#include "database/RecordSet.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"

#include "autofill/CommandsWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVariant>

// Each test gets a fresh harness and driver. The editor is built straight through
// CommandsWindow::Instance in Open rather than through an entry, so no main-window pointer is
// kept.
class TestEditingCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void scriptOpensAsItsSteps_data();
    void scriptOpensAsItsSteps();
    void emptyListKeepsTheScript_data();
    void emptyListKeepsTheScript();
    void addingSteps();
    void upDownAndRemove();
    void actionsAndInputsAreNamed();

private:
    // A fresh editor on `script`.
    CommandsWindow* Open(QString* script);

    std::unique_ptr<MainWindowHarness> h;
    ModalDriver* driver = nullptr;
};

void TestEditingCommands::init() {
    h = std::make_unique<MainWindowHarness>();
    // Start runs for its setup; these tests never use the window it returns.
    h->Start();
    driver = new ModalDriver;
}

void TestEditingCommands::cleanup() {
    // An editor driven directly should raise no modal window the driver was not told to expect.
    QVERIFY(driver->unexpected.isEmpty());
    delete driver;
    h.reset();
}

CommandsWindow* TestEditingCommands::Open(QString* script) {
    // Closed without its modal loop, an editor is only hidden: start afresh.
    if (CommandsWindow::Exists())
        delete CommandsWindow::Instance();
    // Instance builds a new editor, because any earlier one was deleted above.
    CommandsWindow* editor = CommandsWindow::Instance();
    // The editor keeps the pointer: OK writes back through it, which is how scriptOpensAsItsSteps
    // sees the string change. The QString must therefore outlive the editor's use of it.
    editor->LoadScript(script);
    // The field menu is filled here and <Username> is made current, so btnField in addingSteps
    // appends "<Username>".
    editor->pmField->addItems({QStringLiteral("<Username>"), QStringLiteral("<File>"), QStringLiteral("<Notes>")});
    editor->pmField->setCurrentIndex(0);
    return editor;
}

// Steps split on tabs, empty pieces are dropped, and spaces and line breaks inside a step are
// kept. For example, "\t\ta b\t\t\tTAB\t <x> \t" gives "a b", "TAB", " <x> ", and OK writes each
// step back after one tab: "\ta b\tTAB\t <x> ".
void TestEditingCommands::scriptOpensAsItsSteps_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("written");
    QTest::newRow("default script") << "<Username>\tTAB\t<Password>\tENTER"
                                    << QStringList{"<Username>", "TAB", "<Password>", "ENTER"}
                                    << "\t<Username>\tTAB\t<Password>\tENTER";
    QTest::newRow("tabs around and doubled")
        << "\t\ta b\t\t\tTAB\t <x> \t" << QStringList{"a b", "TAB", " <x> "} << "\ta b\tTAB\t <x> ";
    QTest::newRow("line ends and percent")
        << "line 1\nline 2\t100%_\\" << QStringList{"line 1\nline 2", "100%_\\"} << "\tline 1\nline 2\t100%_\\";
}

void TestEditingCommands::scriptOpensAsItsSteps() {
    QFETCH(QString, script);
    QFETCH(QStringList, steps);
    QFETCH(QString, written);
    CommandsWindow* editor = Open(&script);
    QCOMPARE(editor->Steps(), steps);
    editor->btnOK->click();
    QCOMPARE(script, written);
    // Written once, the script reads back the same.
    QCOMPARE(CommandsWindow::SplitScript(written), steps);
}

void TestEditingCommands::emptyListKeepsTheScript_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("button");
    QTest::newRow("cleared, OK") << "\tTAB\tENTER"
                                 << "btnOK";
    QTest::newRow("cleared, Cancel") << "\tTAB\tENTER"
                                     << "btnCancel";
    QTest::newRow("only tabs, OK") << "\t\t\t"
                                   << "btnOK";
    QTest::newRow("empty, OK") << ""
                               << "btnOK";
}

// After Clear empties the list, neither OK nor Cancel changes the script. This holds even for
// "\t\t\t" and the empty script, which already had no steps.
void TestEditingCommands::emptyListKeepsTheScript() {
    QFETCH(QString, script);
    QFETCH(QString, button);
    const QString before = script;
    CommandsWindow* editor = Open(&script);
    editor->btnClear->click();
    QCOMPARE(editor->Listbox1->ListCount(), 0);
    // The button is looked up by object name, so the data column must hold the button's
    // objectName.
    editor->findChild<QPushButton*>(button)->click();
    QCOMPARE(script, before);
}

// Row 0 (TAB) is selected while steps are added. Each new step goes at the end, and the selection
// stays on row 0. Index 5 of the action menu is DONTCLOSE, added twice. Text of blanks adds
// nothing, while " <Notes> " is added with its spaces and stays in the text box.
void TestEditingCommands::addingSteps() {
    QString script = QStringLiteral("\tTAB");
    CommandsWindow* editor = Open(&script);
    editor->Listbox1->SetListIndex(0);
    editor->btnField->click();
    editor->pmKey->setCurrentIndex(5);
    editor->btnKey->click();
    editor->btnKey->click();
    editor->edText->setText(QStringLiteral("   "));
    editor->btnText->click();
    editor->edText->setText(QStringLiteral(" <Notes> "));
    editor->btnText->click();
    QCOMPARE(editor->Steps(), (QStringList{"TAB", "<Username>", "DONTCLOSE", "DONTCLOSE", " <Notes> "}));
    QCOMPARE(editor->edText->text(), QStringLiteral(" <Notes> "));
    QCOMPARE(editor->Listbox1->ListIndex(), 0);
    // Escape discards the added steps: the script keeps "\tTAB".
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(script, QStringLiteral("\tTAB"));
}

// The steps start as a, b, c. Up and Remove do nothing with no selection, and Up on the first row
// and Down on the last do nothing. Up from row 1 gives b, a, c with the selection on row 0, and
// Down takes it back. Remove then drops c, and OK writes "\ta\tb".
void TestEditingCommands::upDownAndRemove() {
    QString script = QStringLiteral("a\tb\tc");
    CommandsWindow* editor = Open(&script);
    editor->btnUp->click();  // nothing selected
    editor->btnRemove->click();
    QCOMPARE(editor->Steps(), (QStringList{"a", "b", "c"}));
    editor->Listbox1->SetListIndex(0);
    editor->btnUp->click();
    QCOMPARE(editor->Steps(), (QStringList{"a", "b", "c"}));
    editor->Listbox1->SetListIndex(1);
    editor->btnUp->click();
    QCOMPARE(editor->Steps(), (QStringList{"b", "a", "c"}));
    QCOMPARE(editor->Listbox1->ListIndex(), 0);
    editor->btnDown->click();
    QCOMPARE(editor->Steps(), (QStringList{"a", "b", "c"}));
    QCOMPARE(editor->Listbox1->ListIndex(), 1);
    editor->Listbox1->SetListIndex(2);
    editor->btnDown->click();
    QCOMPARE(editor->Steps(), (QStringList{"a", "b", "c"}));
    editor->btnRemove->click();
    QCOMPARE(editor->Steps(), (QStringList{"a", "b"}));
    editor->btnOK->click();
    QCOMPARE(script, QStringLiteral("\ta\tb"));
}

// The six actions are listed in menu order with TAB preselected, and every input carries its
// accessible name.
void TestEditingCommands::actionsAndInputsAreNamed() {
    QString script;
    CommandsWindow* editor = Open(&script);
    QStringList keys;
    for (int i = 0; i < editor->pmKey->count(); ++i)
        keys << editor->pmKey->itemText(i);
    QCOMPARE(keys, (QStringList{"TAB", "ENTER", "SPACE", "PAUSE", "EXPAND", "DONTCLOSE"}));
    QCOMPARE(editor->pmKey->currentIndex(), 0);
    QCOMPARE(editor->pmField->accessibleName(), QStringLiteral("Field"));
    QCOMPARE(editor->pmKey->accessibleName(), QStringLiteral("Action"));
    QCOMPARE(editor->edText->accessibleName(), QStringLiteral("Text"));
    QCOMPARE(editor->Listbox1->accessibleName(), QStringLiteral("List of commands for auto-complete"));
    QCOMPARE((QStringList{editor->btnField->accessibleName(), editor->btnKey->accessibleName(),
                          editor->btnText->accessibleName()}),
             (QStringList{"Add field", "Add action", "Add text"}));
    // The editor is deleted here, because Open only deletes an existing editor at the start of the
    // next call.
    delete editor;
}

QTEST_MAIN(TestEditingCommands)
#include "tst_editing_commands.moc"
