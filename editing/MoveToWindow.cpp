/*
 * Offers every category except the one selected in the main window as the target for moving the
 * entries selected in the main window's password list. ReadList fills a two-column list of name
 * and ID. OK reads the chosen row's ID and the selected entries' IDs and hands them all to
 * EntryWriter::Move in one call. After a successful move the password list is rebuilt, and after a
 * missing row the category list is rebuilt; both cases then close the dialog, while a failed write
 * leaves it open.
 */
#include "editing/MoveToWindow.h"

#include "core/App.h"
#include "core/Globals.h"
#include "core/ListFailure.h"
#include "core/Pictures.h"
#include "core/SupMisc.h"
#include "data/CategoryStore.h"
#include "data/EntryWriter.h"
#include "editing/EditingSupport.h"
#include "lists/KeyPress.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/GrownList.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

MoveToWindow::MoveToWindow() {
    SetUpWindow(QStringLiteral("MoveToWindow"), QStringLiteral("Move to..."));
    PlaceOverFrontWindow(this);

    stMsg = NewLabel(QStringLiteral("Move the selected passwords to another category."), QStringLiteral("stMsg"), this);
    stMsg->setWordWrap(true);
    Canvas1 = NewPicture(QPixmap(), 48, QStringLiteral("Canvas1"), this);
    Listbox1 = new ListBox(2, this);
    Listbox1->setObjectName(QStringLiteral("Listbox1"));
    Listbox1->SetColumnWidths(QStringLiteral("100%"));
    Listbox1->setAccessibleName(QStringLiteral("Categories"));
    Listbox1->setAccessibleDescription(stMsg->text());
    btnOk = NewButton(QStringLiteral("OK"), QStringLiteral("btnOk"), this);
    btnCancel = NewButton(QStringLiteral("Cancel"), QStringLiteral("btnCancel"), this);
    SetEscapeButton(btnCancel);

    QHBoxLayout* buttons = ButtonRow({btnOk, btnCancel});

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->setVerticalSpacing(10);
    layout->addWidget(stMsg, 0, 0, Qt::AlignTop);
    layout->addWidget(Canvas1, 0, 1, Qt::AlignTop | Qt::AlignRight);
    layout->addWidget(Listbox1, 1, 0, 1, 2);
    layout->addLayout(buttons, 2, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(1, 1);
    Listbox1->setMinimumHeight(229);
    FixSize(this, 375, 355);

    Listbox1->KeyDownHandler = [this](QKeyEvent* event) { return Listbox1_KeyDown(event); };
    // Even and odd rows take two alternating theme colours.
    Listbox1->RowBackground = [](int row) { return Globals::GetThemeColor(row % 2 == 0 ? 56 : 57); };
    connect(btnOk, &QPushButton::clicked, this, &MoveToWindow::btnOk_Action);
    connect(btnCancel, &QPushButton::clicked, this, &MoveToWindow::btnCancel_Action);
    Event_Open();
}

MoveToWindow::~MoveToWindow() = default;

void MoveToWindow::ShowModal() {
    Listbox1->setFocus();
    exec();
}

void MoveToWindow::Event_Open() {
    Canvas1->setPixmap(move_48());
    Listbox1->SetHeading(0, QStringLiteral("Categories"));
    Listbox1->SetSortedColumn(0);
    // The first row is selected only after a successful read of a non-empty list; otherwise
    // nothing is selected, and OK asks for a choice.
    if (ReadList() && Listbox1->ListCount() > 0)
        Listbox1->SetListIndex(0);
}

// Read aside and shown only whole and sorted: without memory for that the
// list stays as it was, as after a failed read, and the user is told.
bool MoveToWindow::ReadList() {
    App* app = App::Instance();
    const auto categories = CategoryStore(*app->DB).All();
    if (!categories) {
        app->DisplayDatabaseError(false);
        return false;
    }
    QList<QStringList> rows;
    try {
        // With no category selected in the main window, current is nullopt, which equals no ID, so
        // every category is listed.
        const std::optional<qint64> current = EditingSupport::SelectedCategoryId();
        for (const CategoryStore::Category& category : *categories) {
            // The current category is left out by its ID: another of the same name stays.
            if (category.ID != current)
                rows << GrownList({category.Name, QString::number(category.ID)});
        }
    } catch (...) {
        ListFailure::TellNoMemory();
        return false;
    }
    // ReplaceRows returning false is treated as the same lack of memory as an exception while
    // building the rows.
    if (!Listbox1->ReplaceRows(rows)) {
        ListFailure::TellNoMemory();
        return false;
    }
    return true;
}

bool MoveToWindow::Listbox1_KeyDown(QKeyEvent* event) {
    // With an empty list every key passes through unhandled.
    if (Listbox1->ListCount() == 0)
        return false;
    // Arrows and the like move through the list, and Escape still cancels.
    if (KeyPress::IsListKey(event) || event->key() == Qt::Key_Escape)
        return false;
    // Any other key jumps to a row by the typed text and is consumed, so it does not reach the
    // rest of the dialog.
    Listbox1->TypeSelect(event->text());
    return true;
}

void MoveToWindow::btnCancel_Action() { reject(); }

void MoveToWindow::btnOk_Action() {
    const int row = Listbox1->ListIndex();
    if (row < 0) {
        Globals::ErrorMsg(QStringLiteral("You need to select a category from the list."));
        return;
    }
    const std::optional<qint64> target = SupMisc::ID(Listbox1->Cell(row, 1));
    // Stops a move into the category the entries are already in. The check needs a readable
    // target, so an unreadable one goes on and is reported as missing.
    if (target && target == EditingSupport::SelectedCategoryId()) {
        Globals::ErrorMsg(QStringLiteral("You cannot move passwords to the same category."));
        return;
    }
    MainWindow* main = MainWindow::Instance();
    // A row whose ID cannot be read names no entry: nothing moves, as when one is gone.
    bool unreadable = !target;
    QList<qint64> ids;
    // Every selected row of the password list is gathered. A row whose ID cannot be read marks the
    // whole move as unreadable, while the other IDs are still collected.
    for (int entry = 0; entry < main->PasswordListBox->ListCount(); ++entry)
        if (main->PasswordListBox->Selected(entry)) {
            const std::optional<qint64> id = SupMisc::ID(main->PasswordListBox->Cell(entry, 1));
            unreadable = unreadable || !id;
            if (id)
                ids << *id;
        }
    // An unreadable target or entry never reaches EntryWriter: it is handled as Missing, so
    // nothing is written.
    switch (unreadable ? WriteResult::Missing : EntryWriter(*App::Instance()->DB).Move(ids, *target)) {
    case WriteResult::Done:
        main->UpdatePasswordList(-1);
        break;
    case WriteResult::Missing:
        Globals::ErrorMsg(
            QStringLiteral("Some of the selected passwords, or the chosen category, no longer exist. "
                           "Nothing was moved; the lists have been refreshed."));
        // After the message, the category list is rebuilt at its current index, and the dialog
        // still closes.
        main->UpdateCategoryList(main->CategoryListBox->ListIndex());
        break;
    case WriteResult::Failed:
        // Return instead of break: on a failed write the dialog stays open.
        EditingSupport::ReportDatabaseError();
        return;
    }
    accept();
}
