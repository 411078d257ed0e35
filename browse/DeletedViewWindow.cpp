/*
 * Shows one entry read-only in a modal dialog that is reached through ImplicitInstance. ShowEntry
 * checks any secure code first, then fills the controls and calls ShowModal, which places the
 * dialog, widens it to fit the file and command texts, and runs it. The file box and the notes
 * build their own context menus: a Construct method adds the items and an Action method handles
 * the one chosen. The description and commands boxes open the application's edit menu instead. An
 * event filter on the commands box takes dropped local files and changes only the text shown.
 */
#include "browse/DeletedViewWindow.h"

#include "controls/KeyboardContextMenu.h"
#include "core/App.h"
#include "core/Globals.h"
#include "core/SupShell.h"
#include "data/Entry.h"
#include "lists/ListBox.h"
#include "platform/Desktop.h"

#include <QAction>
#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace {

// These texts are the menu items' labels and object names, and the Action methods compare the
// chosen item's text against them.
const QString kCopy = QStringLiteral("Copy");
const QString kSelectAll = QStringLiteral("Select All");

// The first local file a drag carries, "" when none.
QString DroppedFile(const QMimeData* data) {
    // Null data, or data without URLs, gives "". Remote URLs are skipped, so a drag that carries a
    // web link and then a local file gives that file's path.
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return QString();
}

// The action's object name is its text, so an item can be found either way.
QAction* AddItem(QMenu* menu, const QString& text, bool enabled) {
    QAction* item = menu->addAction(text);
    item->setObjectName(text);
    item->setEnabled(enabled);
    return item;
}

}  // namespace

DeletedViewWindow* DeletedViewWindow::Instance() { return ImplicitInstance<DeletedViewWindow>::Get(); }

bool DeletedViewWindow::Exists() { return ImplicitInstance<DeletedViewWindow>::Exists(); }

// A white palette with auto-fill paints the whole dialog background white.
DeletedViewWindow::DeletedViewWindow() {
    SetUpWindow(QStringLiteral("DeletedViewWindow"), QStringLiteral("Record Detail"));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    btnCancel = NewButton(QStringLiteral("Close"), QStringLiteral("btnCancel"), this);
    edDescription = NewTextField(QStringLiteral("edDescription"), this);
    edDescription->setReadOnly(true);
    edDescription->setAccessibleName(QStringLiteral("Description"));
    // Lies outside the window in its layout: never seen, never reached.
    btnOpen = NewButton(QStringLiteral("Launch"), QStringLiteral("btnOpen"), this);
    btnOpen->setToolTip(QStringLiteral("Run the associated file"));
    btnOpen->setFocusPolicy(Qt::NoFocus);
    btnOpen->hide();
    edFile = NewTextField(QStringLiteral("edFile"), this);
    edFile->setReadOnly(true);
    UseSmallText(edFile);
    // The notes wrap at the box width and never scroll sideways. The vertical bar is always shown.
    edNotes = new QPlainTextEdit(this);
    edNotes->setObjectName(QStringLiteral("edNotes"));
    edNotes->setReadOnly(true);
    edNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edNotes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edNotes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edNotes->setAccessibleName(QStringLiteral("Notes"));
    Listbox1 = new ListBox(4, this);
    Listbox1->setObjectName(QStringLiteral("Listbox1"));
    Globals::SetUpFieldList(Listbox1);
    StaticText9 = NewLabel(QStringLiteral("File"), QStringLiteral("StaticText9"), this);
    StaticText10 = NewLabel(QStringLiteral("Commands"), QStringLiteral("StaticText10"), this);
    edCmd = NewTextField(QStringLiteral("edCmd"), this);
    edCmd->setReadOnly(true);
    UseSmallText(edCmd);

    // Pressing Escape activates Close.
    SetEscapeButton(btnCancel);
    BuildLayout();
    ConnectEvents();
}

// From top to bottom: the description, the field list, the notes, a grid with the File and
// Commands rows, and the button row with Close pushed to the right.
void DeletedViewWindow::BuildLayout() {
    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(6);
    AddLabelledRow(rows, 0, StaticText9, edFile);
    AddLabelledRow(rows, 1, StaticText10, edCmd);
    // Only the text column stretches, so the labels keep their width and the boxes take the rest.
    rows->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 20);
    layout->setSpacing(8);
    layout->addWidget(edDescription);
    // The lists scroll; their designed heights keep the window at its size.
    Listbox1->setFixedHeight(164);
    edNotes->setFixedHeight(101);
    layout->addWidget(Listbox1);
    layout->addWidget(edNotes);
    layout->addLayout(rows);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    // This is the designed size. FitToTexts can later widen it but never narrows it.
    FixSize(this, 421, 427);

    // btnOpen is hidden and takes no focus, so the tab chain runs from the commands box straight
    // to Close.
    setTabOrder(edDescription, Listbox1);
    setTabOrder(Listbox1, edNotes);
    setTabOrder(edNotes, edFile);
    setTabOrder(edFile, edCmd);
    setTabOrder(edCmd, btnCancel);
}

void DeletedViewWindow::ConnectEvents() {
    connect(btnCancel, &QPushButton::clicked, this, &DeletedViewWindow::btnCancel_Action);
    connect(btnOpen, &QPushButton::clicked, this, &DeletedViewWindow::btnOpen_Action);
    // With a custom menu policy these fields emit customContextMenuRequested instead of opening
    // Qt's built-in menu; the connections below decide what each one shows.
    for (QWidget* field : {static_cast<QWidget*>(edDescription), static_cast<QWidget*>(edFile),
                           static_cast<QWidget*>(edNotes), static_cast<QWidget*>(edCmd)}) {
        field->setContextMenuPolicy(Qt::CustomContextMenu);
        KeyboardContextMenu::Enable(field);
    }
    connect(edDescription, &QWidget::customContextMenuRequested, this, &DeletedViewWindow::edDescription_MouseDown);
    connect(edCmd, &QWidget::customContextMenuRequested, this, &DeletedViewWindow::edCmd_MouseDown);
    connect(edFile, &QWidget::customContextMenuRequested, this, &DeletedViewWindow::PopUpFileMenu);
    connect(edNotes, &QWidget::customContextMenuRequested, this, &DeletedViewWindow::PopUpNotesMenu);
    // Drops are accepted here, but eventFilter decides what happens, so the line edit never
    // inserts dropped text itself.
    edCmd->setAcceptDrops(true);
    edCmd->installEventFilter(this);
}

bool DeletedViewWindow::ShowEntry(const Entry& entry) {
    // A secure code that is empty or only spaces asks nothing. A refused code returns before
    // Instance, so no window is made.
    if (!entry.SecureCode.trimmed().isEmpty() && !Globals::GetSecureCode(entry.Description, entry.SecureCode))
        return false;
    DeletedViewWindow* window = Instance();
    window->edDescription->setText(entry.Description);
    Globals::FieldsToListBox(entry.FieldName, entry.FieldValue, entry.FieldMask, window->Listbox1);
    window->edFile->setText(entry.File);
    window->edNotes->setPlainText(entry.Notes);
    // Tabs are removed for display: "a\tb" is shown as "ab".
    window->edCmd->setText(QString(entry.Cmd).remove(QLatin1Char('\t')));
    window->ShowModal();
    return true;
}

void DeletedViewWindow::ShowModal() {
    // The steps run in order: place the dialog, show the description from its start, and fit the
    // width once the boxes hold their texts.
    PlaceOverFrontWindow(this);
    edDescription->setCursorPosition(0);
    FitToTexts();
    exec();  // the window is destroyed when it closes
}

// The window's width was designed for the usual text size; larger text
// would push the end of a script or a path out of its box.
void DeletedViewWindow::FitToTexts() {
    // The layout is activated first so the boxes' widths are current before they are measured.
    layout()->activate();
    int wider = 0;
    for (QLineEdit* box : {edFile, edCmd}) {
        QStyleOptionFrame frame;
        frame.initFrom(box);
        frame.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box);
        // Qt's line edit keeps 2 pixels free on either side of its text, and one for the cursor.
        const QSize text(box->fontMetrics().horizontalAdvance(box->text()) + 5, box->fontMetrics().height());
        // The style adds its frame and margins to the text size, which gives the width the box
        // would need to show its whole text.
        const int needed = box->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, text, box).width();
        // wider starts at 0 and keeps only the largest shortfall. A box that already fits gives a
        // negative value and changes nothing. Example: a box 250 px wide that needs 310 px gives
        // 60.
        wider = qMax(wider, needed - box->width());
        // Each box is scrolled back so it shows the start of its text.
        box->setCursorPosition(0);
    }
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    // Two thirds of the available width, for example 1280 on a 1920-pixel screen. With no screen
    // the cap is the current width, so nothing widens.
    const int most = shown ? shown->availableGeometry().width() * 2 / 3 : width();
    // Example: a width of 421 and wider of 60 gives 481, which stays below a cap of 1280. The
    // dialog is set to 481 px, and only when that is larger than now.
    const int fitted = qMin(width() + wider, most);
    if (fitted > width())
        setFixedWidth(fitted);
}

void DeletedViewWindow::btnCancel_Action() { close(); }

void DeletedViewWindow::edDescription_MouseDown(const QPoint& at) {
    // at is in the field's coordinates; the edit menu is opened at the matching screen point.
    App::Instance()->ShowEditMenu(edDescription->mapToGlobal(at));
}

void DeletedViewWindow::edCmd_MouseDown(const QPoint& at) { App::Instance()->ShowEditMenu(edCmd->mapToGlobal(at)); }

void DeletedViewWindow::btnOpen_Action() {
    // Tied to the application, not to this window: the desktop may answer
    // after the window has closed, and the user is still told.
    SupShell::LaunchFile(edFile->text(), QCoreApplication::instance());
}

// Copy is offered only when there is a path to copy.
void DeletedViewWindow::edFile_ConstructContextualMenu(QMenu* base) { AddItem(base, kCopy, !edFile->text().isEmpty()); }

void DeletedViewWindow::edFile_ContextualMenuAction(QAction* item) {
    // The whole path, whatever part of it is selected.
    if (item && item->text() == kCopy && !edFile->text().isEmpty())
        Desktop::SetClipboardText(edFile->text());
}

void DeletedViewWindow::edNotes_ConstructContextualMenu(QMenu* base) {
    AddItem(base, kCopy, true);
    AddItem(base, kSelectAll, true);
}

void DeletedViewWindow::edNotes_ContextualMenuAction(QAction* item) {
    // A menu closed without a choice gives a null action.
    if (!item)
        return;
    if (item->text() == kCopy)
        Desktop::SetClipboardText(edNotes->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'));
    else if (item->text() == kSelectAll)
        edNotes->selectAll();
}

void DeletedViewWindow::edCmd_DropObject(const QString& path) {
    // Shown only: the entry keeps its commands.
    if (!path.isEmpty())
        edCmd->setText(path);
}

void DeletedViewWindow::PopUpFileMenu(const QPoint& at) {
    // exec blocks and returns the chosen action or null. The unique_ptr deletes the menu once the
    // action has been handled.
    const auto menu = std::make_unique<QMenu>(this);
    menu->setAccessibleName(QStringLiteral("File"));
    edFile_ConstructContextualMenu(menu.get());
    edFile_ContextualMenuAction(menu->exec(edFile->mapToGlobal(at)));
}

void DeletedViewWindow::PopUpNotesMenu(const QPoint& at) {
    const auto menu = std::make_unique<QMenu>(this);
    menu->setAccessibleName(QStringLiteral("Notes"));
    edNotes_ConstructContextualMenu(menu.get());
    edNotes_ContextualMenuAction(menu->exec(edNotes->viewport()->mapToGlobal(at)));
}

bool DeletedViewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edCmd) {
        // Enter and move events are accepted only when the drag carries a local file, so the
        // cursor shows whether a drop will be taken. Returning true keeps the line edit from
        // handling them itself.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!DroppedFile(drag->mimeData()).isEmpty())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            edCmd_DropObject(DroppedFile(drop->mimeData()));
            // Every drop is accepted and consumed; a drop without a file just leaves the text as
            // it was.
            drop->acceptProposedAction();
            return true;
        }
    }
    // Events for other objects, and other events for edCmd, go on to the base dialog.
    return DialogBase::eventFilter(watched, event);
}
