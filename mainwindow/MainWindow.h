#pragma once

#include "core/MainWindowHooks.h"
#include "data/Entry.h"
#include "platform/PrivateSaveFile.h"

#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ListBox;
class QAction;
class QKeyEvent;
class QMenu;
class QPoint;
class Splitview;
class Toolbar1;

// The program's main window: categories on the left, the selected
// category's entries on the right, under the toolbar and the shared menu
// bar. It lives until quit; closing only hides it. Every menu command of
// the program is handled here.
class MainWindow : public QMainWindow, public MainWindowHooks {
    Q_OBJECT

public:
    // The one instance, built and opened on first use.
    static MainWindow* Instance();
    static bool Exists();
    // Lets the application object and the security windows reach this window.
    static void RegisterHooks();
    ~MainWindow() override;
    QWidget* Widget() override { return this; }

    // Controls
    Splitview* Splitview1;
    ListBox* CategoryListBox;
    ListBox* PasswordListBox;
    Toolbar1* Toolbar11;

    // Lists and enabling
    void UpdateCategoryList(int selectIndex) override;
    void UpdatePasswordList(int selectIndex) override;
    // Both lists at once, as UpdateCategoryList(categoryIndex) followed by
    // UpdatePasswordList(passwordIndex) leave them, reading the entries once.
    void UpdateLists(int categoryIndex, int passwordIndex) override;
    void EmptyLists() override;
    static QString EscapeSQLData(const QString& text);
    // Also refreshes the menu items, so that shortcuts follow the same rules.
    void ToolbarStatus();
    void HandleMenuStatus();

    // Geometry, hiding and quitting
    void SetWindowPos() override;
    void SavePositions();
    void CloseApp();
    // Hides the window as Ctrl+W does; locks the lists when showing it
    // again will ask for the master password.
    void HideWindow();
    void DoTitle() override;

    // Commands
    bool EditCategory(bool isNew);
    bool EditPassword(bool isNew);
    void DeleteCategory();
    void DeletePassword();
    void DuplicatePassword();
    void ShowPrefs();
    void ChangeMaster();
    void FindPassword();
    void AutoComplete(bool launch);
    // Shows the window again behind the window in front, which keeps the
    // keyboard: the auto-complete window's own close after a run.
    void ShowBehindFrontWindow();
    void SetSecureCode();
    void RemoveSecureCode();
    // "Notes", and "File" or "Launch file" (case ignored) copy those columns, any other name
    // the value of the last field of that name.
    void CopyFieldToClipboard(const QString& name);
    void DoHelp() override;

    // Deleting, secure codes, opening and export
    // Moves one entry into the trash and commits. False when a step failed:
    // nothing is committed and the database's error state says why.
    [[nodiscard]] bool Trash(qint64 entryID);

    // Menu handlers, bound by item name; true when the command was handled.
    void AddMenuHandlers();
    bool RunMenuHandler(const QString& itemName);
    bool _miAbout_Action();
    bool _FileQuit_Action();
    bool _miUsersGuide_Action();
    bool _miWebsite_Action();
    bool _CategoryNew_Action();
    bool _CategoryEdit_Action();
    bool _CategoryDelete_Action();
    bool _miPrefs_Action();
    bool _PasswordNew_Action();
    bool _PasswordEdit_Action();
    bool _PasswordDelete_Action();
    bool _PasswordDuplicate_Action();
    bool _miSetMaster_Action();
    bool _PasswordLaunch_Action();
    bool _PasswordMove_Action();
    bool _PasswordFind_Action();
    bool _PasswordAutocomplete_Action();
    bool _PasswordOpenURL_Action();
    bool _miRemoveMaster_Action();
    bool _PasswordSetsecurecodeforselecteditems_Action();
    bool _PasswordRemovesecurecode_Action();
    bool _miExport_Action();
    bool _miImport_Action();

    void Toolbar11_Action(QAction* item);

    // Menu items and menus of the shared bar, by name.
    QMenu* miHelp() const;
    QAction* miWebsite() const;
    QAction* miUsersGuide() const;
    QAction* miAbout() const;
    QAction* miPrefs() const;
    QMenu* EditMenu() const;
    QAction* EditSelectAll() const;
    QAction* UntitledMenu0() const;
    QAction* EditClear() const;
    QAction* EditPaste() const;
    QAction* EditCopy() const;
    QAction* EditCut() const;
    QAction* UntitledMenu1() const;
    QAction* EditUndo() const;
    QMenu* PasswordMenu() const;
    QAction* PasswordRemovesecurecode() const;
    QAction* PasswordSetsecurecodeforselecteditems() const;
    QAction* UntitledSeparator3() const;
    QAction* PasswordAutocomplete() const;
    QAction* PasswordLaunch() const;
    QAction* PasswordOpenURL() const;
    QAction* PasswordFind() const;
    QAction* PasswordMove() const;
    QAction* PasswordDuplicate() const;
    QAction* PasswordDelete() const;
    QAction* PasswordEdit() const;
    QAction* PasswordNew() const;
    QMenu* FileMenu() const;
    QAction* miRemoveMaster() const;
    QAction* miSetMaster() const;
    QAction* UntitledSeparator1() const;
    QAction* CategoryDelete() const;
    QAction* CategoryEdit() const;
    QAction* CategoryNew() const;

    // Split view answers
    void Splitview1_Open();
    bool Splitview1_CanCollapseSubview(QWidget* subview);
    bool Splitview1_MinSizeOfSubview(QWidget* subview, int& size);

    // Window events
    void Event_Open();
    void Event_Activate();
    void Event_EnableMenuItems();
    void Event_Minimize();
    bool Event_CancelClose(bool quitting) override;
    void Event_Close() override;
    bool Event_KeyDown(QKeyEvent* event);

    // List events
    void CategoryListBox_Change();
    void CategoryListBox_DoubleClick();
    bool CategoryListBox_KeyDown(QKeyEvent* event);
    bool CategoryListBox_MouseDown(const QPoint& at, bool contextual);
    void PasswordListBox_Change();
    void PasswordListBox_DoubleClick();
    bool PasswordListBox_KeyDown(QKeyEvent* event);
    bool PasswordListBox_MouseDown(const QPoint& at, bool contextual);
    QColor PasswordListBox_RowBackground(int row) const;

    // The entry context menu for the current entry; the caller owns it.
    // Its items carry their role in data(): see EntryMenuRole.
    QMenu* BuildEntryContextMenu();
    // Runs the item chosen in the entry context menu (nullptr: nothing
    // chosen), which was shown at the screen point `at`.
    void EntryContextMenuAction(QAction* chosen, const QPoint& at);

    // Roles of the entry context menu's items; a field item's role is its
    // field position (0 and up).
    enum EntryMenuRole { MenuCommandsItem = -1, CaptionItem = -2, NotesItem = -3, LaunchFileItem = -4 };

    // Where DoHelp looks for the guide, in order.
    static QStringList HelpFileCandidates();
    // Tests point the guide elsewhere; "" restores the installed locations.
    static void SetHelpFileOverride(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    MainWindow();
    void BuildControls();
    void ConnectEvents();
    void SelectRow(ListBox* list, int selectIndex);
    [[nodiscard]] bool FillCategoryList(int selectIndex);  // false when it failed and told the user
    bool FillPasswordList(int selectIndex);                // false when it failed and told the user
    void ShowCategoryEntries(int selectIndex);
    void ShowNoEntries();
    void ReturnToShownCategory();
    int CategoryRow(std::optional<qint64> id) const;  // -1 when no row holds that category ID
    bool ListKeyDown(ListBox* list, QKeyEvent* event);
    void PopUpAt(QMenu* menu, const QPoint& at);
    void SelectRowUnderMouse(ListBox* list, const QPoint& at);
    void RestoreCategoryWidth();
    QAction* Item(const char* name) const;
    QMenu* Menu(const char* name) const;

    // Reads the current entry; null (after beeping or reporting) when it cannot be copied from.
    std::optional<Entry> CurrentEntryForCopy();
    void CopyValueToClipboard(const std::function<QString(const Entry&)>& pick);
    void CopyFieldAtToClipboard(int fieldIndex);

    // Deleting, secure codes, opening and export
    [[nodiscard]] bool RemoveEntry(qint64 entryID, bool permanently);  // and commit
    void DeleteOnePassword(bool permanently);
    [[nodiscard]] bool DeleteSelectedPasswords(bool permanently);  // false when one failed
    [[nodiscard]] bool WriteSecureCodes(const QString& code);      // false when one failed
    void OpenEntry(qint64 entryID);
    void BringToFront();
    [[nodiscard]] PrivateSaveFile::Outcome WriteExport(const QString& path);

    QHash<QString, std::function<bool()>> menuHandlers_;
    bool shownOnce_ = false;               // shown (and so filled) at least once in this run
    bool listsEmptied_ = false;            // EmptyLists emptied them; UpdateLists fills them
    std::optional<qint64> shownCategory_;  // ID of the category whose entries the entry list holds
};
