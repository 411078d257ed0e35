/*
 * Asks for a category name and writes it through CategoryWriter: a new row when App::InputNew is
 * set, otherwise a rename of the row App::InputRecNo names. The constructor builds the controls
 * and then runs Event_Open, which clears App::WasSaved; only a successful save sets it back to
 * true, so the caller can read it once ShowModal returns. After a save the main window's category
 * list is rebuilt, and a new category's row is then found by its ID and selected. Return or Enter
 * in the name field presses Save through the event filter.
 */
#include "editing/CategoryWindow.h"

#include "controls/HelpIcon.h"
#include "core/App.h"
#include "core/Pictures.h"
#include "core/SupMisc.h"
#include "data/CategoryWriter.h"
#include "editing/EditingSupport.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

CategoryWindow::CategoryWindow() {
    SetUpWindow(QStringLiteral("CategoryWindow"), QStringLiteral("Category"));
    PlaceOverFrontWindow(this);

    StaticText1 = NewLabel(QStringLiteral("Enter a name for the category:"), QStringLiteral("StaticText1"), this);
    edCategoryName = NewTextField(QStringLiteral("edCategoryName"), this);
    NameForScreenReaders(edCategoryName, StaticText1);
    Canvas2 = new HelpIcon(48, QStringLiteral("Canvas2"), this);
    Canvas2->setToolTip(QStringLiteral("Click to open help"));
    btnSave = NewButton(QStringLiteral("Save"), QStringLiteral("btnSave"), this);
    btnCancel = NewButton(QStringLiteral("Cancel"), QStringLiteral("btnCancel"), this);
    SetEscapeButton(btnCancel);

    QHBoxLayout* buttons = ButtonRow({btnSave, btnCancel});

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->setHorizontalSpacing(12);
    layout->addWidget(StaticText1, 0, 0);
    layout->addWidget(edCategoryName, 1, 0);
    // The help icon spans rows 0 and 1 of the right column, so it sits beside both the prompt and
    // the field, while the button row spans both columns below them.
    layout->addWidget(Canvas2, 0, 1, 2, 1, Qt::AlignTop | Qt::AlignRight);
    layout->addLayout(buttons, 2, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(2, 1);
    FixSize(this, 345, 121);

    // Tab goes round in the layout's order: the help icon, whose top is the
    // highest, the name, the buttons. The window opens on the name.
    setTabOrder(edCategoryName, btnSave);
    setTabOrder(btnSave, btnCancel);
    setTabOrder(btnCancel, Canvas2);

    connect(btnSave, &QPushButton::clicked, this, &CategoryWindow::btnSave_Action);
    connect(btnCancel, &QPushButton::clicked, this, &CategoryWindow::btnCancel_Action);
    UseEditMenu(edCategoryName);
    edCategoryName->installEventFilter(this);
    connect(Canvas2, &HelpIcon::clicked, this, &CategoryWindow::Canvas2_MouseDown);
    Event_Open();
}

CategoryWindow::~CategoryWindow() = default;

void CategoryWindow::ShowModal() {
    edCategoryName->setFocus();
    exec();
}

void CategoryWindow::Event_Open() {
    Canvas2->setPixmap(folder_48());
    App::Instance()->WasSaved = false;
}

void CategoryWindow::btnCancel_Action() {
    // Cancelling never counts as a save, whatever WasSaved held before.
    App::Instance()->WasSaved = false;
    reject();
}

void CategoryWindow::btnSave_Action() {
    App* app = App::Instance();
    const QString name = edCategoryName->text();
    // An empty name is ignored: the dialog stays open, and nothing is written or reported.
    if (name.isEmpty())
        return;
    CategoryWriter writer(*app->DB);
    qint64 newId = -1;
    // New or not by the flag: any ID, -1 too, may be a category of the file.
    if (app->InputNew) {
        const std::optional<qint64> id = writer.Insert(name);
        if (!id) {
            EditingSupport::ReportDatabaseError();
            return;
        }
        newId = *id;
    } else {
        switch (writer.Rename(app->InputRecNo, name)) {
        case WriteResult::Done:
            break;
        // The category vanished before the rename. After the message and the list refresh, the
        // dialog closes with WasSaved still false.
        case WriteResult::Missing:
            EditingSupport::ReportGoneCategory();
            reject();
            return;
        // A failed write keeps the dialog open with the name as typed, so Save can be tried again.
        case WriteResult::Failed:
            EditingSupport::ReportDatabaseError();
            return;
        }
    }
    MainWindow* main = MainWindow::Instance();
    // The list is rebuilt at its current row index, so a renamed category shows its new name. A
    // new category's place is found afterwards by its ID.
    main->UpdateCategoryList(main->CategoryListBox->ListIndex());
    if (app->InputNew)
        SelectNewCategory(newId);
    app->WasSaved = true;
    accept();
}

void CategoryWindow::SelectNewCategory(qint64 id) {
    MainWindow* main = MainWindow::Instance();
    ListBox* list = main->CategoryListBox;
    // Column 1 holds each row's ID, and a row whose ID does not match is skipped. When no row
    // matches, the selection stays as the rebuild left it, but the list still takes focus and the
    // toolbar is updated.
    for (int row = 0; row < list->ListCount(); ++row) {
        if (SupMisc::ID(list->Cell(row, 1)) != id)
            continue;
        list->SetListIndex(row);
        list->scrollTo(list->model()->index(row, 0), QAbstractItemView::PositionAtTop);
        break;
    }
    list->setFocus();
    main->ToolbarStatus();
}

bool CategoryWindow::edCategoryName_KeyDown(QKeyEvent* event) {
    // Returns false even after clicking Save, so eventFilter still passes the key on to
    // DialogBase::eventFilter.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        btnSave->click();
    return false;
}

void CategoryWindow::edCategoryName_GotFocus() {
    // After the focus event, or a mouse click would place the caret over it.
    QTimer::singleShot(0, edCategoryName, [field = edCategoryName] { field->selectAll(); });
}

void CategoryWindow::Canvas2_MouseDown() { MainWindow::Instance()->DoHelp(); }

bool CategoryWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edCategoryName) {
        if (event->type() == QEvent::KeyPress && edCategoryName_KeyDown(static_cast<QKeyEvent*>(event)))
            return true;
        if (event->type() == QEvent::FocusIn)
            edCategoryName_GotFocus();
    }
    return DialogBase::eventFilter(watched, event);
}
