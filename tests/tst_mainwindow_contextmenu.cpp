// Context menus of the two lists: the File menu over the categories, and the
// entry menu with its copy items, which copy by the item's place in the menu.

#include "core/App.h"
#include "data/SupPrefs.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "support/CommandEffects.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"

#include "core/MenuBar1.h"
#include "security/SecureCodeWindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>

// Qt Test fixture whose private slots each run as one test, with init before and cleanup after
// every slot, so each test starts from a fresh harness window holding one category "Web" and one
// entry "Mail".
class TestMainWindowContextMenu : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entryMenuItems();
    void entryMenuWithoutNotesOrFile();
    void entryMenuWithoutACurrentEntry();
    void entryMenuOnAnEmptyList();
    void choosingAnItemCopies_data();
    void choosingAnItemCopies();
    void emptyValueBeeps();
    void nothingChosenCopiesNothing();
    void menuCommandsOpensThePasswordMenu();
    void plainClickShowsNoMenu();
    void copyByName_data();
    void copyByName();
    void copyWithoutACurrentEntryBeeps();
    void secureCodeGate_data();
    void secureCodeGate();
    void categoryMenuIsTheFileMenu();
    void contextClickSelectsTheRowFirst();
    void menuOfManyFields();
    void keysOpenTheMenuOnTheSelectedRow_data();
    void keysOpenTheMenuOnTheSelectedRow();
    void shiftF10CopiesAPassword();

private:
    // Right-clicks the entry list's first row.
    void RightClickEntry();

    // Owns the harness; cleanup resets it, which ends the window that w points to, so w is only
    // usable between init and cleanup.
    std::unique_ptr<MainWindowHarness> h;
    MainWindow* w = nullptr;
    // Collects beeps and other desktop effects; Desktop gets a pointer to this member, so it stays
    // valid for the fixture's whole life.
    Desktop::Recorder recorder;
    // Id of the "Web" category from init; tests add further entries to it.
    qint64 category = 0;
};

void TestMainWindowContextMenu::init() {
    h = std::make_unique<MainWindowHarness>();
    w = h->Start();
    Desktop::SetRecorder(&recorder);
    // Assigning a default-constructed recorder clears counts left by an earlier test, while the
    // pointer already given to Desktop still names this same member.
    recorder = Desktop::Recorder();
    // "before" marks an untouched clipboard: tests expecting a beep or a dismissal compare against
    // it.
    Desktop::SetClipboardText(QStringLiteral("before"));
    category = h->AddCategory(QStringLiteral("Web"));
    MainWindowHarness::Entry entry;
    entry.description = QStringLiteral("Mail");
    // Names that collide with the menu's own items still copy their own values.
    entry.names = QStringList{"Username", "Password", "URL", "Notes", "file", "Menu commands...", "Username", "Empty"};
    // Values line up with names by index, so the menu positions used by later tests (fields at 3
    // to 10) follow this order.
    entry.values =
        QStringList{"alice", "s3cret", "https://mail.example", "field notes", "field file", "menu field", "bob", ""};
    // Only the second field is masked, which lets a test check that a masked field still copies
    // its real value.
    entry.masks = QStringList{"False", "True", "False", "False", "False", "False", "False", "False"};
    entry.notes = QStringLiteral("column notes");
    entry.file = QStringLiteral("/opt/mail/launch");
    h->AddEntry(category, entry);
    // Both lists select row 0, making "Mail" the current entry that the right-click menus are
    // built from.
    w->UpdateCategoryList(0);
    w->UpdatePasswordList(0);
    // Mouse clicks in the tests need a shown viewport, so init waits until the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

void TestMainWindowContextMenu::cleanup() { h.reset(); }

void TestMainWindowContextMenu::RightClickEntry() {
    // RowRect gives the row in viewport coordinates, which is why the click goes to the viewport.
    const QRect row = w->PasswordListBox->RowRect(0);
    QTest::mouseClick(w->PasswordListBox->viewport(), Qt::RightButton, Qt::NoModifier, row.center());
}

// The expected layout: command item, separator, a heading, each field name in stored order with
// duplicates kept, then Notes and Launch file; that makes 13 items with Notes at 11 and Launch
// file at 12.
void TestMainWindowContextMenu::entryMenuItems() {
    ModalDriver driver;
    driver.QueueDismiss();
    RightClickEntry();
    // No queued step may remain, which shows the menu really opened and took the dismissal.
    QVERIFY(!driver.MenusLeft());
    QCOMPARE(driver.textsSeen.value(0),
             (QStringList{"Menu commands...", "-", "** Copy to clipboard **", "Username", "Password", "URL", "Notes",
                          "file", "Menu commands...", "Username", "Empty", "Notes", "Launch file"}));
    // Only the heading is disabled; the separator reports enabled too.
    QCOMPARE(driver.enabledSeen.value(0),
             (QList<bool>{true, true, false, true, true, true, true, true, true, true, true, true, true}));
}

// An entry with neither notes nor a file gets no trailing Notes or Launch file items, so its menu
// ends with its single field.
void TestMainWindowContextMenu::entryMenuWithoutNotesOrFile() {
    MainWindowHarness::Entry bare;
    bare.description = QStringLiteral("Bare");
    bare.names = QStringList{"R&D login"};
    bare.values = QStringList{"x"};
    h->AddEntry(category, bare);
    w->UpdatePasswordList(0);  // Bare sorts first
    const std::unique_ptr<QMenu> menu(w->BuildEntryContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // An ampersand in a name is shown, not taken as a mnemonic.
    QCOMPARE(texts, (QStringList{"Menu commands...", "-", "** Copy to clipboard **", "R&&D login"}));
}

// With no current entry only the command item, separator and heading remain, and "Menu
// commands..." stays enabled.
void TestMainWindowContextMenu::entryMenuWithoutACurrentEntry() {
    w->UpdatePasswordList(-1);
    const std::unique_ptr<QMenu> menu(w->BuildEntryContextMenu());
    QCOMPARE(menu->actions().size(), 3);
    QVERIFY(menu->actions().at(0)->isEnabled());
}

// Categories sort as Web, Zed, so index 1 selects the new empty "Zed"; unlike the no-selection
// case, an empty list disables the command item as well as the heading.
void TestMainWindowContextMenu::entryMenuOnAnEmptyList() {
    h->AddCategory(QStringLiteral("Zed"));
    w->UpdateCategoryList(1);
    QCOMPARE(w->PasswordListBox->ListCount(), 0);
    const std::unique_ptr<QMenu> menu(w->BuildEntryContextMenu());
    QCOMPARE(menu->actions().size(), 3);
    QVERIFY(!menu->actions().at(0)->isEnabled());
    QVERIFY(!menu->actions().at(2)->isEnabled());
}

// Positions follow the layout checked in entryMenuItems; position 9 is the second "Username" field
// and copies "bob", so a pick copies by place in the menu rather than by looking the name up.
void TestMainWindowContextMenu::choosingAnItemCopies_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("copied");
    QTest::newRow("first field") << 3 << "alice";
    QTest::newRow("masked field copies the real value") << 4 << "s3cret";
    QTest::newRow("field named Notes") << 6 << "field notes";
    QTest::newRow("field named file") << 7 << "field file";
    QTest::newRow("field named Menu commands...") << 8 << "menu field";
    QTest::newRow("second field of a shared name") << 9 << "bob";
    QTest::newRow("Notes item") << 11 << "column notes";
    QTest::newRow("Launch file item") << 12 << "/opt/mail/launch";
}

// Picking the field named "Menu commands..." must still copy, and only one menu may have opened.
void TestMainWindowContextMenu::choosingAnItemCopies() {
    QFETCH(int, position);
    QFETCH(QString, copied);
    ModalDriver driver;
    driver.QueuePickAt(position);
    RightClickEntry();
    QVERIFY(!driver.MenusLeft());
    QCOMPARE(Desktop::ClipboardText(), copied);
    QCOMPARE(recorder.beeps, 0);
    QCOMPARE(driver.menusSeen.size(), 1);  // no second menu
}

// Position 10 is the field whose value is "", so the copy is refused with one beep.
void TestMainWindowContextMenu::emptyValueBeeps() {
    ModalDriver driver;
    driver.QueuePickAt(10);  // "Empty"
    RightClickEntry();
    QCOMPARE(recorder.beeps, 1);
    QCOMPARE(Desktop::ClipboardText(), QStringLiteral("before"));
}

// A dismissed menu must leave no command effect and the clipboard as seeded.
void TestMainWindowContextMenu::nothingChosenCopiesNothing() {
    ModalDriver driver;
    CommandEffects seen(driver, w, &recorder);
    driver.QueueDismiss();
    RightClickEntry();
    QVERIFY(!driver.MenusLeft());
    QCOMPARE(Desktop::ClipboardText(), QStringLiteral("before"));
    QCOMPARE(seen.Seen(), QStringList());
}

// Position 0 opens a second menu, which must be the password menu; the named pick there runs the
// launch, seen as a launch window and the entry's URL.
void TestMainWindowContextMenu::menuCommandsOpensThePasswordMenu() {
    ModalDriver driver;
    CommandEffects seen(driver, w, &recorder);
    driver.QueuePickAt(0);
    driver.QueuePickNamed(QStringLiteral("PasswordLaunch"));
    RightClickEntry();
    QVERIFY(!driver.MenusLeft());
    QCOMPARE(driver.menusSeen.value(1), QPointer<QMenu>(w->PasswordMenu()));
    QCOMPARE(seen.Seen(), QStringList({"LaunchWindow", "url: https://mail.example"}));
    QCOMPARE(Desktop::ClipboardText(), QStringLiteral("before"));
}

// The 30 ms wait gives a menu that would open time to do so; none may appear after a left click.
void TestMainWindowContextMenu::plainClickShowsNoMenu() {
    ModalDriver driver;
    driver.QueueDismiss();
    const QRect row = w->PasswordListBox->RowRect(0);
    QTest::mouseClick(w->PasswordListBox->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::qWait(30);
    QVERIFY(driver.menusSeen.isEmpty());
}

// "Notes", "file" and "Launch file" match case-insensitively and go to the entry's own columns,
// not to fields of those names; a shared name copies the last matching field, unlike a pick by
// position.
void TestMainWindowContextMenu::copyByName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("copied");  // "" = a beep
    QTest::newRow("Notes is the column") << "Notes"
                                         << "column notes";
    QTest::newRow("notes in any case") << "NOTES"
                                       << "column notes";
    QTest::newRow("File is the column") << "file"
                                        << "/opt/mail/launch";
    QTest::newRow("Launch file is the column") << "launch FILE"
                                               << "/opt/mail/launch";
    QTest::newRow("a shared name gives the last field") << "username"
                                                        << "bob";
    QTest::newRow("masked field") << "Password"
                                  << "s3cret";
    QTest::newRow("missing field beeps") << "Pin"
                                         << "";
    QTest::newRow("empty field beeps") << "Empty"
                                       << "";
}

void TestMainWindowContextMenu::copyByName() {
    QFETCH(QString, name);
    QFETCH(QString, copied);
    w->CopyFieldToClipboard(name);
    // An empty expected value means the clipboard keeps "before" and exactly one beep is heard.
    QCOMPARE(Desktop::ClipboardText(), copied.isEmpty() ? QStringLiteral("before") : copied);
    QCOMPARE(recorder.beeps, copied.isEmpty() ? 1 : 0);
    // Clipboard managers are told not to keep a copied value.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(mime->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
}

// Clearing the selection leaves no entry to copy from, so even an existing field name beeps.
void TestMainWindowContextMenu::copyWithoutACurrentEntryBeeps() {
    w->UpdatePasswordList(-1);
    w->CopyFieldToClipboard(QStringLiteral("Username"));
    QCOMPARE(recorder.beeps, 1);
    QCOMPARE(Desktop::ClipboardText(), QStringLiteral("before"));
}

// An empty typed code means the prompt is cancelled; a cancelled prompt copies nothing and beeps.
void TestMainWindowContextMenu::secureCodeGate_data() {
    QTest::addColumn<QString>("typed");  // "" = Cancel
    QTest::addColumn<QString>("copied");
    QTest::newRow("right code") << "4711"
                                << "alice";
    QTest::newRow("cancelled") << ""
                               << "";
}

void TestMainWindowContextMenu::secureCodeGate() {
    QFETCH(QString, typed);
    QFETCH(QString, copied);
    // An entry with a secure code must ask for it before a copy is made.
    MainWindowHarness::Entry locked;
    locked.description = QStringLiteral("Bank");
    locked.names = QStringList{"Username"};
    locked.values = QStringList{"alice"};
    locked.secureCode = QStringLiteral("4711");
    h->AddEntry(category, locked);
    w->UpdatePasswordList(0);  // Bank sorts first
    ModalDriver driver;
    int prompts = 0;
    // The handler ignores any modal that is not the code prompt and counts prompts by reference;
    // driver is declared after prompts, so it is destroyed first, before the counter it refers to.
    driver.QueueHandler([&prompts, typed](QWidget* modal) {
        auto* prompt = qobject_cast<SecureCodeWindow*>(modal);
        if (!prompt)
            return;
        ++prompts;
        if (typed.isEmpty()) {
            ModalDriver::Click(prompt, QStringLiteral("btnCancel"));
        } else {
            prompt->edSecureCode->setText(typed);
            ModalDriver::Click(prompt, QStringLiteral("btnOK"));
        }
    });
    // The names are listed without asking for the code.
    driver.QueuePickAt(3);
    RightClickEntry();
    QVERIFY(!driver.MenusLeft());
    // The field names were listed, so the menu was built without a prompt; the single prompt came
    // from the pick.
    QCOMPARE(driver.textsSeen.value(0).value(3), QStringLiteral("Username"));
    QCOMPARE(prompts, 1);
    QCOMPARE(Desktop::ClipboardText(), copied.isEmpty() ? QStringLiteral("before") : copied);
    QCOMPARE(recorder.beeps, copied.isEmpty() ? 1 : 0);
    // No other modal may have appeared besides the prompt.
    QVERIFY(driver.unexpected.isEmpty());
}

void TestMainWindowContextMenu::categoryMenuIsTheFileMenu() {
    ModalDriver driver;
    // No category is selected, so the File menu should open with category-specific commands
    // disabled.
    w->UpdateCategoryList(-1);
    driver.QueuePickNamed(QStringLiteral("CategoryNew"));
    CommandEffects seen(driver, w, &recorder);
    // Below the last row: no row to select.
    const QRect row = w->CategoryListBox->RowRect(0);
    // With "Web" as the only row, four row heights below its centre lands in empty space.
    QTest::mouseClick(w->CategoryListBox->viewport(), Qt::RightButton, Qt::NoModifier,
                      row.center() + QPoint(0, 4 * row.height()));
    QVERIFY(!driver.MenusLeft());
    QCOMPARE(driver.menusSeen.value(0), QPointer<QMenu>(w->FileMenu()));
    QCOMPARE(w->CategoryListBox->ListIndex(), -1);
    // Enabled as the selection was when the menu opened: no category selected.
    const QStringList texts = driver.textsSeen.value(0);
    const QList<bool> enabled = driver.enabledSeen.value(0);
    QCOMPARE(enabled.value(texts.indexOf(QStringLiteral("&Rename category"))), false);
    QCOMPARE(enabled.value(texts.indexOf(QStringLiteral("&Create category"))), true);
    // Creating a category from the menu opens the category window with an empty name.
    QCOMPARE(seen.Seen(), QStringList{"CategoryWindow \"\""});
}

// The row under a context click is selected before its menu is built, so
// the menu copies from the highlighted entry.
void TestMainWindowContextMenu::contextClickSelectsTheRowFirst() {
    // "Zed" sorts after "Mail", so it becomes row 1.
    MainWindowHarness::Entry other;
    other.description = QStringLiteral("Zed");
    other.names = QStringList{"Pin"};
    other.values = QStringList{"4321"};
    h->AddEntry(category, other);
    w->UpdatePasswordList(0);  // Mail
    ModalDriver driver;
    // -2 is neither a row nor the -1 of no selection, so a step that never ran would show here.
    int currentWhenShown = -2;
    // The step records the current row while the menu shows and returns no action, so nothing is
    // chosen.
    driver.QueueMenuStep([&](QMenu*) {
        currentWhenShown = w->PasswordListBox->ListIndex();
        return static_cast<QAction*>(nullptr);
    });
    const QRect row = w->PasswordListBox->RowRect(1);
    QTest::mouseClick(w->PasswordListBox->viewport(), Qt::RightButton, Qt::NoModifier, row.center());
    QVERIFY(!driver.MenusLeft());
    QCOMPARE(currentWhenShown, 1);
    QCOMPARE(MainWindowHarness::SelectedRows(w->PasswordListBox), QList<int>{1});
    // The menu lists Zed's field, not Mail's, because the click selected row 1 before the menu was
    // built.
    QCOMPARE(driver.textsSeen.value(0), (QStringList{"Menu commands...", "-", "** Copy to clipboard **", "Pin"}));

    // The category list selects the clicked category too, before the File menu shows.
    h->AddCategory(QStringLiteral("Zoo"));
    w->UpdateCategoryList(0);
    driver.QueueDismiss();
    QTest::mouseClick(w->CategoryListBox->viewport(), Qt::RightButton, Qt::NoModifier,
                      w->CategoryListBox->RowRect(1).center());
    QVERIFY(!driver.MenusLeft());
    QCOMPARE(w->CategoryListBox->ListIndex(), 1);
    QCOMPARE(w->PasswordListBox->ListCount(), 0);  // Zoo holds no entries
}

// Split once, and scrolling when taller than the screen: thousands of
// fields give a menu that still opens and fits.
void TestMainWindowContextMenu::menuOfManyFields() {
    // Three thousand fields and no notes or file give exactly 3 + 3000 actions, so the fields are
    // not split into submenus.
    MainWindowHarness::Entry big;
    big.description = QStringLiteral("Big");
    for (int i = 0; i < 3000; ++i) {
        big.names << QStringLiteral("Field %1").arg(i);
        big.values << QString::number(i);
    }
    h->AddEntry(category, big);
    w->UpdatePasswordList(0);  // Big
    const std::unique_ptr<QMenu> menu(w->BuildEntryContextMenu());
    QCOMPARE(menu->actions().size(), 3 + 3000);
    QCOMPARE(menu->actions().last()->text(), QStringLiteral("Field 2999"));
    // Scrolling must be allowed by the style, or a menu this tall could not fit the screen.
    QVERIFY(menu->style()->styleHint(QStyle::SH_Menu_Scrollable, nullptr, menu.get()));
    // Popping up at the origin and waiting for exposure makes the geometry checks use the real
    // shown size.
    menu->popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
    QVERIFY(menu->height() <= menu->screen()->availableGeometry().height());
    QVERIFY(menu->width() < menu->screen()->availableGeometry().width() / 2);  // one column
    menu->close();
}

// The Menu key and Shift+F10 open a list's menu as a right-click on its
// selected row does: over that row, with the selection as it was. While it
// shows, an accessibility client finds it as a pop-up menu with a name and
// its items.
void TestMainWindowContextMenu::keysOpenTheMenuOnTheSelectedRow_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("row");  // selected before the key; -1: none
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("spoken");
    // Both keys are tested on both lists; the Menu key row with -1 checks that a menu opens even
    // with no entry selected.
    const QKeyCombination shiftF10(Qt::ShiftModifier, Qt::Key_F10), menuKey(Qt::Key_Menu);
    QTest::newRow("Shift+F10, entries") << "PasswordListBox" << 1 << shiftF10 << "EntryContextMenu"
                                        << "Copy to clipboard";
    QTest::newRow("Menu key, entries") << "PasswordListBox" << 1 << menuKey << "EntryContextMenu"
                                       << "Copy to clipboard";
    QTest::newRow("Menu key, no entry selected") << "PasswordListBox" << -1 << menuKey << "EntryContextMenu"
                                                 << "Copy to clipboard";
    QTest::newRow("Shift+F10, categories") << "CategoryListBox" << 1 << shiftF10 << "FileMenu"
                                           << "File";
    QTest::newRow("Menu key, categories") << "CategoryListBox" << 1 << menuKey << "FileMenu"
                                          << "File";
}

void TestMainWindowContextMenu::keysOpenTheMenuOnTheSelectedRow() {
    QFETCH(QString, list);
    QFETCH(int, row);
    QFETCH(QKeyCombination, key);
    QFETCH(QString, menu);
    QFETCH(QString, spoken);
    // Zed joins Web after Mail and Ape goes into the new Zoo, so row 1 exists in both lists.
    h->AddEntry(category, QStringLiteral("Zed"));
    h->AddEntry(h->AddCategory(QStringLiteral("Zoo")), QStringLiteral("Ape"));
    // High on the screen, so that no menu has to move up to fit.
    w->move(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
    // The list under test selects the given row and the other list selects row 0.
    w->UpdateLists(list == QLatin1String("CategoryListBox") ? row : 0,
                   list == QLatin1String("PasswordListBox") ? row : 0);
    auto* listBox = w->findChild<ListBox*>(list);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    listBox->setFocus();
    QTRY_VERIFY(listBox->hasFocus());
    // The row's centre in global coordinates is where the menu should appear; the empty point for
    // no row is never compared.
    const QPoint rowMiddle = row < 0 ? QPoint() : listBox->viewport()->mapToGlobal(listBox->RowRect(row).center());

    ModalDriver driver;
    QString shownName;
    QPoint shownAt;
    QAccessible::Role role = QAccessible::NoRole;
    QString accessibleName;
    bool itemsNamed = false;
    bool hasParent = false;
    // While the menu shows, the step reads its accessible role, name and parent, and checks that
    // each non-separator child's name is its action text with '&' removed; it then chooses
    // nothing.
    driver.QueueMenuStep([&](QMenu* popUp) -> QAction* {
        shownName = popUp->objectName();
        shownAt = popUp->pos();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(popUp);
        if (!face)
            return nullptr;
        role = face->role();
        accessibleName = face->text(QAccessible::Name);
        hasParent = face->parent() != nullptr;
        itemsNamed = face->childCount() == popUp->actions().size();
        for (int i = 0; itemsNamed && i < face->childCount(); ++i)
            itemsNamed = popUp->actions().at(i)->isSeparator() ||
                         face->child(i)->text(QAccessible::Name) == popUp->actions().at(i)->text().remove(u'&');
        return nullptr;
    });
    QTest::keyClick(listBox, key.key(), key.keyboardModifiers());
    // The key's menu may open after keyClick returns, so the check retries until the queued step
    // is used.
    QTRY_VERIFY(!driver.MenusLeft());

    QCOMPARE(shownName, menu);
    QCOMPARE(listBox->ListIndex(), row);
    // With no row selected there is no place to compare, so only the other properties are checked.
    if (row >= 0)
        QCOMPARE(shownAt, rowMiddle);
    QCOMPARE(role, QAccessible::PopupMenu);
    QCOMPARE(accessibleName, spoken);
    QVERIFY(itemsNamed);
    QVERIFY(hasParent);
    // One key, one menu (X11 also sends a context-menu event of its own for the Menu key).
    QCOMPARE(driver.menusSeen.size(), 1);
}

// Keyboard alone: Shift+F10 on the entry, the arrow keys to its password,
// Return. The item the keyboard is on is the menu's focus for accessibility
// clients.
void TestMainWindowContextMenu::shiftF10CopiesAPassword() {
    // The window must be active and the list focused, or Shift+F10 would not reach the list.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->PasswordListBox->setFocus();
    QTRY_VERIFY(w->PasswordListBox->hasFocus());
    ModalDriver driver;
    QString focused;
    driver.QueueMenuStep([&focused](QMenu* menu) -> QAction* {
        // Down is pressed until "Password" is the active action, at most 20 times, more than the
        // 13 items, so the loop ends even if it is never reached.
        for (int step = 0; step < 20 && !(menu->activeAction() && menu->activeAction()->text() == "Password"); ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu);
        // The names of all focused children are joined, so a result of exactly "Password" means
        // that item alone had focus.
        for (int i = 0; face && i < face->childCount(); ++i)
            if (face->child(i)->state().focused)
                focused += face->child(i)->text(QAccessible::Name);
        // Return triggers the active action from inside the step, so the step itself returns no
        // action.
        QTest::keyClick(menu, Qt::Key_Return);
        return nullptr;
    });
    QTest::keyClick(w->PasswordListBox, Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(!driver.MenusLeft());

    // The masked field copies its real value through the keyboard path as well.
    QCOMPARE(Desktop::ClipboardText(), QStringLiteral("s3cret"));
    QCOMPARE(focused, QStringLiteral("Password"));
    QVERIFY(driver.unexpected.isEmpty());
}

// QTEST_MAIN supplies main, and the moc include is needed because this Q_OBJECT class is declared
// in a .cpp file.
QTEST_MAIN(TestMainWindowContextMenu)
#include "tst_mainwindow_contextmenu.moc"
