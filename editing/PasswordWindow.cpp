/*
 * The entry editor's window: it builds its controls, lays them out in a ten-row grid, connects
 * their signals and then runs Event_Open. The fields live in Listbox1, where column 0 holds the
 * name and column 2 the mask flag, and each row's value is read through FieldList::Of. The name
 * and value boxes edit one row at a time: SaveFieldData writes them into the list, and
 * Listbox1_CellClick reads a row back out when the user selects it. On OK, SaveEntry checks the
 * input, builds an Entry from the controls, inserts or updates it through EntryWriter and
 * refreshes the main window's list, and WasSaved carries the outcome to the caller.
 */
#include "editing/PasswordWindow.h"

#include "autofill/CommandsWindow.h"
#include "controls/HelpIcon.h"
#include "controls/HiddenTextAccessibility.h"
#include "core/App.h"
#include "core/FieldList.h"
#include "core/Globals.h"
#include "core/Pictures.h"
#include "core/SupShell.h"
#include "data/EntryWriter.h"
#include "data/SupPrefs.h"
#include "editing/EditingSupport.h"
#include "editing/GenerateWindow.h"
#include "lists/ListBox.h"
#include "lists/RowArranger.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "platform/FileChooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Both the main Return key and the keypad's Enter count.
bool IsReturn(const QKeyEvent* event) { return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter; }

// Builds the small text-only buttons that sit beside the list and the field boxes; the parent
// widget owns each one.
QToolButton* NewBevelButton(const QString& caption, const QString& name, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(tip);
    // Tab reaches it; a click leaves the keyboard where it was.
    button->setFocusPolicy(Qt::TabFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    DialogBase::UseSmallText(button);
    return button;
}

// Names the command script refuses as field names: they are its keywords.
bool IsKeyword(const QString& name) {
    // The match ignores case, so "tab" and "Tab" are refused just as "TAB" is.
    const QString upper = name.toUpper();
    for (const char* keyword : {"TAB", "ENTER", "SPACE", "PAUSE", "EXPAND", "DONTCLOSE"})
        if (upper == QLatin1String(keyword))
            return true;
    return false;
}

}  // namespace

// The order is needed: LayOut and ConnectEvents use the controls, and Event_Open runs last, once
// every control and connection exists.
PasswordWindow::PasswordWindow() {
    SetUpWindow(QStringLiteral("PasswordWindow"), QStringLiteral("Password"));
    PlaceOverFrontWindow(this);
    BuildControls();
    LayOut();
    ConnectEvents();
    Event_Open();
}

PasswordWindow::~PasswordWindow() = default;

void PasswordWindow::BuildControls() {
    btnOk = NewButton(QStringLiteral("OK"), QStringLiteral("btnOk"), this);
    btnCancel = NewButton(QStringLiteral("Cancel"), QStringLiteral("btnCancel"), this);
    SetEscapeButton(btnCancel);
    StaticText5 = NewLabel(QStringLiteral("Notes"), QStringLiteral("StaticText5"), this);
    edNotes = new QPlainTextEdit(this);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    // Tab leaves the notes box instead of typing a tab character, so the tab order set in LayOut
    // goes on to edFile.
    edNotes->setTabChangesFocus(true);
    edNotes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edDescription = NewTextField(QStringLiteral("edDescription"), this);
    StaticText6 = NewLabel(QStringLiteral("Description"), QStringLiteral("StaticText6"), this);
    btnCommands = NewButton(QStringLiteral("Auto-complete commands..."), QStringLiteral("btnCommands"), this);
    btnCommands->setToolTip(QStringLiteral("Specify auto-complete commands and keystrokes"));
    UseSmallText(btnCommands);
    Canvas2 = new HelpIcon(16, QStringLiteral("Canvas2"), this);
    Canvas2->setToolTip(QStringLiteral("Click to open help"));
    StaticText9 = NewLabel(QStringLiteral("Secure code"), QStringLiteral("StaticText9"), this);
    edSecureCode = NewSecretField(QStringLiteral("edSecureCode"), this);
    cbReveal = new QCheckBox(QStringLiteral("Reveal"), this);
    cbReveal->setObjectName(QStringLiteral("cbReveal"));
    UseSmallText(cbReveal);
    btnMake = NewButton(QStringLiteral("Generate password..."), QStringLiteral("btnMake"), this);
    btnMake->setToolTip(QStringLiteral("Create a random password"));
    UseSmallText(btnMake);
    Listbox1 = new ListBox(4, this);
    Listbox1->setObjectName(QStringLiteral("Listbox1"));
    Globals::SetUpFieldList(Listbox1);
    // Row removal runs through rows_ (see DeleteFieldsFromListBox), not through direct calls on
    // the list.
    rows_ = new RowArranger(Listbox1);
    rows_->MoveWithAltArrows();
    StaticText11 = NewLabel(QStringLiteral("Field name"), QStringLiteral("StaticText11"), this);
    StaticText12 = NewLabel(QStringLiteral("Field value"), QStringLiteral("StaticText12"), this);
    edFieldValue = NewTextField(QStringLiteral("edFieldValue"), this);
    cbMask = new QCheckBox(QStringLiteral("Mask"), this);
    cbMask->setObjectName(QStringLiteral("cbMask"));
    cbMask->setToolTip(QStringLiteral("Value will be hidden from view"));
    UseSmallText(cbMask);
    edFile = NewTextField(QStringLiteral("edFile"), this);
    edFile->setToolTip(QStringLiteral("Optional, name of file to launch"));
    UseSmallText(edFile);
    StaticText13 = NewLabel(QStringLiteral("Launch file"), QStringLiteral("StaticText13"), this);
    StaticText13->setToolTip(QStringLiteral("Click this text to launch the file"));
    StaticText13->setCursor(Qt::PointingHandCursor);
    btnDelete = NewBevelButton(QStringLiteral("Delete"), QStringLiteral("btnDelete"),
                               QStringLiteral("Delete the selected fields and values"), this);
    btnFile = NewBevelButton(QStringLiteral("..."), QStringLiteral("btnFile"),
                             QStringLiteral("Choose a file to launch"), this);
    btnFile->setAccessibleName(QStringLiteral("Choose a file to launch"));
    btnSave = NewBevelButton(QStringLiteral("Save"), QStringLiteral("btnSave"), QString(), this);
    btnSave->setAccessibleName(QStringLiteral("Save field"));
    edFieldName = new QComboBox(this);
    edFieldName->setObjectName(QStringLiteral("edFieldName"));
    edFieldName->setEditable(true);
    MakeSingleLine(edFieldName->lineEdit());
    // Return in the name box must not add the typed name to the choices.
    edFieldName->setInsertPolicy(QComboBox::NoInsert);
    // The four names are only suggestions; any other name can be typed.
    edFieldName->addItems(
        {QStringLiteral("Username"), QStringLiteral("Password"), QStringLiteral("Email"), QStringLiteral("URL")});
    // Index -1 and empty text make the box open blank instead of showing "Username".
    edFieldName->setCurrentIndex(-1);
    edFieldName->setEditText(QString());
    btnCopy = NewBevelButton(QStringLiteral("Copy"), QStringLiteral("btnCopy"),
                             QStringLiteral("Copy selected value to clipboard"), this);
    btnClear = NewBevelButton(QStringLiteral("Clear all"), QStringLiteral("btnClear"),
                              QStringLiteral("Delete all fields and values"), this);

    NameForScreenReaders(edDescription, StaticText6);
    NameForScreenReaders(edFieldName, StaticText11);
    // The inner line edit gets the label's text as well, because it is the widget that actually
    // takes the focus.
    edFieldName->lineEdit()->setAccessibleName(StaticText11->text());
    NameForScreenReaders(edFieldValue, StaticText12);
    NameForScreenReaders(edNotes, StaticText5);
    NameForScreenReaders(edFile, StaticText13);
    NameForScreenReaders(edSecureCode, StaticText9);
    // Every text input gets the shared edit menu; for the name box that means its line edit.
    for (QWidget* field : {static_cast<QWidget*>(edDescription), static_cast<QWidget*>(edFieldName->lineEdit()),
                           static_cast<QWidget*>(edFieldValue), static_cast<QWidget*>(edNotes),
                           static_cast<QWidget*>(edFile), static_cast<QWidget*>(edSecureCode)})
        UseEditMenu(field);
}

void PasswordWindow::LayOut() {
    // The grid's two spacings differ, so it hands none down: each row below
    // sets its own, or its controls would touch.
    auto* listButtons = new QVBoxLayout;
    listButtons->setSpacing(3);
    // The stretch comes first, so the three buttons sit at the bottom of their cell, beside the
    // lower part of the list.
    listButtons->addStretch(1);
    for (QToolButton* button : {btnCopy, btnDelete, btnClear}) {
        // A shared minimum width keeps the three buttons the same width, so they line up as a
        // column.
        button->setMinimumWidth(60);
        listButtons->addWidget(button, 0, Qt::AlignRight);
    }

    auto* makers = new QHBoxLayout;
    makers->setSpacing(6);
    makers->addWidget(btnMake);
    makers->addWidget(btnCommands);
    makers->addStretch(1);

    auto* secure = new QHBoxLayout;
    secure->setSpacing(6);
    secure->addWidget(edSecureCode, 1);
    secure->addWidget(cbReveal);
    secure->addSpacing(60);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    bottom->addWidget(Canvas2);
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);

    // Column 0 holds the labels and the list's buttons, column 1 the inputs, and column 2 what
    // sits beside them; rows 0 to 9 run from the description down to OK and Cancel.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 8, 20, 14);
    grid->setVerticalSpacing(5);
    grid->addWidget(StaticText6, 0, 0);
    grid->addWidget(edDescription, 0, 1, 1, 2);
    grid->addLayout(listButtons, 1, 0);
    grid->addWidget(Listbox1, 1, 1, 1, 2);
    grid->addWidget(StaticText11, 2, 0, Qt::AlignRight);
    grid->addWidget(edFieldName, 2, 1);
    grid->addWidget(btnSave, 2, 2);
    grid->addWidget(StaticText12, 3, 0, Qt::AlignRight);
    grid->addWidget(edFieldValue, 3, 1);
    grid->addWidget(cbMask, 3, 2);
    grid->addLayout(makers, 4, 1, 1, 2);
    grid->addWidget(StaticText5, 5, 0, Qt::AlignTop);
    grid->addWidget(edNotes, 5, 1, 1, 2);
    grid->addWidget(StaticText13, 6, 0);
    grid->addWidget(edFile, 6, 1);
    grid->addWidget(btnFile, 6, 2, Qt::AlignLeft);
    grid->addWidget(StaticText9, 7, 0);
    grid->addLayout(secure, 7, 1, 1, 2);
    // Row 8 is an empty 8-pixel gap above the bottom buttons.
    grid->addItem(new QSpacerItem(0, 8), 8, 0);
    grid->addLayout(bottom, 9, 0, 1, 3);
    // Spare width goes to the input column.
    grid->setColumnStretch(1, 1);
    // Spare height is split 3 to 2 between the list and the notes: for example, 50 extra pixels
    // give the list 30 and the notes 20.
    grid->setRowStretch(1, 3);
    grid->setRowStretch(5, 2);
    Listbox1->setMinimumHeight(151);
    edNotes->setMinimumHeight(102);
    FixSize(this, 477, 491);

    // Tab reads the window as the eye does: top to bottom, each line left to
    // right. The list's buttons, lower than its top, follow the list.
    const QList<QWidget*> order{edDescription, Listbox1, btnCopy, btnDelete,   btnClear, edFieldName, btnSave,
                                edFieldValue,  cbMask,   btnMake, btnCommands, edNotes,  edFile,      btnFile,
                                edSecureCode,  cbReveal, Canvas2, btnOk,       btnCancel};
    // Each step links one widget to the next, so the 19 widgets give 18 links.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void PasswordWindow::ConnectEvents() {
    connect(btnOk, &QPushButton::clicked, this, &PasswordWindow::btnOk_Action);
    connect(btnCancel, &QPushButton::clicked, this, &PasswordWindow::btnCancel_Action);
    connect(btnCommands, &QPushButton::clicked, this, &PasswordWindow::btnCommands_Action);
    connect(edSecureCode, &QLineEdit::textChanged, this, &PasswordWindow::edSecureCode_TextChange);
    connect(cbReveal, &QCheckBox::toggled, this, &PasswordWindow::cbReveal_Action);
    connect(btnMake, &QPushButton::clicked, this, &PasswordWindow::btnMake_Action);
    // A mouse click loads the clicked row.
    connect(Listbox1, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { Listbox1_CellClick(index.row()); });
    // Arrow keys, Page Up/Down, Home, End, Space and typed letters load the
    // row they select, as a click does. Tabbing into the list selects
    // nothing, so it loads nothing.
    connect(Listbox1, &ListBox::Change, this, [this] {
        if (!movingSelection_)
            Listbox1_CellClick(Listbox1->ListIndex());
    });
    // A true return tells the list that the press was handled; a plain click returns false, so the
    // list selects the row as usual.
    Listbox1->MouseDownHandler = [this](const QPoint& position, bool contextual) {
        if (!contextual)
            return false;
        // The menu acts on the row under the mouse, highlighted first.
        const QModelIndex index = Listbox1->indexAt(position);
        if (index.isValid()) {
            // The rollback restores movingSelection_ when the block ends, so the Change raised by
            // this selection loads nothing into the inputs.
            const QScopedValueRollback<bool> moving(movingSelection_, true);
            Listbox1->SetListIndex(index.row());
        }
        Listbox1_ContextMenu(Listbox1->viewport()->mapToGlobal(position));
        return true;
    };
    // Qt's own context-menu event is turned off, so the menu opens only from MouseDownHandler and
    // never twice.
    Listbox1->setContextMenuPolicy(Qt::PreventContextMenu);
    connect(cbMask, &QCheckBox::toggled, this, &PasswordWindow::cbMask_Action);
    connect(btnDelete, &QToolButton::clicked, this, &PasswordWindow::btnDelete_Action);
    connect(btnFile, &QToolButton::clicked, this, &PasswordWindow::btnFile_Action);
    connect(btnSave, &QToolButton::clicked, this, &PasswordWindow::btnSave_Action);
    connect(btnCopy, &QToolButton::clicked, this, &PasswordWindow::btnCopy_Action);
    connect(btnClear, &QToolButton::clicked, this, &PasswordWindow::btnClear_Action);
    connect(Canvas2, &HelpIcon::clicked, this, &PasswordWindow::Canvas2_MouseDown);
    // These filters catch Return in the description and value boxes and a press on the "Launch
    // file" label; eventFilter sends each one on.
    for (QObject* watched : {static_cast<QObject*>(edDescription), static_cast<QObject*>(edFieldValue),
                             static_cast<QObject*>(StaticText13)})
        watched->installEventFilter(this);
}

void PasswordWindow::ShowModal() {
    // Focus is set before exec, so the editor opens with the cursor in the description box.
    edDescription->setFocus();
    exec();
}

void PasswordWindow::Event_Open() {
    Canvas2->setPixmap(help_16());
    // WasSaved is cleared when the editor opens; only btnOk_Action sets it, so any other way of
    // closing leaves it false.
    App::Instance()->WasSaved = false;
    cbReveal->setChecked(SupPrefs::PrefIsTrue(QStringLiteral("RevealSecureCode")));
    cbReveal_Action();  // also when the box keeps its state
    // This is cleared after the reveal setup, so nothing done while opening counts as an edit of
    // the code.
    SecureCodeChanged = false;
}

// The reveal choice outlives the editor: the next Event_Open reads it back.
void PasswordWindow::Event_Close() { SupPrefs::PutPrefBool(QStringLiteral("RevealSecureCode"), cbReveal->isChecked()); }

void PasswordWindow::done(int result) {
    // closed_ makes Event_Close run only on the first call to done, so the preference is written
    // once.
    if (!closed_) {
        closed_ = true;
        Event_Close();
    }
    DialogBase::done(result);
}

bool PasswordWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // A KeyPress event is a QKeyEvent, so the cast matches the event type.
        auto* key = static_cast<QKeyEvent*>(event);
        // A true return would swallow the key; both handlers here return false, so the key still
        // reaches the box.
        if (watched == edDescription && edDescription_KeyDown(key))
            return true;
        if (watched == edFieldValue && edFieldValue_KeyDown(key))
            return true;
    } else if (event->type() == QEvent::MouseButtonPress && watched == StaticText13) {
        // A press on the label launches the file; the event then goes on to DialogBase's filter.
        StaticText13_MouseDown();
    }
    return DialogBase::eventFilter(watched, event);
}

bool PasswordWindow::edDescription_KeyDown(QKeyEvent* event) {
    if (IsReturn(event))
        MoveOnToFieldName();
    return false;
}

bool PasswordWindow::edFieldValue_KeyDown(QKeyEvent* event) {
    if (IsReturn(event)) {
        // The row is saved first, then focus returns to the name box, ready for the next field.
        SaveFieldData();
        MoveOnToFieldName();
    }
    return false;
}

void PasswordWindow::MoveOnToFieldName() {
    edFieldName->setFocus(Qt::TabFocusReason);
    edFieldName->lineEdit()->selectAll();
}

void PasswordWindow::Canvas2_MouseDown() { MainWindow::Instance()->DoHelp(); }

void PasswordWindow::edSecureCode_TextChange() { SecureCodeChanged = true; }

void PasswordWindow::cbReveal_Action() { Reveal(edSecureCode, cbReveal->isChecked()); }

// Reveal is given true to show the text, so a checked Mask box passes false and hides the value.
void PasswordWindow::cbMask_Action() { Reveal(edFieldValue, !cbMask->isChecked()); }

void PasswordWindow::btnMake_Action() {
    GenerateWindow::Instance()->ShowModal();
    edFieldValue->setFocus();
}

QStringList PasswordWindow::FieldReferences() const {
    // For example, rows Username and Password give "<Username>", "<Password>", "<File>",
    // "<Notes>".
    QStringList references;
    for (int row = 0; row < Listbox1->ListCount(); ++row)
        references << QLatin1Char('<') + Listbox1->Cell(row, 0) + QLatin1Char('>');
    references << QStringLiteral("<File>") << QStringLiteral("<Notes>");
    return references;
}

void PasswordWindow::btnCommands_Action() {
    CommandsWindow* commands = CommandsWindow::Instance();
    // The commands window is handed CmdStr's address, and the references become its pmField
    // choices, with the first one selected.
    commands->LoadScript(&CmdStr);
    for (const QString& reference : FieldReferences())
        commands->pmField->addItem(reference);
    commands->pmField->setCurrentIndex(0);
    commands->ShowModal();
}

void PasswordWindow::btnFile_Action() {
    // The chooser starts in the folder of the current path; an empty result means the user chose
    // nothing, and the field is left as it was.
    QString path =
        FileChooser::OpenFile(QStringLiteral("Choose a file"), FileChooser::FolderOf(edFile->text()), QString());
    if (path.isEmpty())
        return;
    if (path.endsWith(QLatin1Char(':')))
        path.chop(1);
    edFile->setText(path);
    edFile->setFocus();
}

void PasswordWindow::StaticText13_MouseDown() {
    // Tied to the application, not to the editor: the desktop may answer
    // after the editor has closed, and the user is still told.
    SupShell::LaunchFile(edFile->text(), QCoreApplication::instance());
}

// The field list

void PasswordWindow::SaveFieldData() {
    // Names and values are stored one per line, so neither may hold a line break.
    const QString name = Globals::SingleLine(edFieldName->currentText()).trimmed();
    edFieldName->setEditText(name);
    // With no name, nothing is saved.
    if (name.isEmpty())
        return;
    if (name.contains(QLatin1Char(':'))) {
        // Focus returns to the name box so the name can be corrected at once.
        Globals::ErrorMsg(QStringLiteral("Field names cannot contain colons ':' - please amend."));
        edFieldName->setFocus();
        return;
    }
    // Keyword names are dropped without a message.
    if (IsKeyword(name))
        return;
    int match = -1;
    // The match ignores case and stops at the first hit: typing "email" with an "Email" row
    // present hands Put that row, and with no hit Put gets -1.
    for (int row = 0; row < Listbox1->ListCount() && match < 0; ++row)
        if (Listbox1->Cell(row, 0).toUpper() == name.toUpper())
            match = row;
    // The value is flattened to one line, as the name was.
    FieldList::Of(Listbox1)->Put(match, name, Globals::SingleLine(edFieldValue->text()), cbMask->isChecked());
}

void PasswordWindow::Listbox1_CellClick(int row) {
    // An index outside the list, such as -1 with no selection, loads nothing.
    if (row < 0 || row >= Listbox1->ListCount())
        return;
    // Only "True", in any case, counts as masked; any other text in column 2 is unmasked.
    const bool masked = Listbox1->Cell(row, 2).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    edFieldName->setEditText(Listbox1->Cell(row, 0));
    // The value in the box may be a masked one: it goes while still hidden.
    HiddenTextAccessibility::Replace(edFieldValue, FieldList::Of(Listbox1)->Value(row), masked);
    // Setting the mask box last fires cbMask_Action when the state changes, which hides or shows
    // the value just loaded.
    cbMask->setChecked(masked);
}

void PasswordWindow::Listbox1_ContextMenu(const QPoint& at) {
    // The menu lives on the stack; exec blocks until the user chooses and returns null when the
    // menu is dismissed.
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("FieldContextMenu"));
    menu.setAccessibleName(QStringLiteral("Field"));
    // Copy and Delete are enabled whenever the list has rows, even if none is selected.
    const bool hasRows = Listbox1->ListCount() > 0;
    const int row = Listbox1->ListIndex();
    for (const QString& caption : {QStringLiteral("Copy to clipboard"), QStringLiteral("Delete")}) {
        QAction* item = menu.addAction(caption);
        // Each action's object name holds its caption, which Listbox1_ContextualMenuAction
        // compares against.
        item->setObjectName(caption);
        item->setEnabled(hasRows);
    }
    QAction* openUrl = menu.addAction(QStringLiteral("Open URL"));
    openUrl->setObjectName(QStringLiteral("Open URL"));
    openUrl->setEnabled(row < 0 || Listbox1->Cell(row, 0).toUpper() == QLatin1String("URL"));
    if (QAction* chosen = menu.exec(at))
        Listbox1_ContextualMenuAction(chosen->objectName());
}

void PasswordWindow::Listbox1_ContextualMenuAction(const QString& item) {
    // The handler dispatches on the caption, so these strings must match those set in
    // Listbox1_ContextMenu.
    if (item == QLatin1String("Copy to clipboard")) {
        CopyListBoxValue();
    } else if (item == QLatin1String("Delete")) {
        DeleteFieldsFromListBox();
    } else if (item == QLatin1String("Open URL")) {
        // With no field selected there is no address to open.
        const int row = Listbox1->ListIndex();
        if (row >= 0)
            SupShell::OpenAddress(FieldList::Of(Listbox1)->Value(row));
    }
}

void PasswordWindow::btnSave_Action() { SaveFieldData(); }

void PasswordWindow::btnDelete_Action() { DeleteFieldsFromListBox(); }

void PasswordWindow::btnCopy_Action() { CopyListBoxValue(); }

void PasswordWindow::btnClear_Action() { Listbox1->DeleteAllRows(); }

void PasswordWindow::DeleteFieldsFromListBox() {
    // Removing rows moves the selection; the guard keeps that move from loading a row into the
    // name and value boxes.
    const QScopedValueRollback<bool> moving(movingSelection_, true);
    rows_->RemoveSelected();
}

void PasswordWindow::CopyListBoxValue() {
    const int row = Listbox1->ListIndex();
    // With no row selected, the clipboard is left as it was.
    if (row < 0)
        return;
    // The value comes through FieldList for the selected row, not from the list's cells.
    Desktop::SetClipboardText(FieldList::Of(Listbox1)->Value(row));
}

// Saving

void PasswordWindow::btnCancel_Action() {
    // This is cleared again here, so a cancel always reports "not saved" to the caller.
    App::Instance()->WasSaved = false;
    reject();
}

// A script the user already has is left as it is; a default is written only when the entry has at
// least two fields.
void PasswordWindow::MakeDefaultScript() {
    if (!CmdStr.isEmpty())
        return;
    // The names come as one packed string, which PackedCount and PackedItem read.
    const QString names = Globals::ListBoxColToFieldStr(Listbox1, 0);
    if (Globals::PackedCount(names) < 2)
        return;
    const QString tab = QStringLiteral("\t");
    // For example, fields Username, Password and Email give "<Username>", tab, "TAB", tab,
    // "<Password>", tab, "ENTER"; Email is not used.
    CmdStr = QLatin1Char('<') + Globals::PackedItem(names, 0) + QLatin1Char('>') + tab + QStringLiteral("TAB") + tab +
             QLatin1Char('<') + Globals::PackedItem(names, 1) + QLatin1Char('>') + tab + QStringLiteral("ENTER");
}

void PasswordWindow::btnOk_Action() {
    // The editor closes only when the save succeeded; otherwise it stays open with the user's
    // input.
    if (SaveEntry()) {
        App::Instance()->WasSaved = true;
        accept();
    }
}

bool PasswordWindow::SaveEntry() {
    App* app = App::Instance();
    // A description is required; the editor keeps the focus on its box.
    if (edDescription->text().isEmpty()) {
        Globals::ErrorMsg(QStringLiteral("You must enter a description for this password record."));
        edDescription->setFocus();
        return false;
    }
    // A code is typed at every use, so surrounding blanks never belong to it.
    const QString secureCode = Globals::SecureCodeToStore(edSecureCode->text());
    // The question is asked only for a non-empty code that was edited, so an unchanged code saves
    // without asking again.
    if (!secureCode.isEmpty() && SecureCodeChanged &&
        !Globals::AskUser(QStringLiteral("You MUST remember your secure code in order to use/edit this password "
                                         "record. Are you sure you want to save?"))) {
        edSecureCode->setFocus();
        return false;
    }
    // The script is made only after both checks pass.
    MakeDefaultScript();

    Entry entry;
    // The entry keeps the record number it was opened with.
    entry.ID = app->InputRecNo;
    entry.Description = edDescription->text();
    entry.FieldName = Globals::ListBoxColToFieldStr(Listbox1, 0);
    entry.FieldValue = FieldList::Of(Listbox1)->PackedValues();
    // The mask flags are packed from column 2, in the same row order as names and values.
    entry.FieldMask = Globals::ListBoxColToFieldStr(Listbox1, 2);
    entry.File = edFile->text();
    entry.Notes = edNotes->toPlainText();
    entry.Cmd = CmdStr;
    entry.SecureCode = secureCode;
    // The category is checked last; if it has gone, the user is told and the editor stays open.
    const std::optional<qint64> categoryId = EditingSupport::SelectedCategoryId();
    if (!categoryId) {
        EditingSupport::ReportGoneCategory();
        return false;
    }
    entry.CategoryID = *categoryId;

    EntryWriter writer(*app->DB);
    // New or not by the flag: any ID, -1 too, may be an entry of the file.
    if (app->InputNew) {
        if (!writer.Insert(entry)) {
            EditingSupport::ReportDatabaseError();
            return false;
        }
    } else {
        // Every result is handled: a vanished entry and a failed write each report to the user and
        // keep the editor open.
        switch (writer.Update(entry)) {
        case WriteResult::Done:
            break;
        case WriteResult::Missing:
            EditingSupport::ReportGoneEntry();
            return false;
        case WriteResult::Failed:
            EditingSupport::ReportDatabaseError();
            return false;
        }
    }
    MainWindow* main = MainWindow::Instance();
    // The main list is reloaded while keeping its current selection index.
    main->UpdatePasswordList(main->PasswordListBox->ListIndex());
    return true;
}
