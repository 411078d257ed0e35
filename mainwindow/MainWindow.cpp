#include "mainwindow/MainWindow.h"

#include "controls/Splitview.h"
#include "core/AboutWindow.h"
#include "core/App.h"
#include "core/Globals.h"
#include "core/MenuBar1.h"
#include "core/Pictures.h"
#include "core/SupMisc.h"
#include "core/SupPrefs.h"
#include "core/SupShell.h"
#include "core/Toolbar1.h"
#include "mainwindow/RowHeightDelegate.h"
#include "platform/Desktop.h"
#include "platform/ListBox.h"
#include "platform/RecordSet.h"
#include "security/ChangeMasterWindow.h"
#include "security/RemoveMasterWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>


namespace {

MainWindow* theMainWindow = nullptr;
QString helpFileOverride;
QStringList* commandTrace = nullptr;

const char* const kSelectEntry = "SELECT * FROM Passwords WHERE ID = ?";

void Trace(const QString& command) {
    if (commandTrace)
        commandTrace->append(command);
}

QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

bool SameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

int PrefInt(const char* key) { return SupMisc::Val(SupPrefs::GetPref(QString::fromLatin1(key))); }
bool PrefEmpty(const char* key) { return SupPrefs::GetPref(QString::fromLatin1(key)).isEmpty(); }
bool PrefTrue(const char* key) { return SameText(SupPrefs::GetPref(QString::fromLatin1(key)), QStringLiteral("True")); }

Database* OpenDatabase() {
    App* app = App::Instance();
    return app && app->DB && app->DB->IsConnected() ? app->DB.get() : nullptr;
}

bool DatabaseHasKey() {
    App* app = App::Instance();
    return app && app->DB && !app->DB->EncryptionKey().isEmpty();
}

void SetEnabled(QAction* item, bool enabled) {
    if (item)
        item->setEnabled(enabled);
}

bool IsHideKey(const QKeyEvent* event) {
    return (event->modifiers() & Qt::ControlModifier) && (event->key() == Qt::Key_W || event->key() == Qt::Key_M);
}

bool IsNavigationKey(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

// The character a key press stands for; with Ctrl held the letter or digit itself.
QString KeyCharacter(const QKeyEvent* event) {
    const int key = event->key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return QString(QChar(key));
    return event->text();
}

// Menu texts treat "&" as a mnemonic and a tab as the shortcut column.
QString MenuText(QString text) {
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

}  // namespace

// ---- instance -------------------------------------------------------------

MainWindow* MainWindow::Instance() {
    if (!theMainWindow) {
        theMainWindow = new MainWindow;
        theMainWindow->Event_Open();
    }
    return theMainWindow;
}

bool MainWindow::Exists() { return theMainWindow != nullptr; }

MainWindow::MainWindow() {
    setObjectName(QStringLiteral("MainWindow"));
    MenuBar1::Instance()->InstallOn(this);
    setWindowTitle(QStringLiteral("Untitled"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    // No pop-up to hide the toolbar.
    setContextMenuPolicy(Qt::PreventContextMenu);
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
    QPalette white = content->palette();
    white.setColor(QPalette::Window, Qt::white);
    content->setPalette(white);
    content->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(8, 0, 10, 10);
    layout->setSpacing(0);

    Splitview1 = new Splitview(content);
    Splitview1->setObjectName(QStringLiteral("Splitview1"));
    Splitview1->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(Splitview1);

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
    PasswordListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    setTabOrder(CategoryListBox, PasswordListBox);
    setCentralWidget(content);

    Toolbar11 = new Toolbar1(this);
    Toolbar11->setObjectName(QStringLiteral("Toolbar11"));
    addToolBar(Toolbar11);
}

void MainWindow::ConnectEvents() {
    Splitview1->CanCollapseSubview = [this](QWidget* subview) { return Splitview1_CanCollapseSubview(subview); };
    Splitview1->MinSizeOfSubview = [this](QWidget* subview, int& size) {
        return Splitview1_MinSizeOfSubview(subview, size);
    };
    connect(Splitview1, &Splitview::Open, this, &MainWindow::Splitview1_Open);

    connect(CategoryListBox, &ListBox::Change, this, &MainWindow::CategoryListBox_Change);
    connect(CategoryListBox, &ListBox::DoubleClick, this, &MainWindow::CategoryListBox_DoubleClick);
    CategoryListBox->KeyDownHandler = [this](QKeyEvent* event) { return CategoryListBox_KeyDown(event); };
    CategoryListBox->MouseDownHandler = [this](const QPoint&, bool contextual) {
        return CategoryListBox_MouseDown(contextual);
    };

    connect(PasswordListBox, &ListBox::Change, this, &MainWindow::PasswordListBox_Change);
    connect(PasswordListBox, &ListBox::DoubleClick, this, &MainWindow::PasswordListBox_DoubleClick);
    PasswordListBox->KeyDownHandler = [this](QKeyEvent* event) { return PasswordListBox_KeyDown(event); };
    PasswordListBox->MouseDownHandler = [this](const QPoint&, bool contextual) {
        return PasswordListBox_MouseDown(contextual);
    };
    PasswordListBox->RowBackground = [this](int row) { return PasswordListBox_RowBackground(row); };

    connect(Toolbar11, &Toolbar1::Action, this, &MainWindow::Toolbar11_Action);

    // The menus are shared with other windows and outlive this one.
    for (QMenu* menu : {FileMenu(), PasswordMenu()})
        if (menu)
            connect(menu, &QMenu::aboutToShow, this, &MainWindow::Event_EnableMenuItems);

    AddMenuHandlers();
}

// ---- lists ----------------------------------------------------------------

void MainWindow::SelectRow(ListBox* list, int selectIndex) {
    const int count = list->ListCount();
    if (count == 0)
        return;
    list->scrollToTop();
    if (selectIndex == -1) {
        list->clearSelection();
        return;
    }
    if (selectIndex < -1 || selectIndex > count - 1)
        selectIndex = 0;
    list->SetListIndex(selectIndex);
    list->scrollToItem(list->topLevelItem(selectIndex), QAbstractItemView::PositionAtTop);
}

void MainWindow::UpdateCategoryList(int selectIndex) {
    {
        const QSignalBlocker quiet(CategoryListBox);
        CategoryListBox->DeleteAllRows();
        CategoryListBox->SetSortedColumn(0);
        if (Database* db = OpenDatabase()) {
            if (auto rs = db->SQLSelect(QStringLiteral("SELECT ID, Category FROM Categories"))) {
                QList<QStringList> rows;
                rows.reserve(rs->RowCount());
                for (; !rs->IsEOF(); rs->MoveNext())
                    rows << QStringList{rs->IdxField(2).StringValue(), rs->IdxField(1).StringValue()};
                CategoryListBox->AddRows(rows, folder_16());
                CategoryListBox->Sort();
                SelectRow(CategoryListBox, selectIndex);
                rs->Close();
            }
        }
    }
    // The entry list follows the new selection as it does a user's choice.
    CategoryListBox_Change();
    ToolbarStatus();
}

void MainWindow::UpdatePasswordList(int selectIndex) {
    {
        const QSignalBlocker quiet(PasswordListBox);
        FillPasswordList(selectIndex);
    }
    ToolbarStatus();
}

void MainWindow::FillPasswordList(int selectIndex) {
    PasswordListBox->DeleteAllRows();
    PasswordListBox->SetSortedColumn(0);
    Database* db = OpenDatabase();
    const int category = CategoryListBox->ListIndex();
    if (!db || category < 0)
        return;
    // Only the selected category's entries are read, and only while the category exists.
    const QString sql = QStringLiteral(
        "SELECT P.ID, P.Description, P.CategoryID, C.ID, P.SecureCode FROM Passwords P, Categories C "
        "WHERE P.CategoryID = C.ID AND P.CategoryID = ?");
    auto rs = db->SQLSelect(sql, {CategoryListBox->Cell(category, 1)});
    if (!rs)
        return;
    QList<QStringList> rows;
    QList<int> secured;
    rows.reserve(rs->RowCount());
    for (; !rs->IsEOF(); rs->MoveNext()) {
        if (!rs->IdxField(5).StringValue().isEmpty())
            secured << static_cast<int>(rows.size());
        rows << QStringList{rs->IdxField(2).StringValue(), rs->IdxField(1).StringValue()};
    }
    PasswordListBox->AddRows(rows, document_16());
    const QPixmap padlock = padlock_16();
    for (int row : std::as_const(secured))
        PasswordListBox->SetRowPicture(row, padlock);
    PasswordListBox->Sort();
    SelectRow(PasswordListBox, selectIndex);
    rs->Close();
}

QString MainWindow::EscapeSQLData(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return escaped;
}

void MainWindow::ToolbarStatus() {
    const int categoryRow = CategoryListBox->ListIndex();
    const int entryRow = PasswordListBox->ListIndex();
    Toolbar11->btnCategory->setEnabled(true);
    Toolbar11->btnDelCat->setEnabled(CategoryListBox->SelCount() > 0);
    Toolbar11->btnPassword->setEnabled(categoryRow >= 0);
    Toolbar11->btnEdit->setEnabled(entryRow >= 0);
    Toolbar11->btnDelete->setEnabled(PasswordListBox->SelCount() > 0);
    Toolbar11->btnLaunch->setEnabled(entryRow >= 0);
    Toolbar11->btnAuto->setEnabled(entryRow >= 0);
    HandleMenuStatus();
}

void MainWindow::HandleMenuStatus() {
    const bool category = CategoryListBox->ListIndex() >= 0;
    const bool selected = PasswordListBox->SelCount() > 0;
    const bool current = PasswordListBox->ListIndex() >= 0;
    SetEnabled(CategoryNew(), true);
    SetEnabled(CategoryEdit(), category);
    SetEnabled(CategoryDelete(), category);
    SetEnabled(miSetMaster(), true);
    SetEnabled(miRemoveMaster(), DatabaseHasKey());
    SetEnabled(PasswordSetsecurecodeforselecteditems(), selected);
    SetEnabled(PasswordRemovesecurecode(), selected);
    SetEnabled(PasswordNew(), true);
    SetEnabled(PasswordEdit(), selected);
    SetEnabled(PasswordDelete(), selected);
    SetEnabled(PasswordDuplicate(), selected);
    SetEnabled(PasswordLaunch(), current);
    SetEnabled(PasswordAutocomplete(), current);
    SetEnabled(PasswordFind(), PasswordListBox->ListCount() > 0);
    SetEnabled(PasswordMove(), selected);
    SetEnabled(PasswordOpenURL(), selected);
}

// ---- geometry, hiding and quitting ---------------------------------------

void MainWindow::SetWindowPos() {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const int availableWidth = available.width();
    const int availableHeight = available.height();
    const auto centred = [](int area, int size) { return static_cast<int>(area / 2.0 - size / 2.0); };

    int left = PrefEmpty("prefX") ? centred(availableWidth, width()) : PrefInt("prefX");
    if (left < 0 || left > availableWidth)
        left = centred(availableWidth, width());
    int top = PrefEmpty("prefY") ? centred(availableHeight, height()) : PrefInt("prefY");
    if (top < 0 || top > availableHeight)
        top = centred(availableHeight, height());
    int w = PrefEmpty("prefW") ? 480 : PrefInt("prefW");
    if (w < 0 || w > availableWidth)
        w = 480;
    int h = PrefEmpty("prefH") ? 327 : PrefInt("prefH");
    if (h < 0 || h > availableHeight)
        h = 327;
    // pos() and move() both mean the frame's corner, so a stored place comes back unchanged.
    move(available.left() + left, available.top() + top);
    resize(w, h);
}

void MainWindow::SavePositions() {
    App* app = App::Instance();
    if (!app)
        return;
    if (!app->LoggingIn) {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        SupPrefs::PutPref(QStringLiteral("prefX"), QString::number(x() - available.left()));
        SupPrefs::PutPref(QStringLiteral("prefY"), QString::number(y() - available.top()));
        SupPrefs::PutPref(QStringLiteral("prefW"), QString::number(width()));
        SupPrefs::PutPref(QStringLiteral("prefH"), QString::number(height()));
        SupPrefs::PutPref(QStringLiteral("CatWidth"), QString::number(CategoryListBox->width()));
    }
    app->cidx = CategoryListBox->ListIndex();
    app->pidx = PasswordListBox->ListIndex();
    SupPrefs::PutPref(QStringLiteral("CIdx"), QString::number(app->cidx));
    SupPrefs::PutPref(QStringLiteral("PIdx"), QString::number(app->pidx));
}

void MainWindow::CloseApp() {
    if (App* app = App::Instance())
        app->WasClosed = true;
    SavePositions();
}

void MainWindow::DoTitle() { setWindowTitle(QStringLiteral("Brindlecove Passwords")); }

// ---- commands ---------------------------------------------------------------

bool MainWindow::EditCategory(bool isNew) {
    Trace(QStringLiteral("EditCategory(%1)").arg(BoolText(isNew)));
    App* app = App::Instance();
    if (!app)
        return false;
    app->InputNew = isNew;
    if (isNew) {
        app->InputRecNo = -1;
        // Continued where the category dialog is built: empty its name, show it, return App.WasSaved.
        return false;
    }
    if (CategoryListBox->ListCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no categories to edit."));
        return false;
    }
    const int row = CategoryListBox->ListIndex();
    if (row < 0) {
        Globals::ErrorMsg(QStringLiteral("You need to select a category to edit."));
        return false;
    }
    app->InputRecNo = CategoryListBox->Cell(row, 1).toInt();
    // Continued where the category dialog is built: put the name in it, show it, return App.WasSaved.
    return false;
}

bool MainWindow::EditPassword(bool isNew) {
    Trace(QStringLiteral("EditPassword(%1)").arg(BoolText(isNew)));
    App* app = App::Instance();
    if (!app)
        return false;
    if (isNew) {
        if (CategoryListBox->ListIndex() < 0) {
            Globals::ErrorMsg(QStringLiteral("You need to select a category in which to create a new password."));
            return false;
        }
        app->InputRecNo = -1;
        // Continued where the entry editor is built: empty it, show it, return App.WasSaved.
        return false;
    }
    if (CategoryListBox->ListIndex() < 0) {
        Globals::ErrorMsg(QStringLiteral("You need to select a category first."));
        return false;
    }
    if (PasswordListBox->ListCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no passwords to edit."));
        return false;
    }
    const int row = PasswordListBox->ListIndex();
    if (row < 0) {
        Globals::ErrorMsg(QStringLiteral("You need to select a password to edit."));
        return false;
    }
    app->InputRecNo = PasswordListBox->Cell(row, 1).toInt();
    // Continued where the entry editor is built: read the entry, secure-code gate, fill and show the editor.
    return false;
}

void MainWindow::DeleteCategory() {
    Trace(QStringLiteral("DeleteCategory"));
    if (CategoryListBox->ListCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no categories to delete."));
        return;
    }
    if (CategoryListBox->ListIndex() < 0) {
        Globals::ErrorMsg(QStringLiteral("You need to select a category to delete."));
        return;
    }
    // Continued with deleting: confirmation, removing the category and trashing its entries.
}

void MainWindow::DeletePassword() {
    Trace(QStringLiteral("DeletePassword"));
    if (PasswordListBox->ListCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no passwords to delete."));
        return;
    }
    if (PasswordListBox->ListIndex() < 0) {
        Globals::ErrorMsg(QStringLiteral("You need to select a password to delete."));
        return;
    }
    // Continued with deleting: confirmation, trashing or deleting each selected entry.
}

void MainWindow::DuplicatePassword() {
    Trace(QStringLiteral("DuplicatePassword"));
    if (PasswordListBox->ListCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no passwords to duplicate."));
        return;
    }
    if (PasswordListBox->ListIndex() < 0) {
        Globals::ErrorMsg(QStringLiteral("You need to select a password to duplicate."));
        return;
    }
    // Continued with duplicating: copy the current entry into the selected category.
}

void MainWindow::ShowPrefs() {
    Trace(QStringLiteral("ShowPrefs"));
    // Continued where the preferences window is built: show it modally.
}

void MainWindow::ChangeMaster() {
    Trace(QStringLiteral("ChangeMaster"));
    ChangeMasterWindow::Instance()->ShowModal();
    ToolbarStatus();
}

void MainWindow::FindPassword() {
    Trace(QStringLiteral("FindPassword"));
    // Continued where the find window is built: show it modally.
}

void MainWindow::AutoComplete(bool launch) {
    Trace(QStringLiteral("AutoComplete(%1)").arg(BoolText(launch)));
    if (PasswordListBox->ListCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no passwords in this category."));
        return;
    }
    if (PasswordListBox->ListIndex() < 0) {
        Globals::ErrorMsg(QStringLiteral("You need to highlight a password first."));
        return;
    }
    // Continued where the auto-complete window is built: read the entry, secure-code gate,
    // launch when asked, fill and show the window.
}

void MainWindow::SetSecureCode() {
    Trace(QStringLiteral("SetSecureCode"));
    if (PasswordListBox->SelCount() == 0)
        return;
    // Continued with secure codes: ask for the code, gate and store it for each selected entry.
}

void MainWindow::RemoveSecureCode() {
    Trace(QStringLiteral("RemoveSecureCode"));
    if (PasswordListBox->SelCount() == 0)
        return;
    // Continued with secure codes: gate and clear the code of each selected entry.
}

std::unique_ptr<RecordSet> MainWindow::CurrentEntryForCopy() {
    const int row = PasswordListBox->ListIndex();
    Database* db = OpenDatabase();
    if (row < 0 || !db) {
        Desktop::Beep();
        return nullptr;
    }
    auto rs = db->SQLSelect(QString::fromLatin1(kSelectEntry), {PasswordListBox->Cell(row, 1)});
    if (db->Error() || !rs) {
        App::Instance()->DisplayDatabaseError(true);
        Desktop::Beep();
        return nullptr;
    }
    if (rs->IsEOF()) {
        Desktop::Beep();
        return nullptr;
    }
    const QString code = rs->Field(QStringLiteral("SecureCode")).StringValue();
    if (!code.isEmpty() && !Globals::GetSecureCode(rs->Field(QStringLiteral("Description")).StringValue(), code)) {
        Desktop::Beep();
        return nullptr;
    }
    return rs;
}

void MainWindow::CopyValueToClipboard(const std::function<QString(RecordSet&)>& pick) {
    std::unique_ptr<RecordSet> rs = CurrentEntryForCopy();
    if (!rs)
        return;
    const QString value = pick(*rs);
    rs->Close();
    if (value.isEmpty())
        Desktop::Beep();
    else
        Desktop::SetClipboardText(value);
}

void MainWindow::CopyFieldToClipboard(const QString& name) {
    CopyValueToClipboard([&name](RecordSet& rs) {
        if (SameText(name, QStringLiteral("Notes")))
            return rs.Field(QStringLiteral("Notes")).StringValue();
        if (SameText(name, QStringLiteral("File")))
            return rs.Field(QStringLiteral("File")).StringValue();
        const QString names = rs.Field(QStringLiteral("FieldName")).StringValue();
        int found = -1;
        for (int i = 0; i < Globals::PackedCount(names); ++i)
            if (SameText(Globals::PackedItem(names, i), name))
                found = i;
        return found < 0 ? QString() : Globals::PackedItem(rs.Field(QStringLiteral("FieldValue")).StringValue(), found);
    });
}

void MainWindow::CopyFieldAtToClipboard(int fieldIndex) {
    CopyValueToClipboard([fieldIndex](RecordSet& rs) {
        return Globals::PackedItem(rs.Field(QStringLiteral("FieldValue")).StringValue(), fieldIndex);
    });
}

QStringList MainWindow::HelpFileCandidates() {
    if (!helpFileOverride.isEmpty())
        return {helpFileOverride};
    const QString guide = QStringLiteral("help.pdf");
    QStringList candidates;
    candidates << QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/../share/brindlecove-passwords/") + guide);
#ifdef BRINDLECOVE_BUILD_DATA_DIR
    candidates << QStringLiteral(BRINDLECOVE_BUILD_DATA_DIR "/") + guide;
#endif
#ifdef BRINDLECOVE_DATA_DIR
    candidates << QStringLiteral(BRINDLECOVE_DATA_DIR "/") + guide;
#endif
    return candidates;
}

void MainWindow::SetHelpFileOverride(const QString& path) { helpFileOverride = path; }

void MainWindow::SetCommandTrace(QStringList* trace) { commandTrace = trace; }

void MainWindow::DoHelp() {
    Trace(QStringLiteral("DoHelp"));
    for (const QString& path : HelpFileCandidates()) {
        if (!QFileInfo(path).isFile())
            continue;
        if (!SupShell::OpenWithPreview(path))
            Globals::ErrorMsg(QStringLiteral("Unable to open the user manual."));
        return;
    }
    Globals::ErrorMsg(QStringLiteral("User manual was not found, it is missing."));
}

// ---- menu handlers ----------------------------------------------------------

void MainWindow::AddMenuHandlers() {
    using Handler = bool (MainWindow::*)();
    const std::pair<const char*, Handler> bindings[] = {
        {"miAbout", &MainWindow::_miAbout_Action},
        {"FileQuit", &MainWindow::_FileQuit_Action},
        {"miUsersGuide", &MainWindow::_miUsersGuide_Action},
        {"miWebsite", &MainWindow::_miWebsite_Action},
        {"CategoryNew", &MainWindow::_CategoryNew_Action},
        {"CategoryEdit", &MainWindow::_CategoryEdit_Action},
        {"CategoryDelete", &MainWindow::_CategoryDelete_Action},
        {"miPrefs", &MainWindow::_miPrefs_Action},
        {"PasswordNew", &MainWindow::_PasswordNew_Action},
        {"PasswordEdit", &MainWindow::_PasswordEdit_Action},
        {"PasswordDelete", &MainWindow::_PasswordDelete_Action},
        {"PasswordDuplicate", &MainWindow::_PasswordDuplicate_Action},
        {"miSetMaster", &MainWindow::_miSetMaster_Action},
        {"PasswordLaunch", &MainWindow::_PasswordLaunch_Action},
        {"PasswordMove", &MainWindow::_PasswordMove_Action},
        {"PasswordFind", &MainWindow::_PasswordFind_Action},
        {"PasswordAutocomplete", &MainWindow::_PasswordAutocomplete_Action},
        {"PasswordOpenURL", &MainWindow::_PasswordOpenURL_Action},
        {"miRemoveMaster", &MainWindow::_miRemoveMaster_Action},
        {"PasswordSetsecurecodeforselecteditems", &MainWindow::_PasswordSetsecurecodeforselecteditems_Action},
        {"PasswordRemovesecurecode", &MainWindow::_PasswordRemovesecurecode_Action},
        {"miExport", &MainWindow::_miExport_Action},
        {"miImport", &MainWindow::_miImport_Action},
    };
    for (const auto& [name, handler] : bindings) {
        const QString itemName = QString::fromLatin1(name);
        menuHandlers_.insert(itemName, [this, handler] { return (this->*handler)(); });
        // Some names have no item in the bar; they stay bound all the same.
        if (QAction* item = MenuBar1::Instance()->FindItem(itemName))
            connect(item, &QAction::triggered, this, [this, itemName] { RunMenuHandler(itemName); });
    }
}

bool MainWindow::RunMenuHandler(const QString& itemName) {
    const auto handler = menuHandlers_.constFind(itemName);
    return handler != menuHandlers_.constEnd() && (*handler)();
}

bool MainWindow::_miAbout_Action() {
    Trace(QStringLiteral("_miAbout_Action"));
    AboutWindow* about = AboutWindow::Instance(this);
    about->show();
    about->raise();
    about->activateWindow();
    return true;
}

bool MainWindow::_FileQuit_Action() {
    Trace(QStringLiteral("_FileQuit_Action"));
    if (App* app = App::Instance())
        app->Quit();
    return true;
}

bool MainWindow::_miUsersGuide_Action() {
    DoHelp();
    return true;
}

bool MainWindow::_miWebsite_Action() {
    Trace(QStringLiteral("_miWebsite_Action"));
    Desktop::ShowURL(AboutWindow::WebsiteURL());
    return true;
}

bool MainWindow::_CategoryNew_Action() {
    EditCategory(true);
    return true;
}

bool MainWindow::_CategoryEdit_Action() {
    EditCategory(false);
    return true;
}

bool MainWindow::_CategoryDelete_Action() {
    DeleteCategory();
    return true;
}

bool MainWindow::_miPrefs_Action() {
    ShowPrefs();
    return true;
}

bool MainWindow::_PasswordNew_Action() {
    EditPassword(true);
    return true;
}

bool MainWindow::_PasswordEdit_Action() {
    EditPassword(false);
    return true;
}

bool MainWindow::_PasswordDelete_Action() {
    DeletePassword();
    return true;
}

bool MainWindow::_PasswordDuplicate_Action() {
    DuplicatePassword();
    return true;
}

bool MainWindow::_miSetMaster_Action() {
    ChangeMaster();
    return true;
}

bool MainWindow::_PasswordLaunch_Action() {
    AutoComplete(true);
    return true;
}

bool MainWindow::_PasswordMove_Action() {
    Trace(QStringLiteral("_PasswordMove_Action"));
    if (CategoryListBox->ListCount() < 2) {
        Globals::ErrorMsg(QStringLiteral("There are no other categories to move the password to."));
        return true;
    }
    if (PasswordListBox->SelCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no selected passwords to move."));
        return true;
    }
    // Continued where the move dialog is built: show it modally.
    return true;
}

bool MainWindow::_PasswordFind_Action() {
    FindPassword();
    return true;
}

bool MainWindow::_PasswordAutocomplete_Action() {
    AutoComplete(false);
    return true;
}

bool MainWindow::_PasswordOpenURL_Action() {
    Trace(QStringLiteral("_PasswordOpenURL_Action"));
    if (PasswordListBox->SelCount() == 0) {
        Globals::ErrorMsg(QStringLiteral("There are no selected passwords, open URL cannot be performed."));
        return true;
    }
    // Continued with opening: URLs and files of every selected entry, through the secure-code gate.
    return true;
}

bool MainWindow::_miRemoveMaster_Action() {
    Trace(QStringLiteral("_miRemoveMaster_Action"));
    RemoveMasterWindow::Instance()->ShowModal();
    return true;
}

bool MainWindow::_PasswordSetsecurecodeforselecteditems_Action() {
    SetSecureCode();
    return true;
}

bool MainWindow::_PasswordRemovesecurecode_Action() {
    RemoveSecureCode();
    return true;
}

bool MainWindow::_miExport_Action() {
    Trace(QStringLiteral("_miExport_Action"));
    // Continued with the export: ask for a file and write every category and entry.
    return true;
}

bool MainWindow::_miImport_Action() {
    Trace(QStringLiteral("_miImport_Action"));
    return false;
}

void MainWindow::Toolbar11_Action(QAction* item) {
    if (!item)
        return;
    const QString name = item->objectName();
    if (SameText(name, QStringLiteral("btnCategory")))
        EditCategory(true);
    else if (SameText(name, QStringLiteral("btnPassword")))
        EditPassword(true);
    else if (SameText(name, QStringLiteral("btnEdit")))
        EditPassword(false);
    else if (SameText(name, QStringLiteral("btnDelete")))
        DeletePassword();
    else if (SameText(name, QStringLiteral("btnDelCat")))
        DeleteCategory();
    else if (SameText(name, QStringLiteral("btnPrefs")))
        ShowPrefs();
    else if (SameText(name, QStringLiteral("btnLaunch")))
        AutoComplete(true);
    else if (SameText(name, QStringLiteral("btnAuto")))
        AutoComplete(false);
}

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

bool MainWindow::Splitview1_CanCollapseSubview(QWidget* subview) { return qobject_cast<ListBox*>(subview) != nullptr; }

bool MainWindow::Splitview1_MinSizeOfSubview(QWidget*, int& size) {
    size = 120;
    return true;
}

// ---- window events ------------------------------------------------------------

void MainWindow::Event_Open() {
    if (QAction* about = miAbout())
        about->setText(QStringLiteral("About Brindlecove Passwords"));
    SetWindowPos();
    RestoreCategoryWidth();
    CategoryListBox->SetSortedColumn(0);
    CategoryListBox->SetHeading(0, QStringLiteral("Categories"));
    PasswordListBox->SetSortedColumn(0);
    PasswordListBox->SetHeading(0, QStringLiteral("Passwords"));
    if (App* app = App::Instance()) {
        app->cidx = PrefInt("CIdx");
        app->pidx = PrefInt("PIdx");
        UpdateCategoryList(app->cidx);
        UpdatePasswordList(app->pidx);
    }
    PasswordListBox->setFocus();
    ToolbarStatus();
}

// The split view takes later size changes from the entry list first, so the
// category list keeps this width.
void MainWindow::RestoreCategoryWidth() {
    int catWidth = PrefInt("CatWidth");
    if (catWidth < 1 || catWidth >= width())
        catWidth = static_cast<int>(width() / 3.0);
    CategoryListBox->resize(catWidth, CategoryListBox->height());
}

void MainWindow::Event_Activate() { DoTitle(); }

void MainWindow::Event_EnableMenuItems() { HandleMenuStatus(); }

void MainWindow::Event_Minimize() {
    if (!PrefTrue("Master") || !DatabaseHasKey())
        return;
    close();
    // Shown again on reopen, it comes back as a normal window.
    setWindowState(windowState() & ~Qt::WindowMinimized);
}

bool MainWindow::Event_CancelClose(bool quitting) {
    SavePositions();
    if (quitting)
        return false;
    hide();
    if (App* app = App::Instance())
        app->WasClosed = true;
    return true;
}

void MainWindow::Event_Close() {
    CloseApp();
    Splitview1->Event_Close();
}

bool MainWindow::Event_KeyDown(QKeyEvent* event) {
    if (IsHideKey(event)) {
        CloseApp();
        hide();
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    const bool quitting = App::Instance() && App::Instance()->IsQuitting();
    if (!quitting && Event_CancelClose(false)) {
        event->ignore();
        return;
    }
    event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && isVisible())
        Event_Minimize();
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        Event_Activate();
    return QMainWindow::event(event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (!Event_KeyDown(event))
        QMainWindow::keyPressEvent(event);
}

// ---- list events ----------------------------------------------------------------

void MainWindow::CategoryListBox_Change() {
    {
        const QSignalBlocker quiet(PasswordListBox);
        PasswordListBox->DeleteAllRows();
        QString suffix;
        const int row = CategoryListBox->ListIndex();
        if (row >= 0) {
            suffix = QStringLiteral(" - ") + CategoryListBox->Cell(row, 0);
            FillPasswordList(-1);
        }
        PasswordListBox->SetHeading(0, QStringLiteral("Passwords") + suffix);
    }
    ToolbarStatus();
}

void MainWindow::PasswordListBox_Change() { ToolbarStatus(); }

void MainWindow::CategoryListBox_DoubleClick() {
    if (CategoryListBox->ListIndex() >= 0)
        EditCategory(false);
}

void MainWindow::PasswordListBox_DoubleClick() {
    if (PasswordListBox->ListIndex() < 0)
        return;
    if (PrefTrue("DoubleClickEdit"))
        EditPassword(false);
    else
        AutoComplete(true);
}

// Ctrl+M is also the Move item's shortcut. Qt offers a key to enabled
// shortcuts before any key handler, so while entries are selected Ctrl+M
// moves them; otherwise it reaches the lists and the window and hides.
bool MainWindow::ListKeyDown(ListBox* list, QKeyEvent* event) {
    if (IsHideKey(event)) {
        CloseApp();
        hide();
        return false;
    }
    if (list->ListCount() == 0 || IsNavigationKey(event))
        return false;
    list->TypeSelect(KeyCharacter(event));
    // While the list has rows no other key gets the list's own handling.
    return true;
}

bool MainWindow::CategoryListBox_KeyDown(QKeyEvent* event) { return ListKeyDown(CategoryListBox, event); }

bool MainWindow::PasswordListBox_KeyDown(QKeyEvent* event) { return ListKeyDown(PasswordListBox, event); }

void MainWindow::PopUpAtMouse(QMenu* menu) {
    if (menu)
        menu->exec(QCursor::pos());
}

bool MainWindow::CategoryListBox_MouseDown(bool contextual) {
    if (contextual) {
        HandleMenuStatus();
        PopUpAtMouse(FileMenu());
    }
    return false;
}

bool MainWindow::PasswordListBox_MouseDown(bool contextual) {
    if (!contextual)
        return false;
    const std::unique_ptr<QMenu> menu(BuildEntryContextMenu());
    EntryContextMenuAction(menu->exec(QCursor::pos()));
    return false;
}

QColor MainWindow::PasswordListBox_RowBackground(int row) const {
    return Globals::GetThemeColor(row % 2 == 0 ? 56 : 57);
}

QMenu* MainWindow::BuildEntryContextMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("EntryContextMenu"));
    const bool hasRows = PasswordListBox->ListCount() > 0;
    const auto addItem = [menu, hasRows](const QString& text, int role) {
        QAction* item = menu->addAction(MenuText(text));
        item->setData(role);
        item->setEnabled(hasRows);
        return item;
    };
    addItem(QStringLiteral("Menu commands..."), MenuCommandsItem);
    menu->addSeparator();
    addItem(QStringLiteral("** Copy to clipboard **"), CaptionItem)->setEnabled(false);

    const int row = PasswordListBox->ListIndex();
    Database* db = OpenDatabase();
    if (row < 0 || !db)
        return menu;
    auto rs = db->SQLSelect(QString::fromLatin1(kSelectEntry), {PasswordListBox->Cell(row, 1)});
    if (db->Error() || !rs || rs->IsEOF())
        return menu;
    const QString names = rs->Field(QStringLiteral("FieldName")).StringValue();
    for (int i = 0; i < Globals::PackedCount(names); ++i)
        addItem(Globals::PackedItem(names, i), i);
    if (!rs->Field(QStringLiteral("Notes")).StringValue().isEmpty())
        addItem(QStringLiteral("Notes"), NotesItem);
    if (!rs->Field(QStringLiteral("File")).StringValue().isEmpty())
        addItem(QStringLiteral("Launch file"), LaunchFileItem);
    rs->Close();
    return menu;
}

// Items are told apart by their place in the menu, never by their text, so
// a field named "Notes" or "Menu commands..." copies that field.
void MainWindow::EntryContextMenuAction(QAction* chosen) {
    if (!chosen || !chosen->data().isValid())
        return;
    const int role = chosen->data().toInt();
    if (role == MenuCommandsItem) {
        HandleMenuStatus();
        PopUpAtMouse(PasswordMenu());
    } else if (role == NotesItem) {
        CopyFieldToClipboard(QStringLiteral("Notes"));
    } else if (role == LaunchFileItem) {
        CopyFieldToClipboard(QStringLiteral("File"));
    } else if (role >= 0) {
        CopyFieldAtToClipboard(role);
    }
}
