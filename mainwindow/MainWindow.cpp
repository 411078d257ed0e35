/*
 * Builds and runs the program's single main window: a split view holding the category list and the
 * entry list, under the toolbar, with ConnectEvents wiring every control to its handler. Instance
 * creates the window on first use and opens it, which places it from remembered preferences and
 * fills both lists from App's saved selection. Hiding and closing go through CloseApp, which saves
 * geometry and selection once the window has been shown; a close that is not part of a quit only
 * hides the window. Menu items are looked up by name on the shared menu bar on every call.
 */
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowSupport.h"

#include "controls/Splitview.h"
#include "core/AboutWindow.h"
#include "core/App.h"
#include "core/Globals.h"
#include "core/MenuBar1.h"
#include "core/Pictures.h"
#include "core/SupMisc.h"
#include "core/SupShell.h"
#include "core/Toolbar1.h"
#include "data/SupPrefs.h"
#include "database/RecordSet.h"
#include "lists/ListBox.h"
#include "mainwindow/RowHeightDelegate.h"
#include "platform/Desktop.h"
#include "platform/WholeOnScreen.h"
#include "security/ChangeMasterWindow.h"
#include "security/RemoveMasterWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The single window that Instance builds; the destructor clears it, so Exists answers false
// afterwards.
MainWindow* theMainWindow = nullptr;

}  // namespace

using namespace MainWindowSupport;

// ---- instance -------------------------------------------------------------

MainWindow* MainWindow::Instance() {
    // The pointer is set before Event_Open runs, so any Instance call reached from Event_Open
    // returns this window instead of building another.
    if (!theMainWindow) {
        theMainWindow = new MainWindow;
        theMainWindow->Event_Open();
    }
    return theMainWindow;
}

bool MainWindow::Exists() { return theMainWindow != nullptr; }

void MainWindow::RegisterHooks() {
    // The first hook builds the window when needed; the second never builds it and gives nullptr
    // until the window exists.
    MainWindowHooks::Register([]() -> MainWindowHooks* { return Instance(); },
                              []() -> MainWindowHooks* { return Exists() ? Instance() : nullptr; });
}

MainWindow::MainWindow() {
    setObjectName(QStringLiteral("MainWindow"));
    MenuBar1::Instance()->InstallOn(this);
    // A window manager shows the title from the start, not only after activation.
    DoTitle();
    setWindowIcon(QIcon(App48()));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    // No pop-up to hide the toolbar.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // A starting size only: Event_Open calls SetWindowPos, which resizes the window from the
    // preferences.
    resize(517, 344);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    BuildControls();
    ConnectEvents();
}

MainWindow::~MainWindow() {
    if (theMainWindow == this)
        theMainWindow = nullptr;
}

void MainWindow::BuildControls() {
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("MainContent"));
    // The content area is painted white behind the lists, whatever window colour the style uses.
    QPalette white = content->palette();
    white.setColor(QPalette::Window, Qt::white);
    content->setPalette(white);
    content->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(8, 0, 10, 10);
    layout->setSpacing(0);

    Splitview1 = new Splitview(content);
    Splitview1->setObjectName(QStringLiteral("Splitview1"));
    Splitview1->SetDividerPicture(PicSeparatorDot());
    Splitview1->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(Splitview1);

    // Each list gets two columns and 22-pixel rows; the geometry is the split view's starting
    // layout, with the entry list starting 12 pixels past the category list's width of 195.
    const auto makeList = [this](const QString& name, int left, int width) {
        auto* list = new ListBox(2, Splitview1);
        list->setObjectName(name);
        list->setGeometry(left, 0, width, 334);
        list->setItemDelegate(new RowHeightDelegate(22, list));
        list->setContextMenuPolicy(Qt::PreventContextMenu);
        list->setDragEnabled(false);
        return list;
    };
    CategoryListBox = makeList(QStringLiteral("CategoryListBox"), 0, 195);
    PasswordListBox = makeList(QStringLiteral("PasswordListBox"), 207, 292);
    // Only the entry list lets several rows be selected at once.
    PasswordListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Named after their headings, which a screen reader does not take for labels.
    CategoryListBox->setAccessibleName(QStringLiteral("Categories"));
    PasswordListBox->setAccessibleName(QStringLiteral("Passwords"));
    setTabOrder(CategoryListBox, PasswordListBox);
    setCentralWidget(content);

    Toolbar11 = new Toolbar1(this);
    Toolbar11->setObjectName(QStringLiteral("Toolbar11"));
    addToolBar(Toolbar11);
}

void MainWindow::ConnectEvents() {
    // The split view's questions need answers back, so they are set as callbacks rather than
    // connected as signals.
    Splitview1->CanCollapseSubview = [this](QWidget* subview) { return Splitview1_CanCollapseSubview(subview); };
    Splitview1->MinSizeOfSubview = [this](QWidget* subview, int& size) {
        return Splitview1_MinSizeOfSubview(subview, size);
    };
    connect(Splitview1, &Splitview::Open, this, &MainWindow::Splitview1_Open);

    connect(CategoryListBox, &ListBox::Change, this, &MainWindow::CategoryListBox_Change);
    connect(CategoryListBox, &ListBox::DoubleClick, this, &MainWindow::CategoryListBox_DoubleClick);
    CategoryListBox->KeyDownHandler = [this](QKeyEvent* event) { return CategoryListBox_KeyDown(event); };
    CategoryListBox->MouseDownHandler = [this](const QPoint& at, bool contextual) {
        return CategoryListBox_MouseDown(at, contextual);
    };

    connect(PasswordListBox, &ListBox::Change, this, &MainWindow::PasswordListBox_Change);
    connect(PasswordListBox, &ListBox::DoubleClick, this, &MainWindow::PasswordListBox_DoubleClick);
    PasswordListBox->KeyDownHandler = [this](QKeyEvent* event) { return PasswordListBox_KeyDown(event); };
    PasswordListBox->MouseDownHandler = [this](const QPoint& at, bool contextual) {
        return PasswordListBox_MouseDown(at, contextual);
    };
    // The entry list asks this window for each row's background colour as it draws.
    PasswordListBox->RowBackground = [this](int row) { return PasswordListBox_RowBackground(row); };
    // A screen reader hears in words what the padlock shows.
    PasswordListBox->DescribePicture(padlock_16(), QStringLiteral("Has a secure code"));

    connect(Toolbar11, &Toolbar1::Action, this, &MainWindow::Toolbar11_Action);

    // The menus are shared with other windows and outlive this one.
    for (QMenu* menu : {FileMenu(), PasswordMenu()})
        if (menu)
            connect(menu, &QMenu::aboutToShow, this, &MainWindow::Event_EnableMenuItems);

    AddMenuHandlers();
}

// ---- lists ----------------------------------------------------------------

// ---- geometry, hiding and quitting ---------------------------------------

void MainWindow::SetWindowPos() {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const int availableWidth = available.width();
    const int availableHeight = available.height();
    // Half the area minus half the size: an area 1920 wide and a window 480 wide give a left edge
    // of 720.
    const auto centred = [](int area, int size) { return static_cast<int>(area / 2.0 - size / 2.0); };

    // Stored places are relative to the primary screen's available area; an empty, negative or too
    // large value falls back to centring.
    int left = PrefEmpty("prefX") ? centred(availableWidth, width()) : PrefInt("prefX");
    if (left < 0 || left > availableWidth)
        left = centred(availableWidth, width());
    int top = PrefEmpty("prefY") ? centred(availableHeight, height()) : PrefInt("prefY");
    if (top < 0 || top > availableHeight)
        top = centred(availableHeight, height());
    // With larger text the default width is that of the tool bar's buttons,
    // rather than hide the last ones behind the overflow arrow; a width
    // remembered with smaller text (or a smaller scale) grows to it too.
    const int leastWidth = Toolbar11->sizeHint().width();
    // At least 480 pixels wide: a toolbar wanting 560 makes the default 560, and a remembered 500
    // also grows to 560.
    const int defaultWidth = std::max(480, leastWidth);
    int w = PrefEmpty("prefW") ? defaultWidth : PrefInt("prefW");
    if (w < 0 || w > availableWidth)
        w = defaultWidth;
    w = std::max(w, leastWidth);
    // The default height is 327, and any height is raised to the least the layout needs.
    int h = PrefEmpty("prefH") ? 327 : PrefInt("prefH");
    if (h < 0 || h > availableHeight)
        h = 327;
    h = std::max(h, minimumSizeHint().height());
    resize(w, h);
    // pos() and move() both mean the frame's corner, so a stored place comes
    // back unchanged where the window lies whole on the screen there.
    WholeOnScreen::Move(this, available.topLeft() + QPoint(left, top));
}

void MainWindow::SavePositions() {
    App* app = App::Instance();
    // Never shown (a quit at the start-up prompt): the lists were never
    // filled, so the remembered selection and geometry stay as they were.
    if (!app || !shownOnce_)
        return;
    // While App's LoggingIn is set, the geometry preferences keep their old values; the selection
    // below is still saved.
    if (!app->LoggingIn) {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // Offsets from the available area's corner, the same form SetWindowPos reads back.
        SupPrefs::PutPref(QStringLiteral("prefX"), QString::number(x() - available.left()));
        SupPrefs::PutPref(QStringLiteral("prefY"), QString::number(y() - available.top()));
        SupPrefs::PutPref(QStringLiteral("prefW"), QString::number(width()));
        SupPrefs::PutPref(QStringLiteral("prefH"), QString::number(height()));
        SupPrefs::PutPref(QStringLiteral("CatWidth"), QString::number(CategoryListBox->width()));
    }
    // Emptied while locked, the lists no longer show the rows to remember.
    if (!listsEmptied_) {
        // App's cidx and pidx carry the selection; after EmptyLists they keep their earlier
        // values, and those are the ones written below.
        app->cidx = CategoryListBox->ListIndex();
        app->pidx = PasswordListBox->ListIndex();
    }
    SupPrefs::PutPref(QStringLiteral("CIdx"), QString::number(app->cidx));
    SupPrefs::PutPref(QStringLiteral("PIdx"), QString::number(app->pidx));
}

void MainWindow::CloseApp() {
    // Both HideWindow and Event_Close pass through here, so each marks the close and saves
    // positions.
    if (App* app = App::Instance())
        app->WasClosed = true;
    SavePositions();
}

void MainWindow::HideWindow() {
    CloseApp();
    hide();
    // The lock comes after CloseApp, so positions and selection were saved while the lists still
    // held them.
    if (LocksWhenHidden())
        if (App* app = App::Instance())
            app->Lock();
}

void MainWindow::DoTitle() { setWindowTitle(QStringLiteral("Brindlecove Passwords")); }

// ---- commands ---------------------------------------------------------------

// ---- menu handlers ----------------------------------------------------------

// ---- menu items by name -----------------------------------------------------

QAction* MainWindow::Item(const char* name) const { return MenuBar1::Instance()->FindItem(QString::fromLatin1(name)); }
QMenu* MainWindow::Menu(const char* name) const { return MenuBar1::Instance()->FindMenu(QString::fromLatin1(name)); }

QMenu* MainWindow::miHelp() const { return Menu("miHelp"); }
QAction* MainWindow::miWebsite() const { return Item("miWebsite"); }
QAction* MainWindow::miUsersGuide() const { return Item("miUsersGuide"); }
QAction* MainWindow::miAbout() const { return Item("miAbout"); }
QAction* MainWindow::miPrefs() const { return Item("miPrefs"); }
QMenu* MainWindow::EditMenu() const { return Menu("EditMenu"); }
QAction* MainWindow::EditSelectAll() const { return Item("EditSelectAll"); }
QAction* MainWindow::UntitledMenu0() const { return Item("UntitledMenu0"); }
QAction* MainWindow::EditClear() const { return Item("EditClear"); }
QAction* MainWindow::EditPaste() const { return Item("EditPaste"); }
QAction* MainWindow::EditCopy() const { return Item("EditCopy"); }
QAction* MainWindow::EditCut() const { return Item("EditCut"); }
QAction* MainWindow::UntitledMenu1() const { return Item("UntitledMenu1"); }
QAction* MainWindow::EditUndo() const { return Item("EditUndo"); }
QMenu* MainWindow::PasswordMenu() const { return Menu("PasswordMenu"); }
QAction* MainWindow::PasswordRemovesecurecode() const { return Item("PasswordRemovesecurecode"); }
QAction* MainWindow::PasswordSetsecurecodeforselecteditems() const {
    return Item("PasswordSetsecurecodeforselecteditems");
}
QAction* MainWindow::UntitledSeparator3() const { return Item("UntitledSeparator3"); }
QAction* MainWindow::PasswordAutocomplete() const { return Item("PasswordAutocomplete"); }
QAction* MainWindow::PasswordLaunch() const { return Item("PasswordLaunch"); }
QAction* MainWindow::PasswordOpenURL() const { return Item("PasswordOpenURL"); }
QAction* MainWindow::PasswordFind() const { return Item("PasswordFind"); }
QAction* MainWindow::PasswordMove() const { return Item("PasswordMove"); }
QAction* MainWindow::PasswordDuplicate() const { return Item("PasswordDuplicate"); }
QAction* MainWindow::PasswordDelete() const { return Item("PasswordDelete"); }
QAction* MainWindow::PasswordEdit() const { return Item("PasswordEdit"); }
QAction* MainWindow::PasswordNew() const { return Item("PasswordNew"); }
QMenu* MainWindow::FileMenu() const { return Menu("FileMenu"); }
QAction* MainWindow::miRemoveMaster() const { return Item("miRemoveMaster"); }
QAction* MainWindow::miSetMaster() const { return Item("miSetMaster"); }
QAction* MainWindow::UntitledSeparator1() const { return Item("UntitledSeparator1"); }
QAction* MainWindow::CategoryDelete() const { return Item("CategoryDelete"); }
QAction* MainWindow::CategoryEdit() const { return Item("CategoryEdit"); }
QAction* MainWindow::CategoryNew() const { return Item("CategoryNew"); }

// ---- split view ---------------------------------------------------------------

void MainWindow::Splitview1_Open() { Splitview1->setVertical(true); }

// Only a ListBox subview may collapse; qobject_cast gives null for any other widget.
bool MainWindow::Splitview1_CanCollapseSubview(QWidget* subview) { return qobject_cast<ListBox*>(subview) != nullptr; }

// Every subview gets the same 120-pixel minimum, and true tells the split view that a size was
// given.
bool MainWindow::Splitview1_MinSizeOfSubview(QWidget*, int& size) {
    size = 120;
    return true;
}

// ---- window events ------------------------------------------------------------

void MainWindow::Event_Open() {
    if (QAction* about = miAbout())
        about->setText(QStringLiteral("&About Brindlecove Passwords"));
    SetWindowPos();
    RestoreCategoryWidth();
    // Both lists sort on their first column.
    CategoryListBox->SetSortedColumn(0);
    CategoryListBox->SetHeading(0, QStringLiteral("Categories"));
    PasswordListBox->SetSortedColumn(0);
    PasswordListBox->SetHeading(0, QStringLiteral("Passwords"));
    // The remembered rows go from the preferences into App before the lists are filled with them;
    // without an App the lists stay empty.
    if (App* app = App::Instance()) {
        app->cidx = PrefInt("CIdx");
        app->pidx = PrefInt("PIdx");
        UpdateLists(app->cidx, app->pidx);
    }
    // Focus starts on the entry list.
    PasswordListBox->setFocus();
    ToolbarStatus();
}

// The split view takes later size changes from the entry list first, so the
// category list keeps this width.
void MainWindow::RestoreCategoryWidth() {
    int catWidth = PrefInt("CatWidth");
    // A stored width below 1, or not narrower than the window, falls back to a third of the
    // window: a window 480 wide gives 160.
    if (catWidth < 1 || catWidth >= width())
        catWidth = static_cast<int>(width() / 3.0);
    CategoryListBox->resize(catWidth, CategoryListBox->height());
}

void MainWindow::Event_Activate() { DoTitle(); }

void MainWindow::Event_EnableMenuItems() { HandleMenuStatus(); }

void MainWindow::Event_Minimize() {
    // Minimising becomes a close only when hiding locks; closeEvent then hides the window and
    // HideWindow locks it.
    if (!LocksWhenHidden())
        return;
    close();
    // Shown again on reopen, it comes back as a normal window.
    setWindowState(windowState() & ~Qt::WindowMinimized);
}

// True cancels the close. A quit saves positions and lets the close go on; anything else hides the
// window instead.
bool MainWindow::Event_CancelClose(bool quitting) {
    if (quitting) {
        SavePositions();
        return false;
    }
    HideWindow();
    return true;
}

void MainWindow::Event_Close() {
    CloseApp();
    // The split view gets its own close after the positions are saved.
    Splitview1->Event_Close();
}

bool MainWindow::Event_KeyDown(QKeyEvent* event) {
    if (IsHideKey(event))
        HideWindow();
    // Returns false even after hiding, so keyPressEvent still passes the key on to QMainWindow.
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // During a quit the close is accepted without calling Event_CancelClose; otherwise the window
    // is hidden and the close is ignored.
    const bool quitting = App::Instance() && App::Instance()->IsQuitting();
    if (!quitting && Event_CancelClose(false)) {
        event->ignore();
        return;
    }
    event->accept();
}

void MainWindow::showEvent(QShowEvent* event) {
    // Set before the base class handles the show and never cleared; SavePositions writes only once
    // this is set.
    shownOnce_ = true;
    QMainWindow::showEvent(event);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The isVisible test keeps a state change on a hidden window from closing it a second time.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible())
        Event_Minimize();
}

bool MainWindow::event(QEvent* event) {
    // Each activation sets the title again before the base class handles the event.
    if (event->type() == QEvent::WindowActivate)
        Event_Activate();
    return QMainWindow::event(event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (!Event_KeyDown(event))
        QMainWindow::keyPressEvent(event);
}

// ---- list events ----------------------------------------------------------------
