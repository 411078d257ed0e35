/*
 * Edits one entry's command script as the rows of a list and writes them back on OK. The
 * constructor builds the controls, lays them out, chains the tab order and connects each button to
 * its action. It then calls Event_Open, which fills the action choices and empties the list.
 * LoadScript keeps a pointer to the caller's script and shows its steps. The Add buttons append
 * rows, RowArranger removes and moves the selected ones, and btnOK_Action joins the rows back into
 * the script through that pointer before accepting.
 */
#include "autofill/CommandsWindow.h"

#include "controls/HelpIcon.h"
#include "core/Pictures.h"
#include "lists/ListBox.h"
#include "lists/RowArranger.h"
#include "mainwindow/MainWindow.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The only separator between steps; CommandPlayer::Tokens splits scripts on the same character.
const QChar kTab = QLatin1Char('\t');
}

CommandsWindow::CommandsWindow() {
    SetUpWindow(QStringLiteral("CommandsWindow"), QStringLiteral("Commands"));
    PlaceOverFrontWindow(this);

    // Steps reads only column 0 of this list.
    Listbox1 = new ListBox(1, this);
    Listbox1->setObjectName(QStringLiteral("Listbox1"));
    Listbox1->horizontalHeader()->hide();
    // Remove, Up and Down act on the list's selected rows through this arranger.
    rows_ = new RowArranger(Listbox1);
    btnClear = NewButton(QStringLiteral("Clear all"), QStringLiteral("btnClear"), this);
    btnClear->setToolTip(QStringLiteral("Clear the list"));
    btnRemove = NewButton(QStringLiteral("Remove"), QStringLiteral("btnRemove"), this);
    btnRemove->setToolTip(QStringLiteral("Remove the selected items from the list"));
    btnUp = NewButton(QStringLiteral("Up"), QStringLiteral("btnUp"), this);
    btnUp->setToolTip(QStringLiteral("Move selected item up in the list"));
    btnDown = NewButton(QStringLiteral("Down"), QStringLiteral("btnDown"), this);
    btnDown->setToolTip(QStringLiteral("Move selected item down in the list"));
    StaticText1 = NewLabel(QStringLiteral("List of commands for auto-complete:"), QStringLiteral("StaticText1"), this);
    pmField = new QComboBox(this);
    pmField->setObjectName(QStringLiteral("pmField"));
    btnField = NewButton(QStringLiteral("Add"), QStringLiteral("btnField"), this);
    btnField->setAccessibleName(QStringLiteral("Add field"));
    StaticText2 = NewLabel(QStringLiteral("Field"), QStringLiteral("StaticText2"), this);
    StaticText3 = NewLabel(QStringLiteral("Text"), QStringLiteral("StaticText3"), this);
    edText = NewTextField(QStringLiteral("edText"), this);
    btnKey = NewButton(QStringLiteral("Add"), QStringLiteral("btnKey"), this);
    btnKey->setAccessibleName(QStringLiteral("Add action"));
    StaticText4 = NewLabel(QStringLiteral("Action"), QStringLiteral("StaticText4"), this);
    pmKey = new QComboBox(this);
    pmKey->setObjectName(QStringLiteral("pmKey"));
    btnText = NewButton(QStringLiteral("Add"), QStringLiteral("btnText"), this);
    btnText->setAccessibleName(QStringLiteral("Add text"));
    btnOK = NewButton(QStringLiteral("OK"), QStringLiteral("btnOK"), this);
    btnCancel = NewButton(QStringLiteral("Cancel"), QStringLiteral("btnCancel"), this);
    // Cancel only rejects, so the script is left as it was.
    SetEscapeButton(btnCancel);
    Canvas1 = new HelpIcon(16, QStringLiteral("Canvas1"), this);
    Canvas1->setToolTip(QStringLiteral("Click to open help"));
    Canvas2 = NewPicture(QPixmap(), 48, QStringLiteral("Canvas2"), this);
    // Each label gives the control beside it its accessible name.
    NameForScreenReaders(Listbox1, StaticText1);
    NameForScreenReaders(pmField, StaticText2);
    NameForScreenReaders(pmKey, StaticText4);
    NameForScreenReaders(edText, StaticText3);
    UseEditMenu(edText);

    // The side column holds the picture at the top right, then the four list buttons, then a
    // stretch that keeps the buttons together at the top.
    auto* side = new QVBoxLayout;
    side->addWidget(Canvas2, 0, Qt::AlignRight);
    side->addSpacing(4);
    for (QPushButton* button : {btnClear, btnRemove, btnUp, btnDown})
        side->addWidget(button);
    side->addStretch(1);

    // There is one row each for field, action and text, made of a caption, a chooser and an Add
    // button; only the middle column widens.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->addWidget(StaticText2, 0, 0);
    grid->addWidget(pmField, 0, 1);
    grid->addWidget(btnField, 0, 2);
    grid->addWidget(StaticText4, 1, 0);
    grid->addWidget(pmKey, 1, 1);
    grid->addWidget(btnKey, 1, 2);
    grid->addWidget(StaticText3, 2, 0);
    grid->addWidget(edText, 2, 1);
    grid->addWidget(btnText, 2, 2);
    grid->setColumnStretch(1, 1);

    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(StaticText1);
    listColumn->addWidget(Listbox1, 1);
    auto* top = new QHBoxLayout;
    // The list column takes all spare width, while the side column keeps its natural width.
    top->addLayout(listColumn, 1);
    top->addLayout(side);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Canvas1);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 11, 20, 14);
    layout->addLayout(top, 1);
    layout->addSpacing(6);
    layout->addLayout(grid);
    layout->addSpacing(14);
    layout->addLayout(buttons);
    // The list keeps at least 182 pixels of height inside the fixed 404 by 390 window.
    Listbox1->setMinimumHeight(182);
    FixSize(this, 404, 390);

    // Tab goes from the list through its buttons, then across each add row from left to right,
    // then to help, OK and Cancel.
    setTabOrder(Listbox1, btnClear);
    setTabOrder(btnClear, btnRemove);
    setTabOrder(btnRemove, btnUp);
    setTabOrder(btnUp, btnDown);
    setTabOrder(btnDown, pmField);
    setTabOrder(pmField, btnField);
    setTabOrder(btnField, pmKey);
    setTabOrder(pmKey, btnKey);
    setTabOrder(btnKey, edText);
    setTabOrder(edText, btnText);
    setTabOrder(btnText, Canvas1);
    setTabOrder(Canvas1, btnOK);
    setTabOrder(btnOK, btnCancel);

    connect(btnClear, &QPushButton::clicked, this, &CommandsWindow::btnClear_Action);
    connect(btnRemove, &QPushButton::clicked, this, &CommandsWindow::btnRemove_Action);
    connect(btnUp, &QPushButton::clicked, this, &CommandsWindow::btnUp_Action);
    connect(btnDown, &QPushButton::clicked, this, &CommandsWindow::btnDown_Action);
    connect(btnField, &QPushButton::clicked, this, &CommandsWindow::btnField_Action);
    connect(btnKey, &QPushButton::clicked, this, &CommandsWindow::btnKey_Action);
    connect(btnText, &QPushButton::clicked, this, &CommandsWindow::btnText_Action);
    connect(btnOK, &QPushButton::clicked, this, &CommandsWindow::btnOK_Action);
    connect(btnCancel, &QPushButton::clicked, this, &CommandsWindow::btnCancel_Action);
    connect(Canvas1, &HelpIcon::clicked, this, &CommandsWindow::Canvas1_MouseDown);
    // Called last, because it uses Canvas1, Canvas2, pmKey and Listbox1, all created above.
    Event_Open();
}

CommandsWindow::~CommandsWindow() = default;

// "\tTAB\t\tabc" gives "TAB" and "abc"; a script with no tabs is a single step.
QStringList CommandsWindow::SplitScript(const QString& script) { return script.split(kTab, Qt::SkipEmptyParts); }

// For steps without tabs this undoes SplitScript: "TAB" and "abc" give "\tTAB\tabc", and no steps
// give an empty string.
QString CommandsWindow::JoinScript(const QStringList& steps) {
    QString script;
    for (const QString& step : steps)
        script += kTab + step;
    return script;
}

void CommandsWindow::Event_Open() {
    Canvas1->setPixmap(help_16());
    Canvas2->setPixmap(wizard_48());
    // These are the same keywords that CommandPlayer plays, which it matches in any letter case.
    pmKey->addItems({QStringLiteral("TAB"), QStringLiteral("ENTER"), QStringLiteral("SPACE"), QStringLiteral("PAUSE"),
                     QStringLiteral("EXPAND"), QStringLiteral("DONTCLOSE")});
    pmKey->setCurrentIndex(0);
    // A new window shows no steps until LoadScript is called.
    Listbox1->DeleteAllRows();
}

void CommandsWindow::LoadScript(QString* script) {
    // Kept even when null; OK then writes nothing.
    script_ = script;
    Listbox1->DeleteAllRows();
    if (!script)
        return;
    QList<QStringList> rows;
    // One row per step, in script order.
    for (const QString& step : SplitScript(*script))
        rows << QStringList{step};
    Listbox1->AddRows(rows);
}

QStringList CommandsWindow::Steps() const {
    QStringList steps;
    for (int row = 0; row < Listbox1->ListCount(); ++row)
        steps << Listbox1->Cell(row, 0);
    return steps;
}

void CommandsWindow::ShowModal() {
    // The list takes the focus first; exec blocks until OK or Cancel ends the dialog.
    Listbox1->setFocus();
    exec();
}

// Always appended at the end; Up and Down reorder the rows afterwards.
void CommandsWindow::Append(const QString& step) { Listbox1->AddRow({step}); }

// Only the rows are cleared; the script itself changes only at OK.
void CommandsWindow::btnClear_Action() { Listbox1->DeleteAllRows(); }

void CommandsWindow::btnRemove_Action() { rows_->RemoveSelected(); }

// -1 moves the selection one row up, and 1 one row down.
void CommandsWindow::btnUp_Action() { rows_->MoveSelected(-1); }

void CommandsWindow::btnDown_Action() { rows_->MoveSelected(1); }

void CommandsWindow::btnField_Action() {
    // currentIndex is -1 when the box has no items, so an empty field choice adds nothing.
    if (pmField->currentIndex() >= 0)
        Append(pmField->currentText());
}

void CommandsWindow::btnKey_Action() {
    if (pmKey->currentIndex() >= 0)
        Append(pmKey->currentText());
}

void CommandsWindow::btnText_Action() {
    const QString text = edText->text();
    // Text of only spaces adds nothing. Other text is appended untrimmed, so " a " keeps its
    // spaces and they are typed.
    if (text.trimmed().isEmpty())
        return;
    Append(text);
}

void CommandsWindow::btnOK_Action() {
    // An emptied list keeps the old script: clearing is no way to lose it.
    if (script_ && Listbox1->ListCount() > 0)
        *script_ = JoinScript(Steps());
    // Accepted only after the write, so the script already holds the new steps when exec returns.
    accept();
}

void CommandsWindow::btnCancel_Action() { reject(); }

// Help opens through the main window.
void CommandsWindow::Canvas1_MouseDown() { MainWindow::Instance()->DoHelp(); }
