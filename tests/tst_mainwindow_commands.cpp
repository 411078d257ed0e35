// Menu and toolbar: which items are enabled, how menu items, shortcuts and
// toolbar buttons reach their commands, the commands' precondition messages,
// and the commands built here (help, About, website, quit, master password).

#include "core/App.h"
#include "data/SupPrefs.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "support/CommandEffects.h"
#include "support/FileText.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"
#include "support/StandInOpener.h"

#include "controls/LinkLabel.h"
#include "core/AboutWindow.h"
#include "core/MenuBar1.h"
#include "core/Toolbar1.h"
#include "platform/FileChooser.h"
#include "security/ChangeMasterWindow.h"
#include "security/RemoveMasterWindow.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Looks up a menu action by object name. Callers check for null where an item may not exist, as
// handlersWithoutItems does.
QAction* MenuItem(const char* name) { return MenuBar1::Instance()->FindItem(QString::fromLatin1(name)); }

// "Name" for enabled, "-Name" for disabled.
QStringList EnabledStates(const QStringList& names, const std::function<bool(const QString&)>& enabled) {
    // One string for each name, in the given order. A failed QCOMPARE between two such lists shows
    // exactly which names differ in state.
    QStringList states;
    for (const QString& name : names)
        states << (enabled(name) ? name : QLatin1Char('-') + name);
    return states;
}

// names is taken by value. Every occurrence of each name in left is removed from the copy.
QStringList Without(QStringList names, const QStringList& left) {
    for (const QString& name : left)
        names.removeAll(name);
    return names;
}

// Every toolbar button, and the menu items that follow the selection and the key.
const QStringList kToolbarButtons{"btnCategory", "btnDelCat", "btnPassword", "btnEdit",
                                  "btnDelete",   "btnLaunch", "btnAuto",     "btnPrefs"};
// enabling compares states over this list element by element, so only these items are checked.
const QStringList kSelectionItems{"CategoryNew",
                                  "CategoryEdit",
                                  "CategoryDelete",
                                  "miSetMaster",
                                  "miRemoveMaster",
                                  "PasswordSetsecurecodeforselecteditems",
                                  "PasswordRemovesecurecode",
                                  "PasswordNew",
                                  "PasswordEdit",
                                  "PasswordDelete",
                                  "PasswordDuplicate",
                                  "PasswordLaunch",
                                  "PasswordAutocomplete",
                                  "PasswordFind",
                                  "PasswordMove",
                                  "PasswordOpenURL"};

// What each menu item visibly does in the populated window with "Current"
// selected (see CommandEffects); shortcuts and toolbar buttons do the same
// as their items.
const QMap<QString, QStringList>& CommandEffectsOfItems() {
    // Built once and returned by reference. The cbegin and cend calls in
    // menuItemsReachTheirCommands_data therefore refer to the same map.
    static const QMap<QString, QStringList> effects{
        {"CategoryNew", {"CategoryWindow \"\""}},
        {"CategoryEdit", {"CategoryWindow \"Banking\""}},
        {"CategoryDelete",
         {"question: Are you sure you want to delete the category \"Banking\"\nand any passwords therein?"}},
        {"miPrefs", {"PrefsWindow"}},
        {"PasswordNew", {"PasswordWindow \"\""}},
        {"PasswordEdit", {"PasswordWindow \"Current\""}},
        {"PasswordDelete", {"question: Are you sure you want to delete the password \"Current\"?"}},
        {"PasswordDuplicate", {"entries: Current, Current, Savings"}},
        {"PasswordLaunch", {"LaunchWindow", "url: https://bank.example"}},
        {"PasswordMove", {"MoveToWindow"}},
        {"PasswordFind", {"FindWindow"}},
        {"PasswordAutocomplete", {"LaunchWindow"}},
        {"PasswordOpenURL", {"url: https://bank.example"}},
        {"PasswordSetsecurecodeforselecteditems", {"SecureCodeWindow \"Set secure code for this item.\""}},
        {"miUsersGuide", {"message: User manual was not found, it is missing."}},
        {"miWebsite", {"url: https://www.brindlecove.example"}},
    };
    return effects;
}

}  // namespace

// init gives each test a fresh MainWindowHarness and its started main window. cleanup drops the
// harness.
class TestMainWindowCommands : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void enabling_data();
    void enabling();
    void removeMasterFollowsTheKey();
    void menusAreEnabledWhenTheyOpen();
    void menuItemsReachTheirCommands_data();
    void menuItemsReachTheirCommands();
    void shortcutsReachTheirCommands_data();
    void shortcutsReachTheirCommands();
    void disabledShortcutsDoNothing();
    void toolbarButtonsReachTheirCommands_data();
    void toolbarButtonsReachTheirCommands();
    void toolbarNamesIgnoreCase();
    void handlersWithoutItems();
    void preconditionMessages_data();
    void preconditionMessages();
    void helpOpensTheGuide();
    void helpReportsAMissingGuide();
    void helpLooksBesideTheProgramFirst();
    void helpSaysWhenTheDesktopCannotOpen_data();
    void helpSaysWhenTheDesktopCannotOpen();
    void aboutAndWebsite();
    void changeMasterShowsItsDialog();
    void settingTheMasterEnablesItsRemoval();
    void removeMasterShowsItsDialog();

private:
    // Two categories (Banking with two entries, "Current" with a web address,
    // and "Savings"; Work empty); Banking selected.
    void Populate(const QString& currentCode = QString());

    // h owns the harness and its home. w is the window h->Start returned, and is used only between
    // init and cleanup.
    std::unique_ptr<MainWindowHarness> h;
    MainWindow* w = nullptr;
};

void TestMainWindowCommands::init() {
    h = std::make_unique<MainWindowHarness>();
    w = h->Start();
}

void TestMainWindowCommands::cleanup() { h.reset(); }

void TestMainWindowCommands::Populate(const QString& currentCode) {
    // Banking is added first and Work second. Only Banking gets entries.
    const qint64 banking = h->AddCategory(QStringLiteral("Banking"));
    h->AddCategory(QStringLiteral("Work"));
    MainWindowHarness::Entry current;
    current.description = QStringLiteral("Current");
    // names and values are parallel lists: the field named URL holds the address that launch and
    // open URL use.
    current.names = QStringList{QStringLiteral("URL")};
    current.values = QStringList{QStringLiteral("https://bank.example")};
    // Empty by default. The remove-code row of menuItemsReachTheirCommands gives Current the code
    // "77".
    current.secureCode = currentCode;
    h->AddEntry(banking, current);
    h->AddEntry(banking, QStringLiteral("Savings"));
    // Selects category 0, Banking, so Current and Savings are listed with no entry selected.
    w->UpdateCategoryList(0);
}

void TestMainWindowCommands::enabling_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("toolbar");  // the buttons enabled
    QTest::addColumn<QStringList>("menu");     // the items enabled
    // With no category selected, only the category and prefs buttons and the new-category,
    // set-master and new-password items are on.
    QTest::newRow("nothing selected") << "none" << QStringList{"btnCategory", "btnPrefs"}
                                      << QStringList{"CategoryNew", "miSetMaster", "PasswordNew"};
    QTest::newRow("category, no entry selected")
        << "category" << QStringList{"btnCategory", "btnDelCat", "btnPassword", "btnPrefs"}
        << QStringList{"CategoryNew", "CategoryEdit", "CategoryDelete", "miSetMaster", "PasswordNew", "PasswordFind"};
    // Two selected entries enable every button and every listed item except Remove master, which
    // follows the key instead. There is no key here.
    QTest::newRow("two entries selected") << "two" << kToolbarButtons << Without(kSelectionItems, {"miRemoveMaster"});
}

void TestMainWindowCommands::enabling() {
    QFETCH(QString, state);
    QFETCH(QStringList, toolbar);
    QFETCH(QStringList, menu);
    Populate();
    // -1 clears the category selection left by Populate.
    if (state == "none")
        w->UpdateCategoryList(-1);
    // The selection changes as a user's would, through the lists' own signals.
    if (state == "two") {
        // Two SetSelected calls select both of Banking's entries.
        w->PasswordListBox->SetSelected(0, true);
        w->PasswordListBox->SetSelected(1, true);
    }
    // Turns a list of enabled names into a predicate, so the expected side also goes through
    // EnabledStates.
    const auto in = [](const QStringList& enabled) {
        return [enabled](const QString& name) { return enabled.contains(name); };
    };
    QCOMPARE(
        EnabledStates(kToolbarButtons,
                      [this](const QString& name) { return w->Toolbar11->findChild<QAction*>(name)->isEnabled(); }),
        EnabledStates(kToolbarButtons, in(toolbar)));
    QCOMPARE(EnabledStates(kSelectionItems,
                           [](const QString& name) { return MenuBar1::Instance()->FindItem(name)->isEnabled(); }),
             EnabledStates(kSelectionItems, in(menu)));
}

void TestMainWindowCommands::removeMasterFollowsTheKey() {
    // No key yet, so Remove master starts disabled.
    w->HandleMenuStatus();
    QVERIFY(!MenuItem("miRemoveMaster")->isEnabled());
    // Giving the database a key, then refreshing menu state, enables Remove master.
    QVERIFY(h->app->DB->Encrypt(QStringLiteral("not a real password")));
    w->HandleMenuStatus();
    QVERIFY(MenuItem("miRemoveMaster")->isEnabled());
}

void TestMainWindowCommands::menusAreEnabledWhenTheyOpen() {
    Populate();
    // These items are switched off by hand. Opening their menus must recompute their state.
    MenuItem("CategoryNew")->setEnabled(false);
    MenuItem("CategoryEdit")->setEnabled(false);
    MenuItem("PasswordFind")->setEnabled(false);
    ModalDriver driver;
    // QueueDismiss closes the next menu that opens, so exec returns.
    driver.QueueDismiss();
    w->FileMenu()->exec(w->mapToGlobal(QPoint(10, 10)));
    QVERIFY(MenuItem("CategoryNew")->isEnabled());
    QVERIFY(MenuItem("CategoryEdit")->isEnabled());
    driver.QueueDismiss();
    w->PasswordMenu()->exec(w->mapToGlobal(QPoint(10, 10)));
    QVERIFY(MenuItem("PasswordFind")->isEnabled());
    // Both dismissals were used, so both menus actually opened.
    QVERIFY(!driver.MenusLeft());
}

void TestMainWindowCommands::menuItemsReachTheirCommands_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("code");  // of the selected entry
    QTest::addColumn<QStringList>("effects");
    // One row for each mapped item, all with an empty code. The remove-code row is added
    // separately because it needs Current to have the code "77".
    for (auto it = CommandEffectsOfItems().cbegin(); it != CommandEffectsOfItems().cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key() << QString() << it.value();
    // Removing a code first asks for it.
    QTest::newRow("PasswordRemovesecurecode") << "PasswordRemovesecurecode"
                                              << "77" << QStringList{"SecureCodeWindow \"\"Current\"\""};
}

void TestMainWindowCommands::menuItemsReachTheirCommands() {
    QFETCH(QString, item);
    QFETCH(QString, code);
    QFETCH(QStringList, effects);
    Populate(code);
    // Selects entry 0, Current, which the mapped effects name.
    w->UpdatePasswordList(0);
    Desktop::Recorder recorder;
    // Launches and URLs go to the recorder rather than to the desktop.
    Desktop::SetRecorder(&recorder);
    // A path that is never written, so the guide item shows the missing-manual message.
    MainWindow::SetHelpFileOverride(h->home.Path(QStringLiteral("help.pdf")));
    ModalDriver driver;
    CommandEffects seen(driver, w, &recorder);
    QAction* action = MenuBar1::Instance()->FindItem(item);
    // The item must exist and be enabled with Current selected.
    QVERIFY(action && action->isEnabled());
    // trigger goes through the same connection a menu click would use.
    action->trigger();
    QCOMPARE(seen.Seen(), effects);
    QVERIFY(driver.unexpected.isEmpty());
    QVERIFY(w->RunMenuHandler(item));  // every bound handler reports the command as handled
}

void TestMainWindowCommands::shortcutsReachTheirCommands_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("item");
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << "CategoryNew";
    QTest::newRow("Ctrl+R") << int(Qt::Key_R) << "CategoryEdit";
    QTest::newRow("Ctrl+D") << int(Qt::Key_D) << "CategoryDelete";
    QTest::newRow("Ctrl+N") << int(Qt::Key_N) << "PasswordNew";
    QTest::newRow("Ctrl+E") << int(Qt::Key_E) << "PasswordEdit";
    QTest::newRow("Ctrl+M") << int(Qt::Key_M) << "PasswordMove";
    QTest::newRow("Ctrl+F") << int(Qt::Key_F) << "PasswordFind";
    QTest::newRow("Ctrl+U") << int(Qt::Key_U) << "PasswordOpenURL";
    QTest::newRow("Ctrl+L") << int(Qt::Key_L) << "PasswordLaunch";
    QTest::newRow("Ctrl+K") << int(Qt::Key_K) << "PasswordAutocomplete";
}

// A shortcut does what its menu item does.
void TestMainWindowCommands::shortcutsReachTheirCommands() {
    QFETCH(int, key);
    QFETCH(QString, item);
    Populate();
    // The window must be active for Ctrl shortcuts to reach it.
    QVERIFY(h->Activate());
    // A user's click on an entry enables the entry items, shortcuts included.
    const QRect row = w->PasswordListBox->RowRect(0);
    // A real click on the first row's centre selects Current, as a user would.
    QTest::mouseClick(w->PasswordListBox->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QCOMPARE(w->PasswordListBox->ListIndex(), 0);
    ModalDriver driver;
    Desktop::Recorder recorder;
    Desktop::SetRecorder(&recorder);
    CommandEffects seen(driver, w, &recorder);
    // Ctrl plus the key, sent to the entry list. The effects must match those of the mapped menu
    // item.
    QTest::keyClick(w->PasswordListBox, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(seen.Seen(), CommandEffectsOfItems().value(item));
    // No shortcut in this set hides the main window.
    QVERIFY(w->isVisible());
}

void TestMainWindowCommands::disabledShortcutsDoNothing() {
    Populate();
    QVERIFY(h->Activate());
    // Banking is selected, but no entry is, so the entry items are off.
    w->CategoryListBox->setFocus();
    ModalDriver driver;
    Desktop::Recorder recorder;
    Desktop::SetRecorder(&recorder);
    CommandEffects seen(driver, w, &recorder);
    // Ctrl+E, Ctrl+L, Ctrl+K and Ctrl+U would edit, launch, auto-complete and open a URL. While
    // disabled, none records any effect.
    for (Qt::Key key : {Qt::Key_E, Qt::Key_L, Qt::Key_K, Qt::Key_U})
        QTest::keyClick(w->CategoryListBox, key, Qt::ControlModifier);
    QCOMPARE(seen.Seen(), QStringList());
}

void TestMainWindowCommands::toolbarButtonsReachTheirCommands_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("item");
    QTest::newRow("btnCategory") << "btnCategory"
                                 << "CategoryNew";
    QTest::newRow("btnDelCat") << "btnDelCat"
                               << "CategoryDelete";
    QTest::newRow("btnPassword") << "btnPassword"
                                 << "PasswordNew";
    QTest::newRow("btnEdit") << "btnEdit"
                             << "PasswordEdit";
    QTest::newRow("btnDelete") << "btnDelete"
                               << "PasswordDelete";
    QTest::newRow("btnLaunch") << "btnLaunch"
                               << "PasswordLaunch";
    QTest::newRow("btnAuto") << "btnAuto"
                             << "PasswordAutocomplete";
    // The preferences button maps to miPrefs, which has an entry in the effects map.
    QTest::newRow("btnPrefs") << "btnPrefs"
                              << "miPrefs";
}

// A toolbar button does what its menu item does.
void TestMainWindowCommands::toolbarButtonsReachTheirCommands() {
    QFETCH(QString, button);
    QFETCH(QString, item);
    Populate();
    w->UpdatePasswordList(0);
    Desktop::Recorder recorder;
    Desktop::SetRecorder(&recorder);
    ModalDriver driver;
    // The window must be exposed before the button can take a real mouse click.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto* action = w->Toolbar11->findChild<QAction*>(button);
    // The button Qt made for the action, so the click goes the way a user's would.
    auto* widget = qobject_cast<QToolButton*>(w->Toolbar11->widgetForAction(action));
    QVERIFY(widget && widget->isEnabled());
    CommandEffects seen(driver, w, &recorder);
    QTest::mouseClick(widget, Qt::LeftButton);
    QCOMPARE(seen.Seen(), CommandEffectsOfItems().value(item));
}

void TestMainWindowCommands::toolbarNamesIgnoreCase() {
    Populate();
    w->UpdatePasswordList(0);
    QAction shouted;
    // An action from outside the toolbar, named like btnEdit in capitals, still edits, because
    // Toolbar11_Action matches names without regard to case.
    shouted.setObjectName(QStringLiteral("BTNEDIT"));
    ModalDriver driver;
    {
        CommandEffects seen(driver, w, nullptr, 1);
        w->Toolbar11_Action(&shouted);
        // Gives the same effects as the PasswordEdit menu item.
        QCOMPARE(seen.Seen(), CommandEffectsOfItems().value(QStringLiteral("PasswordEdit")));
    }
    Desktop::Recorder recorder;
    Desktop::SetRecorder(&recorder);
    CommandEffects seen(driver, w, &recorder);
    // ToolItem1, ToolItem2 and the unknown name btnHelp all pass through Toolbar11_Action without
    // any recorded effect.
    w->Toolbar11_Action(w->Toolbar11->ToolItem1);
    w->Toolbar11_Action(w->Toolbar11->ToolItem2);
    QAction stranger;
    stranger.setObjectName(QStringLiteral("btnHelp"));
    w->Toolbar11_Action(&stranger);
    QCOMPARE(seen.Seen(), QStringList());
}

void TestMainWindowCommands::handlersWithoutItems() {
    // Neither name has a menu item, but FileQuit still has a handler.
    for (const char* name : {"FileQuit", "miImport"})
        QVERIFY(!MenuItem(name));
    QVERIFY(MenuItem("miExport"));
    // RunMenuHandler returns false for a name it has no handler for.
    QVERIFY(!w->RunMenuHandler(QStringLiteral("miImport")));
    int asked = 0;
    // Answers every file chooser with an empty path, as a cancel does, and counts the calls.
    FileChooser::SetAnswerer([&asked](FileChooser::Kind, const QString&, const QString&) {
        ++asked;
        return QString();
    });
    QVERIFY(w->RunMenuHandler(QStringLiteral("miExport")));  // cancelled in its file chooser
    QCOMPARE(asked, 1);
    // Cleared before the function returns, because the lambda holds a reference to the local
    // counter asked.
    FileChooser::SetAnswerer(nullptr);
    QVERIFY(!h->app->IsQuitting());
    // The FileQuit handler quits even without a menu item.
    QVERIFY(w->RunMenuHandler(QStringLiteral("FileQuit")));
    QVERIFY(h->app->IsQuitting());
    // An unknown name is not handled.
    QVERIFY(!w->RunMenuHandler(QStringLiteral("NoSuchItem")));
}

void TestMainWindowCommands::preconditionMessages_data() {
    QTest::addColumn<QString>("state");  // "empty", "categories", "entries", "one category"
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("message");
    QTest::newRow("rename, no categories") << "empty"
                                           << "CategoryEdit"
                                           << "There are no categories to edit.";
    QTest::newRow("rename, none selected") << "categories"
                                           << "CategoryEdit"
                                           << "You need to select a category to edit.";
    QTest::newRow("delete category, none") << "empty"
                                           << "CategoryDelete"
                                           << "There are no categories to delete.";
    QTest::newRow("delete category, none selected") << "categories"
                                                    << "CategoryDelete"
                                                    << "You need to select a category to delete.";
    QTest::newRow("new entry, no category") << "categories"
                                            << "PasswordNew"
                                            << "You need to select a category in which to create a new password.";
    QTest::newRow("edit, no category") << "categories"
                                       << "PasswordEdit"
                                       << "You need to select a category first.";
    QTest::newRow("edit, no entries") << "one category"
                                      << "PasswordEdit"
                                      << "There are no passwords to edit.";
    QTest::newRow("edit, none selected") << "entries"
                                         << "PasswordEdit"
                                         << "You need to select a password to edit.";
    QTest::newRow("delete, no entries") << "one category"
                                        << "PasswordDelete"
                                        << "There are no passwords to delete.";
    QTest::newRow("delete, none selected") << "entries"
                                           << "PasswordDelete"
                                           << "You need to select a password to delete.";
    QTest::newRow("duplicate, no entries") << "one category"
                                           << "PasswordDuplicate"
                                           << "There are no passwords to duplicate.";
    QTest::newRow("duplicate, none selected") << "entries"
                                              << "PasswordDuplicate"
                                              << "You need to select a password to duplicate.";
    QTest::newRow("launch, no entries") << "one category"
                                        << "PasswordLaunch"
                                        << "There are no passwords in this category.";
    QTest::newRow("auto-complete, none selected") << "entries"
                                                  << "PasswordAutocomplete"
                                                  << "You need to highlight a password first.";
    QTest::newRow("move, one category") << "one category"
                                        << "PasswordMove"
                                        << "There are no other categories to move the password to.";
    QTest::newRow("move, none selected") << "entries"
                                         << "PasswordMove"
                                         << "There are no selected passwords to move.";
    QTest::newRow("open URL, none selected") << "entries"
                                             << "PasswordOpenURL"
                                             << "There are no selected passwords, open URL cannot be performed.";
    // An empty message means these commands show nothing when no entry is selected.
    QTest::newRow("set secure code, none selected") << "entries"
                                                    << "PasswordSetsecurecodeforselecteditems"
                                                    << "";
    QTest::newRow("remove secure code, none selected") << "entries"
                                                       << "PasswordRemovesecurecode"
                                                       << "";
}

void TestMainWindowCommands::preconditionMessages() {
    QFETCH(QString, state);
    QFETCH(QString, handler);
    QFETCH(QString, message);
    // "empty" adds nothing. "one category" adds only Banking. "categories" and "entries" add Work
    // too, and "entries" also puts Current into Banking.
    if (state != "empty") {
        const qint64 banking = h->AddCategory(QStringLiteral("Banking"));
        if (state != "one category")
            h->AddCategory(QStringLiteral("Work"));
        if (state == "entries")
            h->AddEntry(banking, QStringLiteral("Current"));
    }
    // "categories" leaves no category selected. The other states select index 0, when there is
    // one.
    w->UpdateCategoryList(state == "categories" ? -1 : 0);
    // -1 clears any entry selection, so no row starts with an entry selected.
    w->UpdatePasswordList(-1);
    ModalDriver driver;
    // The handler reports the command as handled even when it only shows a message.
    QVERIFY(w->RunMenuHandler(handler));
    QCOMPARE(driver.messages, message.isEmpty() ? QStringList() : QStringList{message});
    // These messages come in a NotifyWindow, not the NotifyBoxWindow used in the login tests.
    QCOMPARE(driver.messageKinds, message.isEmpty() ? QStringList() : QStringList{"NotifyWindow"});
}

void TestMainWindowCommands::helpOpensTheGuide() {
    const QString guide = h->home.Path(QStringLiteral("help.pdf"));
    // The guide must exist for help to launch it. The recorder then holds exactly its path.
    QVERIFY(WriteFile(guide, "%PDF-1.4\n"));
    MainWindow::SetHelpFileOverride(guide);
    Desktop::Recorder recorder;
    Desktop::SetRecorder(&recorder);
    ModalDriver driver;
    MenuItem("miUsersGuide")->trigger();
    QCOMPARE(recorder.launches, QStringList{guide});
    QVERIFY(driver.messages.isEmpty());
}

void TestMainWindowCommands::helpReportsAMissingGuide() {
    // A file inside a folder that does not exist.
    MainWindow::SetHelpFileOverride(h->home.Path(QStringLiteral("no-such-folder/help.pdf")));
    Desktop::Recorder recorder;
    Desktop::SetRecorder(&recorder);
    ModalDriver driver;
    w->DoHelp();
    QCOMPARE(driver.messages, QStringList{"User manual was not found, it is missing."});
    QCOMPARE(driver.messageKinds, QStringList{"NotifyWindow"});
    // Nothing is launched when the guide is missing.
    QVERIFY(recorder.launches.isEmpty());
}

void TestMainWindowCommands::helpLooksBesideTheProgramFirst() {
    const QStringList candidates = MainWindow::HelpFileCandidates();
    // At least two candidates. The first is the share folder one level above the program's own
    // folder, then the build data folder, with the install data folder last.
    QVERIFY(candidates.size() >= 2);
    // The path is cleaned, so the ".." is resolved.
    QCOMPARE(candidates.first(),
             QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/brindlecove-passwords/help.pdf"));
    QCOMPARE(candidates.at(1), QStringLiteral(BRINDLECOVE_BUILD_DATA_DIR "/help.pdf"));
    QCOMPARE(candidates.last(), QStringLiteral(BRINDLECOVE_DATA_DIR "/help.pdf"));
}

void TestMainWindowCommands::helpSaysWhenTheDesktopCannotOpen_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("exitCode");  // of the stand-in xdg-open; -1: there is none
    QTest::addColumn<bool>("late");     // it answers after the user stopped waiting
    QTest::addColumn<bool>("says");

    QTest::newRow("guide, no viewer") << "miUsersGuide" << 3 << false << true;
    QTest::newRow("guide, opened") << "miUsersGuide" << 0 << false << false;
    QTest::newRow("guide, no xdg-open") << "miUsersGuide" << -1 << false << true;
    QTest::newRow("guide, the viewer failed") << "miUsersGuide" << 4 << false << true;
    QTest::newRow("guide, no viewer, late") << "miUsersGuide" << 3 << true << true;
    // A failure other than exit 3 that arrives after the user stopped waiting is not reported. A
    // late exit 3 still is.
    QTest::newRow("guide, the viewer failed, late") << "miUsersGuide" << 4 << true << false;
    QTest::newRow("website, no browser") << "miWebsite" << 3 << false << true;
    QTest::newRow("website, opened") << "miWebsite" << 0 << false << false;
    QTest::newRow("website, no browser, late") << "miWebsite" << 3 << true << true;
    // Items starting with "st" are links in the About window, not menu items.
    QTest::newRow("About's website link, no browser") << "stURL" << 3 << false << true;
    QTest::newRow("About's e-mail link, no mail program") << "stEmail" << 3 << false << true;
    QTest::newRow("About's e-mail link, opened") << "stEmail" << 0 << false << false;
}

// xdg-open exits 3 when no program opens the kind of document: the menu
// item then says so, however long the desktop took to find out, and names
// the file or address, so the user can open it another way. A stand-in
// xdg-open first on the PATH writes down what it was given.
void TestMainWindowCommands::helpSaysWhenTheDesktopCannotOpen() {
    QFETCH(QString, item);
    QFETCH(int, exitCode);
    QFETCH(bool, late);
    QFETCH(bool, says);
    // A guide whose path a shell would split and expand.
    QVERIFY(QDir().mkpath(h->home.Path(QStringLiteral("my guides $HOME"))));
    const QString guide = h->home.Path(QStringLiteral("my guides $HOME/help 'one'.pdf"));
    QVERIFY(WriteFile(guide, "%PDF-1.4\n"));
    MainWindow::SetHelpFileOverride(guide);
    StandInOpener standIn(exitCode >= 0 ? "exit " + QByteArray::number(exitCode) : QByteArray(), late);
    ModalDriver driver;

    if (item.startsWith(u"st")) {
        AboutWindow* about = AboutWindow::Instance(w);
        about->show();
        // Clicks the LinkLabel with that object name, then closes About.
        QTest::mouseClick(about->findChild<LinkLabel*>(item), Qt::LeftButton);
        about->close();
    } else {
        MenuItem(item.toLatin1().constData())->trigger();
    }
    // The window goes on at once; the answer comes later.
    if (late) {
        QCoreApplication::processEvents();
        QVERIFY(driver.messages.isEmpty());
        standIn.ReleaseLate();
    }
    QVERIFY(StandInOpener::Done());
    // What xdg-open is given, how the message begins and what it names.
    QString target = guide;
    QString failure = QStringLiteral("Unable to open the user manual.");
    QString named = guide;
    // Website items pass the website address. The e-mail link passes a mailto: URL but names only
    // the bare address.
    if (item == u"miWebsite" || item == u"stURL") {
        target = named = AboutWindow::WebsiteURL();
        failure = QStringLiteral("Unable to open the website.");
    } else if (item == u"stEmail") {
        target = QStringLiteral("mailto:") + AboutWindow::SupportEmail();
        named = AboutWindow::SupportEmail();
        failure = QStringLiteral("Unable to start an e-mail message.");
    }
    if (exitCode >= 0)
        QCOMPARE(standIn.Given(), QStringList{target});
    if (!says) {
        QVERIFY(driver.messages.isEmpty());
        return;
    }
    QCOMPARE(driver.messages.size(), 1);
    const QString message = driver.messages.first();
    QVERIFY2(message.startsWith(failure), qPrintable(message));
    // The message ends with a newline and the file or address, so the user can open it another
    // way.
    QVERIFY2(message.endsWith(u'\n' + named), qPrintable(message));
    QCOMPARE(driver.messageKinds, QStringList{"NotifyWindow"});
}

void TestMainWindowCommands::aboutAndWebsite() {
    Desktop::Recorder recorder;
    Desktop::SetRecorder(&recorder);
    MenuItem("miAbout")->trigger();
    // miAbout must show the About window, which is then closed.
    QVERIFY(QTest::qWaitForWindowExposed(AboutWindow::Instance()));
    AboutWindow::Instance()->close();
    MenuItem("miWebsite")->trigger();
    // miWebsite hands the website address to the recorder once.
    QCOMPARE(recorder.urls, QStringList{AboutWindow::WebsiteURL()});
}

void TestMainWindowCommands::changeMasterShowsItsDialog() {
    Populate();
    ModalDriver driver;
    bool shown = false;
    driver.QueueHandler([&shown](QWidget* modal) {
        // Records whether the modal is the change-master dialog, then cancels it.
        shown = qobject_cast<ChangeMasterWindow*>(modal) != nullptr;
        ModalDriver::Click(modal, QStringLiteral("btnCancel"));
    });
    // The toolbar is refreshed afterwards, whatever the dialog did.
    w->Toolbar11->btnDelCat->setEnabled(false);
    MenuItem("miSetMaster")->trigger();
    QVERIFY(shown);
    // btnDelCat is on again after the cancelled dialog, because the toolbar is refreshed and
    // Banking is selected.
    QVERIFY(w->Toolbar11->btnDelCat->isEnabled());
}

void TestMainWindowCommands::settingTheMasterEnablesItsRemoval() {
    ModalDriver driver;
    driver.QueueHandler([](QWidget* modal) {
        auto* dialog = qobject_cast<ChangeMasterWindow*>(modal);
        // A failed QVERIFY here returns from the handler only, but the failure still counts for
        // the test.
        QVERIFY(dialog);
        // The same text in both fields, then Ok. No message is expected, and the database has a
        // key afterwards.
        dialog->edNew->setText(QStringLiteral("not a real password"));
        dialog->edRepeat->setText(QStringLiteral("not a real password"));
        ModalDriver::Click(dialog, QStringLiteral("btnOk"));
    });
    MenuItem("miSetMaster")->trigger();
    QVERIFY(driver.messages.isEmpty());
    QVERIFY(!h->app->DB->EncryptionKey().isEmpty());
    // Opening the File menu refreshes item states, which now enables Remove master.
    driver.QueueDismiss();
    w->FileMenu()->exec(w->mapToGlobal(QPoint(10, 10)));
    QVERIFY(MenuItem("miRemoveMaster")->isEnabled());
}

void TestMainWindowCommands::removeMasterShowsItsDialog() {
    // The database needs a key before Remove master can be chosen.
    QVERIFY(h->app->DB->Encrypt(QStringLiteral("not a real password")));
    w->HandleMenuStatus();
    ModalDriver driver;
    bool shown = false;
    driver.QueueHandler([&shown](QWidget* modal) {
        shown = qobject_cast<RemoveMasterWindow*>(modal) != nullptr;
        ModalDriver::Click(modal, QStringLiteral("btnCancel"));
    });
    // Triggering the item must bring up the remove-master dialog, which the handler cancels.
    MenuItem("miRemoveMaster")->trigger();
    QVERIFY(shown);
}

QTEST_MAIN(TestMainWindowCommands)
#include "tst_mainwindow_commands.moc"
