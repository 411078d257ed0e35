/*
 * Builds and runs the modal preferences window with a General page and a Database page. Opening
 * reads each stored preference into its control. OK writes all eight back in one call and closes
 * the window only when that call succeeds. One switch is stored inverted: "Save deleted passwords"
 * is checked when the PermDelete preference is false. The Database page's Set and Remove buttons
 * hand off to the master-password windows, then recheck whether the database holds a key, which
 * decides whether Remove can be pressed.
 */
#include "settings/PrefsWindow.h"

#include "browse/DeletedWindow.h"

#include "controls/HelpIcon.h"
#include "controls/SmartColorWell.h"
#include "core/App.h"
#include "core/Globals.h"
#include "core/Pictures.h"
#include "data/SupPrefs.h"
#include "mainwindow/MainWindow.h"
#include "security/RemoveMasterWindow.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Used whenever the AutoColour preference comes back empty.
const QString kDefaultColour = QStringLiteral("#FFB91B");
// Rows inside the tabs' grids set their own spacing: a grid whose two
// spacings differ hands none down, and the row's controls would touch.
constexpr int kRowSpacing = 6;

// Small, word-wrapped label, used for explanations under or beside a control.
QLabel* NewNote(const QString& text, const QString& name, QWidget* parent) {
    QLabel* label = DialogBase::NewLabel(text, name, parent);
    DialogBase::UseSmallText(label);
    label->setWordWrap(true);
    return label;
}

// Bold label, used as a section heading on the Database page.
QLabel* NewHeading(const QString& text, const QString& name, QWidget* parent) {
    QLabel* label = DialogBase::NewLabel(text, name, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

PrefsWindow::PrefsWindow() {
    SetUpWindow(QStringLiteral("PrefsWindow"), QStringLiteral("Preferences"));
    // Makes the window that is active at construction its parent, so the preferences open over it.
    PlaceOverFrontWindow(this);

    // Made in the order Tab walks them: the tabs, the pages' controls, then
    // the help icon, OK and Cancel.
    TabPanel1 = new QTabWidget(this);
    TabPanel1->setObjectName(QStringLiteral("TabPanel1"));
    TabPanel1->setAccessibleName(QStringLiteral("Preference pages"));
    TabPanel1->tabBar()->setAccessibleName(TabPanel1->accessibleName());
    // The page builders create every control that the connections and Event_Open below use, so the
    // tabs must be added before either of them runs.
    TabPanel1->addTab(BuildGeneralTab(), QStringLiteral("General"));
    TabPanel1->addTab(BuildDatabaseTab(), QStringLiteral("Database"));
    // A 16-pixel help icon, whose click goes to Canvas2_MouseDown.
    Canvas2 = new HelpIcon(16, QStringLiteral("Canvas2"), this);
    Canvas2->setToolTip(QStringLiteral("Click to open help"));
    btnSave = NewButton(QStringLiteral("OK"), QStringLiteral("btnSave"), this);
    btnCancel = NewButton(QStringLiteral("Cancel"), QStringLiteral("btnCancel"), this);
    // Escape goes through Cancel, which closes the window without storing anything.
    SetEscapeButton(btnCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Canvas2);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 11, 20, 14);
    layout->addWidget(TabPanel1, 1);
    layout->addLayout(buttons);
    FixSize(this, 477, 365);
    // The window opens with its first switch in hand rather than OK.
    cbConfirm->setFocus();

    connect(btnSave, &QPushButton::clicked, this, &PrefsWindow::btnSave_Action);
    connect(btnCancel, &QPushButton::clicked, this, &PrefsWindow::btnCancel_Action);
    connect(TabPanel1, &QTabWidget::currentChanged, this, &PrefsWindow::TabPanel1_Change);
    // These controls live on the pages, so they can only be connected after both builders have
    // run.
    connect(btnManage, &QPushButton::clicked, this, &PrefsWindow::btnManage_Action);
    connect(cbPermDelete, &QCheckBox::toggled, this, &PrefsWindow::cbPermDelete_Action);
    connect(btnBrowse, &QPushButton::clicked, this, &PrefsWindow::btnBrowse_Action);
    connect(btnBackup, &QPushButton::clicked, this, &PrefsWindow::btnBackup_Action);
    connect(btnVacuum, &QPushButton::clicked, this, &PrefsWindow::btnVacuum_Action);
    connect(btnRemove, &QPushButton::clicked, this, &PrefsWindow::btnRemove_Action);
    connect(btnSet, &QPushButton::clicked, this, &PrefsWindow::btnSet_Action);
    connect(Canvas2, &HelpIcon::clicked, this, &PrefsWindow::Canvas2_MouseDown);
    // Runs last, when every control exists. Because the connections are already in place, checking
    // the delete switch here also drives cbPermDelete_Action.
    Event_Open();
}

PrefsWindow::~PrefsWindow() = default;

QWidget* PrefsWindow::BuildGeneralTab() {
    // Made without a parent; addTab reparents the page to the tab widget.
    auto* page = new QWidget;
    cbConfirm = NewCheckBox(QStringLiteral("Confirm deletions"), QStringLiteral("cbConfirm"), page);
    // The inverse of PermDelete: see Event_Open and btnSave_Action.
    cbPermDelete = NewCheckBox(QStringLiteral("Save deleted passwords"), QStringLiteral("cbPermDelete"), page);
    btnManage = NewButton(QStringLiteral("Manage deleted passwords"), QStringLiteral("btnManage"), page);
    btnManage->setToolTip(QStringLiteral("Manage/restore deleted passwords"));
    cbClearAfterQuit =
        NewCheckBox(QStringLiteral("Clear clipboard when application quits"), QStringLiteral("cbClearAfterQuit"), page);
    cbDoubleClickEdit = NewCheckBox(QStringLiteral("Double-clicking password list edits the password"),
                                    QStringLiteral("cbDoubleClickEdit"), page);
    StaticText6 = NewNote(QStringLiteral("(otherwise starts Launch)"), QStringLiteral("StaticText6"), page);
    // The note under the switch describes it: a screen reader hears it after
    // the switch's caption. Made the switch's label, it would be heard in
    // place of the caption.
    cbDoubleClickEdit->setAccessibleDescription(QStringLiteral("Otherwise a double-click starts Launch"));
    cbCloseAuto = NewCheckBox(QStringLiteral("Close auto-complete window after auto-complete used"),
                              QStringLiteral("cbCloseAuto"), page);
    StaticText5 =
        NewLabel(QStringLiteral("Auto-complete window background colour:"), QStringLiteral("StaticText5"), page);
    ColourPick = new SmartColorWell(page);
    ColourPick->setObjectName(QStringLiteral("ColourPick"));
    ColourPick->setToolTip(QStringLiteral("Click here to choose a colour"));
    ColourPick->setFixedSize(29, 20);
    NameForScreenReaders(ColourPick, StaticText5);

    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 12);
    grid->setVerticalSpacing(10);
    grid->addWidget(cbConfirm, 0, 0, 1, 3);
    grid->addWidget(cbPermDelete, 1, 0);
    // Manage sits beside its switch, spans the two remaining columns and is left-aligned, so it
    // keeps its own width.
    grid->addWidget(btnManage, 1, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(cbClearAfterQuit, 2, 0, 1, 3);
    grid->addWidget(cbDoubleClickEdit, 3, 0, 1, 3);
    grid->addWidget(StaticText6, 4, 0, 1, 3);
    // Indented 19 pixels, so the note sits under the switch above it instead of flush with the
    // page edge.
    StaticText6->setContentsMargins(19, 0, 0, 0);
    grid->addWidget(cbCloseAuto, 5, 0, 1, 3);
    auto* colour = new QHBoxLayout;
    colour->setSpacing(kRowSpacing);
    colour->addWidget(StaticText5);
    colour->addWidget(ColourPick);
    colour->addStretch(1);
    grid->addLayout(colour, 6, 0, 1, 3);
    // The controls fill rows 0 to 6. The stretch on row 7 pushes them to the top of the page.
    grid->setRowStretch(7, 1);
    // Column 2 takes the spare width, so columns 0 and 1 keep their natural size.
    grid->setColumnStretch(2, 1);
    return page;
}

QWidget* PrefsWindow::BuildDatabaseTab() {
    auto* page = new QWidget;
    StaticText10 = NewHeading(QStringLiteral("Master password:"), QStringLiteral("StaticText10"), page);
    btnSet = NewButton(QStringLiteral("Set"), QStringLiteral("btnSet"), page);
    btnRemove = NewButton(QStringLiteral("Remove"), QStringLiteral("btnRemove"), page);
    // Heard alone, "Set" and "Remove" would not say what they act on.
    btnSet->setAccessibleName(QStringLiteral("Set master password"));
    btnRemove->setAccessibleName(QStringLiteral("Remove master password"));
    cbMaster = NewCheckBox(QStringLiteral("Require master password when restoring app window"),
                           QStringLiteral("cbMaster"), page);
    StaticText7 = NewHeading(QStringLiteral("Location of password database:"), QStringLiteral("StaticText7"), page);
    edLocation = NewTextField(QStringLiteral("edLocation"), page);
    // Read-only, so the path is never typed into this field.
    edLocation->setReadOnly(true);
    NameForScreenReaders(edLocation, StaticText7);
    btnBrowse = NewButton(QStringLiteral(".."), QStringLiteral("btnBrowse"), page);
    // A smaller minimum width than the other buttons, to fit its two-character caption.
    btnBrowse->setMinimumWidth(38);
    btnBrowse->setToolTip(QStringLiteral("Choose a folder location"));
    btnBrowse->setAccessibleName(QStringLiteral("Choose a folder location"));
    StaticText1 = NewNote(QStringLiteral("Note: The file is moved as soon as you confirm a folder."),
                          QStringLiteral("StaticText1"), page);
    btnVacuum = NewButton(QStringLiteral("Defrag"), QStringLiteral("btnVacuum"), page);
    btnVacuum->setToolTip(
        QStringLiteral("Over time the database may become fragmented when records are updated and/or deleted. The "
                       "database may become large, or its performance impeeded."));
    StaticText8 =
        NewNote(QStringLiteral("Defragment the database. Over time the database may become fragmented when records are "
                               "updated and/or deleted. The database may become large, or its performance impeeded."),
                QStringLiteral("StaticText8"), page);
    btnBackup = NewButton(QStringLiteral("Backup"), QStringLiteral("btnBackup"), page);
    btnBackup->setToolTip(QStringLiteral("Save a copy of the database to another, safe, location"));
    StaticText9 = NewNote(QStringLiteral("Save a copy of the database to another location for safe keeping."),
                          QStringLiteral("StaticText9"), page);

    // Heading, Set and Remove share one row, held to the left by the trailing stretch.
    auto* master = new QHBoxLayout;
    master->setSpacing(kRowSpacing);
    master->addWidget(StaticText10);
    master->addWidget(btnSet);
    master->addWidget(btnRemove);
    master->addStretch(1);
    auto* location = new QHBoxLayout;
    location->setSpacing(kRowSpacing);
    location->addWidget(edLocation, 1);
    location->addWidget(btnBrowse);

    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 12);
    grid->setVerticalSpacing(8);
    grid->setHorizontalSpacing(14);
    // Every row spans both columns except the Defrag and Backup rows, whose notes fill column 1
    // beside their buttons.
    grid->addLayout(master, 0, 0, 1, 2);
    grid->addWidget(cbMaster, 1, 0, 1, 2);
    grid->addWidget(StaticText7, 2, 0, 1, 2);
    grid->addLayout(location, 3, 0, 1, 2);
    grid->addWidget(StaticText1, 4, 0, 1, 2);
    // Top-aligned, so the button stays level with the first line of its wrapping note.
    grid->addWidget(btnVacuum, 5, 0, Qt::AlignTop);
    grid->addWidget(StaticText8, 5, 1);
    grid->addWidget(btnBackup, 6, 0, Qt::AlignTop);
    grid->addWidget(StaticText9, 6, 1);
    // Column 1 holds the notes and takes the spare width, so the buttons in column 0 keep their
    // natural width.
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(7, 1);
    return page;
}

// Blocks until OK succeeds or the window is cancelled.
void PrefsWindow::ShowModal() { exec(); }

void PrefsWindow::Event_Open() {
    Canvas2->setPixmap(help_16());
    // Remove starts enabled only when the database holds a non-empty key.
    EnableRemove();
    cbConfirm->setChecked(SupPrefs::PrefIsTrue(QStringLiteral("ConfirmDelete")));
    cbClearAfterQuit->setChecked(SupPrefs::PrefIsTrue(QStringLiteral("ClearAfterQuit")));
    cbMaster->setChecked(SupPrefs::PrefIsTrue(QStringLiteral("Master")));
    cbDoubleClickEdit->setChecked(SupPrefs::PrefIsTrue(QStringLiteral("DoubleClickEdit")));
    edLocation->setText(App::Instance()->LocationFolder());
    cbCloseAuto->setChecked(SupPrefs::PrefIsTrue(QStringLiteral("CloseAutoComplete")));
    // Inverted: a stored PermDelete of true means deleted passwords are not kept, so the box shows
    // unchecked.
    cbPermDelete->setChecked(!SupPrefs::PrefIsTrue(QStringLiteral("PermDelete")));
    // Needed as well as the toggled connection: setChecked emits only on a change, so a box that
    // stays unchecked would never update Manage.
    btnManage->setEnabled(cbPermDelete->isChecked());
    QString colour = SupPrefs::GetPref(QStringLiteral("AutoColour"));
    // An empty or missing preference falls back to kDefaultColour.
    if (colour.isEmpty())
        colour = kDefaultColour;
    ColourPick->setColorFromHexString(colour);
}

void PrefsWindow::btnSave_Action() {
    const QFileInfo folder(edLocation->text());
    // An empty path, a missing path or a path to a file is replaced by the current folder before
    // storing. Location is therefore only stored as an existing folder or as the folder in use.
    if (edLocation->text().isEmpty() || !folder.exists() || !folder.isDir())
        edLocation->setText(App::Instance()->LocationFolder());
    // All eight in one write, so a failure leaves none of them stored: the
    // user is told and the window stays open with the choices made.
    const bool stored = SupPrefs::PutPrefs({
        {QStringLiteral("ConfirmDelete"), SupPrefs::BoolText(cbConfirm->isChecked())},
        {QStringLiteral("ClearAfterQuit"), SupPrefs::BoolText(cbClearAfterQuit->isChecked())},
        {QStringLiteral("Master"), SupPrefs::BoolText(cbMaster->isChecked())},
        {QStringLiteral("DoubleClickEdit"), SupPrefs::BoolText(cbDoubleClickEdit->isChecked())},
        {QStringLiteral("PermDelete"), SupPrefs::BoolText(!cbPermDelete->isChecked())},
        {QStringLiteral("Location"), edLocation->text()},
        {QStringLiteral("CloseAutoComplete"), SupPrefs::BoolText(cbCloseAuto->isChecked())},
        {QStringLiteral("AutoColour"), ColourPick->getColorAsHexString()},
    });
    if (!stored) {
        Globals::ErrorMsg(SupPrefs::NotStoredText(QStringLiteral("Your preferences")) +
                          QStringLiteral(", so they were not saved."));
        return;
    }
    accept();
}

// Nothing is stored, so every preference keeps its earlier value.
void PrefsWindow::btnCancel_Action() { reject(); }

void PrefsWindow::Canvas2_MouseDown() { MainWindow::Instance()->DoHelp(); }

// Each page switch re-enables Set and rechecks Remove, so both follow the key even if it changed
// while the other page was shown.
void PrefsWindow::TabPanel1_Change() {
    btnSet->setEnabled(true);
    EnableRemove();
}

void PrefsWindow::btnManage_Action() { DeletedWindow::Instance()->ShowModal(); }

// Tied to the switch's toggled signal: Manage can be pressed only while deleted passwords are
// kept.
void PrefsWindow::cbPermDelete_Action() { btnManage->setEnabled(cbPermDelete->isChecked()); }

void PrefsWindow::btnRemove_Action() {
    // The removal window decides whether the key goes. This method only looks at the state
    // afterwards.
    RemoveMasterWindow::Instance()->ShowModal();
    // If the program began quitting while that window was open, the controls are left untouched.
    if (App::Instance()->IsQuitting())
        return;
    // Rechecks the key, so Remove turns off once the database holds none.
    EnableRemove();
}

void PrefsWindow::btnSet_Action() {
    // The key is set or changed through the main window. Remove is rechecked afterwards, since a
    // key may now exist.
    MainWindow::Instance()->ChangeMaster();
    if (App::Instance()->IsQuitting())
        return;
    EnableRemove();
}

void PrefsWindow::EnableRemove() {
    const App* app = App::Instance();
    // Needs both a database object and a non-empty key; with no database object the button stays
    // off.
    btnRemove->setEnabled(app->DB && !app->DB->EncryptionKey().isEmpty());
}
