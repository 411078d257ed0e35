/*
 * Builds the application's single menu bar once, on first request, and keeps its menus alive until
 * Qt's post routines run at shutdown. The constructor runs the four menu builders in order, and
 * each adds named menus, items and separators through AddMenu, AddItem and AddSeparator. Edit
 * items hold no target: when triggered, they look up the focused widget and run their command on
 * it if it is a text field. Quit goes to a replaceable handler kept in this file, and FindMenu and
 * FindItem look things up by object name.
 */
#include "core/MenuBar1.h"

#include "core/SingleLineValidator.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// The one bar, created by Instance and deleted by Release.
MenuBar1* instance = nullptr;
// Empty until SetQuitHandler runs; Quit then falls back to QCoreApplication::quit().
std::function<void()> quitHandler;

enum EditCommand { Undo, Cut, Copy, Paste, Clear, SelectAll };

// These are the commands that change text: a read-only field ignores them but still allows Copy
// and Select All.
bool Changes(EditCommand command) { return command == Undo || command == Cut || command == Paste || command == Clear; }

void RunOnLineEdit(QLineEdit* field, EditCommand command) {
    if (field->isReadOnly() && Changes(command))
        return;
    switch (command) {
    case Undo:
        field->undo();
        break;
    case Cut:
        field->cut();
        break;  // QLineEdit copies nothing out of a password field
    case Copy:
        field->copy();
        break;
    case Paste:
        // Goes through SingleLineValidator, so a field holding that validator gets line breaks
        // turned into spaces; any other field gets Qt's plain paste.
        SingleLineValidator::Paste(field);
        break;
    case Clear:
        // QLineEdit::del removes the character after the cursor when nothing is selected, so
        // Delete only acts on a selection.
        if (field->hasSelectedText())
            field->del();
        break;
    case SelectAll:
        field->selectAll();
        break;
    }
}

// One template serves both QTextEdit and QPlainTextEdit, which offer the same undo, cut, copy,
// paste, selectAll and textCursor calls without a shared base class declaring them.
template <typename TextArea>
void RunOnTextArea(TextArea* area, EditCommand command) {
    if (area->isReadOnly() && Changes(command))
        return;
    switch (command) {
    case Undo:
        area->undo();
        break;
    case Cut:
        area->cut();
        break;
    case Copy:
        area->copy();
        break;
    case Paste:
        area->paste();
        break;
    case Clear: {
        // The cursor is a copy: removing its selection edits the document, and setTextCursor puts
        // the widget's cursor where the copy now stands; with no selection nothing is removed.
        QTextCursor cursor = area->textCursor();
        cursor.removeSelectedText();
        area->setTextCursor(cursor);
        break;
    }
    case SelectAll:
        area->selectAll();
        break;
    }
}

// The Edit items act on whichever text field has the keyboard focus.
void RunEditCommand(EditCommand command) {
    // With no focus widget, or a focused widget of another kind, the command does nothing.
    QWidget* focus = QApplication::focusWidget();
    if (auto* field = qobject_cast<QLineEdit*>(focus))
        RunOnLineEdit(field, command);
    else if (auto* area = qobject_cast<QTextEdit*>(focus))
        RunOnTextArea(area, command);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        RunOnTextArea(plain, command);
}

}  // namespace

MenuBar1* MenuBar1::Instance() {
    if (!instance) {
        instance = new MenuBar1;
        // Qt runs post routines while the application object is being destroyed, so the bar and
        // its menus go before Qt shuts down.
        qAddPostRoutine(&MenuBar1::Release);
    }
    return instance;
}

void MenuBar1::Release() {
    delete instance;
    instance = nullptr;
}

MenuBar1::MenuBar1() {
    setObjectName(QStringLiteral("MenuBar1"));
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
}

// The menus have no parent, and a QMenuBar does not take ownership of menus added to it, so the
// bar deletes them; each item goes with its menu, which is its parent.
MenuBar1::~MenuBar1() { qDeleteAll(menus); }

void MenuBar1::SetQuitHandler(std::function<void()> handler) { quitHandler = std::move(handler); }

void MenuBar1::Quit() {
    if (quitHandler)
        quitHandler();
    else
        QCoreApplication::quit();
}

QMenu* MenuBar1::AddMenu(const QString& name, const QString& text) {
    auto* menu = new QMenu(text);
    menu->setObjectName(name);
    // Naming the title action after the menu lets FindItem return it when asked for the menu's
    // name.
    menu->menuAction()->setObjectName(name);
    // Spoken when the menu opens as a context menu, away from the bar.
    menu->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    menus << menu;
    return menu;
}

QAction* MenuBar1::AddItem(QMenu* menu, const QString& name, const QString& text, const QString& shortcut) {
    auto* item = new QAction(text, menu);
    item->setObjectName(name);
    // NoRole stops Qt from moving an item into the macOS application menu because of its text;
    // Quit, Preferences and About set their roles afterwards.
    item->setMenuRole(QAction::NoRole);
    // An empty shortcut string leaves the item without one, as for Delete in the Edit menu.
    if (!shortcut.isEmpty())
        item->setShortcut(QKeySequence(shortcut));
    menu->addAction(item);
    return item;
}

QAction* MenuBar1::AddSeparator(QMenu* menu, const QString& name) {
    QAction* separator = menu->addSeparator();
    separator->setObjectName(name);
    return separator;
}

void MenuBar1::AddEditItem(QMenu* menu, const QString& name, const QString& text, const QString& shortcut,
                           int command) {
    QAction* item = AddItem(menu, name, text, shortcut);
    // The command travels as an int because EditCommand exists only in this file; each lambda
    // keeps its own copy, so each item runs its own command.
    connect(item, &QAction::triggered, this, [command] { RunEditCommand(static_cast<EditCommand>(command)); });
}

// Every title and item carries a mnemonic (the letter after "&"), no two
// alike within one menu or among the titles, so Alt and letters reach every
// command without a mouse.
void MenuBar1::Untitled0() {
    QMenu* menu = AddMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    AddItem(menu, QStringLiteral("CategoryNew"), QStringLiteral("&Create category"), QStringLiteral("Ctrl+O"));
    AddItem(menu, QStringLiteral("CategoryEdit"), QStringLiteral("&Rename category"), QStringLiteral("Ctrl+R"));
    AddItem(menu, QStringLiteral("CategoryDelete"), QStringLiteral("&Delete category"), QStringLiteral("Ctrl+D"));
    AddSeparator(menu, QStringLiteral("UntitledSeparator1"));
    AddItem(menu, QStringLiteral("miSetMaster"), QStringLiteral("Change &master password"));
    AddItem(menu, QStringLiteral("miRemoveMaster"), QStringLiteral("Remo&ve master password"));
    // Reached through its name like every other item; it writes all entries to a text file.
    AddSeparator(menu, QStringLiteral("ExportSeparator"));
    AddItem(menu, QStringLiteral("miExport"), QStringLiteral("&Export..."));
    // Linux has no application menu to carry Quit.
    AddSeparator(menu, QStringLiteral("QuitSeparator"));
    QAction* quit = AddItem(menu, QStringLiteral("miQuit"), QStringLiteral("&Quit"), QStringLiteral("Ctrl+Q"));
    // QuitRole lets macOS place this item in its application menu; triggering it still goes
    // through Quit.
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &MenuBar1::Quit);
}

void MenuBar1::Untitled1() {
    QMenu* menu = AddMenu(QStringLiteral("PasswordMenu"), QStringLiteral("&Password"));
    AddItem(menu, QStringLiteral("PasswordNew"), QStringLiteral("&Create"), QStringLiteral("Ctrl+N"));
    AddItem(menu, QStringLiteral("PasswordEdit"), QStringLiteral("&Edit"), QStringLiteral("Ctrl+E"));
    AddItem(menu, QStringLiteral("PasswordDelete"), QStringLiteral("&Delete"));
    AddItem(menu, QStringLiteral("PasswordDuplicate"), QStringLiteral("Du&plicate"));
    AddItem(menu, QStringLiteral("PasswordMove"), QStringLiteral("&Move to another category"),
            QStringLiteral("Ctrl+M"));
    AddItem(menu, QStringLiteral("PasswordFind"), QStringLiteral("&Find..."), QStringLiteral("Ctrl+F"));
    AddItem(menu, QStringLiteral("PasswordOpenURL"), QStringLiteral("&Open URL/file"), QStringLiteral("Ctrl+U"));
    AddItem(menu, QStringLiteral("PasswordLaunch"), QStringLiteral("&Launch"), QStringLiteral("Ctrl+L"));
    AddItem(menu, QStringLiteral("PasswordAutocomplete"), QStringLiteral("&Auto-complete"), QStringLiteral("Ctrl+K"));
    AddSeparator(menu, QStringLiteral("UntitledSeparator3"));
    AddItem(menu, QStringLiteral("PasswordSetsecurecodeforselecteditems"), QStringLiteral("&Set secure code"));
    AddItem(menu, QStringLiteral("PasswordRemovesecurecode"), QStringLiteral("&Remove secure code"));
}

void MenuBar1::Untitled2() {
    QMenu* menu = AddMenu(QStringLiteral("EditMenu"), QStringLiteral("&Edit"));
    AddEditItem(menu, QStringLiteral("EditUndo"), QStringLiteral("&Undo"), QStringLiteral("Ctrl+Z"), Undo);
    AddSeparator(menu, QStringLiteral("UntitledMenu1"));
    AddEditItem(menu, QStringLiteral("EditCut"), QStringLiteral("Cu&t"), QStringLiteral("Ctrl+X"), Cut);
    AddEditItem(menu, QStringLiteral("EditCopy"), QStringLiteral("&Copy"), QStringLiteral("Ctrl+C"), Copy);
    AddEditItem(menu, QStringLiteral("EditPaste"), QStringLiteral("&Paste"), QStringLiteral("Ctrl+V"), Paste);
    AddEditItem(menu, QStringLiteral("EditClear"), QStringLiteral("&Delete"), QString(), Clear);
    AddSeparator(menu, QStringLiteral("UntitledMenu0"));
    AddEditItem(menu, QStringLiteral("EditSelectAll"), QStringLiteral("Select &All"), QStringLiteral("Ctrl+A"),
                SelectAll);
}

void MenuBar1::Untitled3() {
    QMenu* menu = AddMenu(QStringLiteral("miHelp"), QStringLiteral("&Help"));
    AddItem(menu, QStringLiteral("miPrefs"), QStringLiteral("&Preferences"))->setMenuRole(QAction::PreferencesRole);
    AddItem(menu, QStringLiteral("miAbout"), QStringLiteral("&About"))->setMenuRole(QAction::AboutRole);
    AddItem(menu, QStringLiteral("miUsersGuide"), QStringLiteral("&User's Guide"));
    AddItem(menu, QStringLiteral("miWebsite"), QStringLiteral("&Website"));
}

QMenu* MenuBar1::FindMenu(const QString& name) const {
    for (QMenu* menu : menus)
        if (menu->objectName() == name)
            return menu;
    return nullptr;
}

QAction* MenuBar1::FindItem(const QString& name) const {
    // Menu names are tried before item names, so a name shared by a menu and an item answers with
    // the menu's title.
    if (QMenu* menu = FindMenu(name))
        return menu->menuAction();
    // Items builds the full list afresh on each call, and the first item with a matching name is
    // returned.
    for (QAction* item : Items())
        if (item->objectName() == name)
            return item;
    return nullptr;
}

QList<QAction*> MenuBar1::Items() const {
    QList<QAction*> items;
    // Menus come in the order the builders added them, each with its actions in its own order.
    for (QMenu* menu : menus)
        items << menu->actions();
    return items;
}

void MenuBar1::InstallOn(QMainWindow* window) {
    QMenuBar* bar = window->menuBar();
    for (QMenu* menu : menus)
        if (!bar->actions().contains(menu->menuAction()))
            bar->addMenu(menu);
}

// Both build the bar if it does not exist yet, and give null if the name is not found.
QAction* miUsersGuide() { return MenuBar1::Instance()->FindItem(QStringLiteral("miUsersGuide")); }

QMenu* EditMenu() { return MenuBar1::Instance()->FindMenu(QStringLiteral("EditMenu")); }
