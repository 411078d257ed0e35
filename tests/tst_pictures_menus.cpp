/*
 * Qt Test suite for the picture accessors, the shared menu bar and the toolbar. Picture tests run
 * once per data row, pairing an accessor function pointer with its expected size, and check that a
 * failed file load is retried. Menu tests all go through the one object from MenuBar1::Instance(),
 * so any test that changes it (an item's text, the quit handler) restores it before returning.
 * Tests that trigger edit items or send keys first show a window and wait until it is active and
 * focused, because those actions work on whatever widget has focus.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "core/MenuBar1.h"
#include "core/Pictures.h"
#include "core/Toolbar1.h"

using PictureAccessor = QPixmap (*)();
// Registers the function-pointer type with the meta-type system so QTest::addColumn and QFETCH can
// carry accessors as row data.
Q_DECLARE_METATYPE(PictureAccessor)

class TestPicturesMenus : public QObject {
    Q_OBJECT

private slots:
    // Each slot ending in _data supplies rows to the slot of the same name without the suffix,
    // which QtTest then runs once per row.
    void pictureHasItsSize_data();
    void pictureHasItsSize();
    void pictureLoadsOnceAndRetriesWhileMissing();

    // Every test in this group shares the MenuBar1 singleton, so state left behind by one test is
    // still there in the next.
    void menuBarIsBuiltOnce();
    void menusInBarOrder();
    void itemsInMenuOrder();
    void itemAttributes_data();
    void itemAttributes();
    void noItemsForUnboundCommands();
    void installSharesTheSameItems();
    void editItemsWorkOnFocusedField();
    void editItemsCopyNothingOutOfPasswordField();
    void quitRunsQuitHandler();
    void altLettersReachEveryItem();

    // Unlike the menu tests, each toolbar test builds its own Toolbar1, so nothing carries over
    // between them.
    void toolbarHoldsTheTenItems();
    void toolbarButtonsCarryIcons();
    void toolbarClickRaisesAction();
};

// ---------------------------------------------------------------- pictures

void TestPicturesMenus::pictureHasItsSize_data() {
    // The column types must match the QFETCH types in pictureHasItsSize exactly, or the fetch
    // fails at run time.
    QTest::addColumn<PictureAccessor>("accessor");
    QTest::addColumn<QSize>("size");
    const QSize s16(16, 16), s32(32, 32), s48(48, 48);
    // Each accessor takes no arguments and returns a QPixmap, so its address converts straight to
    // PictureAccessor.
    QTest::newRow("App48") << &App48 << s48;
    QTest::newRow("help_16") << &help_16 << s16;
    QTest::newRow("info_48") << &info_48 << s48;
    QTest::newRow("close_48") << &close_48 << s48;
    QTest::newRow("help_48") << &help_48 << s48;
    QTest::newRow("move_48") << &move_48 << s48;
    QTest::newRow("find_48") << &find_48 << s48;
    QTest::newRow("folder_48") << &folder_48 << s48;
    QTest::newRow("padlock_48") << &padlock_48 << s48;
    QTest::newRow("unlock_48") << &unlock_48 << s48;
    QTest::newRow("trash_48") << &trash_48 << s48;
    QTest::newRow("wizard_48") << &wizard_48 << s48;
    QTest::newRow("bulb_48") << &bulb_48 << s48;
    QTest::newRow("wizard_32") << &wizard_32 << s32;
    QTest::newRow("folder_16") << &folder_16 << s16;
    QTest::newRow("document_16") << &document_16 << s16;
    QTest::newRow("padlock_16") << &padlock_16 << s16;
    QTest::newRow("Untitled") << &Untitled << s32;
    QTest::newRow("Untitled1") << &Untitled1 << s32;
    QTest::newRow("Untitled2") << &Untitled2 << s32;
    QTest::newRow("Untitled3") << &Untitled3 << s32;
    QTest::newRow("Untitled4") << &Untitled4 << s32;
    QTest::newRow("Untitled5") << &Untitled5 << s32;
    QTest::newRow("Untitled6") << &Untitled6 << s32;
    QTest::newRow("Untitled7") << &Untitled7 << s32;
    // The divider dot: grip square and mask square side by side.
    QTest::newRow("PicSeparatorDot") << &PicSeparatorDot << QSize(12, 6);
}

void TestPicturesMenus::pictureHasItsSize() {
    QFETCH(PictureAccessor, accessor);
    QFETCH(QSize, size);
    const QPixmap first = accessor();
    QVERIFY(!first.isNull());
    QCOMPARE(first.size(), size);
    // Later calls hand out the very same picture.
    QCOMPARE(accessor().cacheKey(), first.cacheKey());
}

// LoadPictureOnce uses the caller's slot as its cache: it stays null while the file is missing or
// unreadable, and once filled it is returned without reading the file again.
void TestPicturesMenus::pictureLoadsOnceAndRetriesWhileMissing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("late.png"));
    // A default QPixmap is null, which is the empty state the slot starts in.
    QPixmap slot;

    QVERIFY(LoadPictureOnce(slot, path).isNull());
    // A second failing call shows that a miss is not remembered as final, so a later call can
    // still succeed.
    QVERIFY(LoadPictureOnce(slot, path).isNull());

    // The file turns up while the program runs: the next call picks it up.
    QVERIFY(App48().save(path, "PNG"));
    const QPixmap loaded = LoadPictureOnce(slot, path);
    // App48 is 48x48 in the data table, so this size proves the saved file was read into the slot.
    QCOMPARE(loaded.size(), QSize(48, 48));

    // Once loaded it is never read again, even if the file goes away.
    QVERIFY(QFile::remove(path));
    // The file is already gone, so an equal cache key shows the slot's copy was returned without
    // any read.
    QCOMPARE(LoadPictureOnce(slot, path).cacheKey(), loaded.cacheKey());

    // An unreadable file counts as missing.
    QPixmap broken;
    const QString junk = dir.filePath(QStringLiteral("junk.png"));
    QFile file(junk);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file exists but its bytes do not decode as an image.
    file.write("not a picture");
    file.close();
    QVERIFY(LoadPictureOnce(broken, junk).isNull());
}

// ---------------------------------------------------------------- menu bar

void TestPicturesMenus::menuBarIsBuiltOnce() {
    // The item list is captured before the second Instance() call, so the comparison at 126 shows
    // the second call neither rebuilt nor added items.
    MenuBar1* bar = MenuBar1::Instance();
    const QList<QAction*> items = bar->Items();
    QCOMPARE(MenuBar1::Instance(), bar);
    QCOMPARE(bar->Menus().size(), 4);
    QCOMPARE(bar->Items(), items);
    // The free accessors EditMenu() and miUsersGuide() must return the very objects that lookup by
    // name finds.
    QCOMPARE(EditMenu(), bar->FindMenu(QStringLiteral("EditMenu")));
    QCOMPARE(miUsersGuide(), bar->FindItem(QStringLiteral("miUsersGuide")));
    QVERIFY(miUsersGuide());
}

void TestPicturesMenus::menusInBarOrder() {
    MenuBar1* bar = MenuBar1::Instance();
    QStringList names, texts;
    for (QMenu* menu : bar->Menus()) {
        names << menu->objectName();
        texts << menu->title();
        // FindItem also resolves a menu's name, returning that menu's title action, which carries
        // the same object name as the menu.
        QCOMPARE(bar->FindItem(menu->objectName()), menu->menuAction());
        QCOMPARE(menu->menuAction()->objectName(), menu->objectName());
    }
    QCOMPARE(names, QStringList({"FileMenu", "PasswordMenu", "EditMenu", "miHelp"}));
    QCOMPARE(texts, QStringList({"&File", "&Password", "&Edit", "&Help"}));
    // Unknown names yield null rather than an error, which the asserts here rely on.
    QVERIFY(!bar->FindMenu(QStringLiteral("NoSuchMenu")));
    QVERIFY(!bar->FindItem(QStringLiteral("NoSuchItem")));
}

void TestPicturesMenus::itemsInMenuOrder() {
    // The lambda uses FindMenu's result directly, so each name passed below must exist.
    auto namesOf = [](const QString& menuName) {
        QStringList names;
        for (QAction* item : MenuBar1::Instance()->FindMenu(menuName)->actions())
            names << item->objectName();
        return names;
    };
    // Separators are named actions in each menu's list, so they are checked in position along with
    // the items.
    QCOMPARE(namesOf("FileMenu"),
             QStringList({"CategoryNew", "CategoryEdit", "CategoryDelete", "UntitledSeparator1", "miSetMaster",
                          "miRemoveMaster", "ExportSeparator", "miExport", "QuitSeparator", "miQuit"}));
    QCOMPARE(namesOf("PasswordMenu"),
             QStringList({"PasswordNew", "PasswordEdit", "PasswordDelete", "PasswordDuplicate", "PasswordMove",
                          "PasswordFind", "PasswordOpenURL", "PasswordLaunch", "PasswordAutocomplete",
                          "UntitledSeparator3", "PasswordSetsecurecodeforselecteditems", "PasswordRemovesecurecode"}));
    QCOMPARE(namesOf("EditMenu"), QStringList({"EditUndo", "UntitledMenu1", "EditCut", "EditCopy", "EditPaste",
                                               "EditClear", "UntitledMenu0", "EditSelectAll"}));
    QCOMPARE(namesOf("miHelp"), QStringList({"miPrefs", "miAbout", "miUsersGuide", "miWebsite"}));

    // 30 items of the bar plus Export and Quit, each with its separator.
    const QList<QAction*> items = MenuBar1::Instance()->Items();
    // The four lists above hold 10 + 12 + 8 + 4 = 34 names. itemAttributes_data gives text for 28
    // of them, and the remaining 34 − 28 = 6 are the count of separators expected below.
    QCOMPARE(items.size(), 34);
    int separators = 0;
    for (QAction* item : items)
        separators += item->isSeparator();
    QCOMPARE(separators, 6);
}

void TestPicturesMenus::itemAttributes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("shortcut");
    // The default shortcut is an empty QKeySequence, so a row without one requires the item to
    // have no shortcut at all.
    auto row = [](const char* name, const char* text, QKeySequence shortcut = {}) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text) << shortcut;
    };
    // Ctrl+O rather than Ctrl+N, because Ctrl+N belongs to PasswordNew and
    // noItemsForUnboundCommands rejects any shortcut used twice.
    row("CategoryNew", "&Create category", Qt::CTRL | Qt::Key_O);
    row("CategoryEdit", "&Rename category", Qt::CTRL | Qt::Key_R);
    row("CategoryDelete", "&Delete category", Qt::CTRL | Qt::Key_D);
    row("miSetMaster", "Change &master password");
    row("miRemoveMaster", "Remo&ve master password");
    row("miExport", "&Export...");
    row("miQuit", "&Quit", Qt::CTRL | Qt::Key_Q);
    row("PasswordNew", "&Create", Qt::CTRL | Qt::Key_N);
    row("PasswordEdit", "&Edit", Qt::CTRL | Qt::Key_E);
    row("PasswordDelete", "&Delete");
    row("PasswordDuplicate", "Du&plicate");
    row("PasswordMove", "&Move to another category", Qt::CTRL | Qt::Key_M);
    row("PasswordFind", "&Find...", Qt::CTRL | Qt::Key_F);
    row("PasswordOpenURL", "&Open URL/file", Qt::CTRL | Qt::Key_U);
    row("PasswordLaunch", "&Launch", Qt::CTRL | Qt::Key_L);
    row("PasswordAutocomplete", "&Auto-complete", Qt::CTRL | Qt::Key_K);
    row("PasswordSetsecurecodeforselecteditems", "&Set secure code");
    row("PasswordRemovesecurecode", "&Remove secure code");
    row("EditUndo", "&Undo", Qt::CTRL | Qt::Key_Z);
    row("EditCut", "Cu&t", Qt::CTRL | Qt::Key_X);
    row("EditCopy", "&Copy", Qt::CTRL | Qt::Key_C);
    row("EditPaste", "&Paste", Qt::CTRL | Qt::Key_V);
    // The same text as CategoryDelete and PasswordDelete; its letter only has to be distinct
    // within the Edit menu, where altLettersReachEveryItem presses it.
    row("EditClear", "&Delete");
    row("EditSelectAll", "Select &All", Qt::CTRL | Qt::Key_A);
    row("miPrefs", "&Preferences");
    row("miAbout", "&About");
    row("miUsersGuide", "&User's Guide");
    row("miWebsite", "&Website");
}

void TestPicturesMenus::itemAttributes() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QKeySequence, shortcut);
    QAction* item = MenuBar1::Instance()->FindItem(name);
    QVERIFY(item);
    QCOMPARE(item->text(), text);
    QCOMPARE(item->shortcut(), shortcut);
    QVERIFY(item->isEnabled());
    QVERIFY(item->isVisible());
    QVERIFY(!item->isCheckable());
    // Menu items carry no icon; the pictures appear only on the toolbar buttons.
    QVERIFY(item->icon().isNull());
}

void TestPicturesMenus::noItemsForUnboundCommands() {
    // Neither name may resolve to an action; quitting goes through miQuit.
    for (const char* name : {"FileQuit", "miImport"})
        QVERIFY2(!MenuBar1::Instance()->FindItem(QString::fromLatin1(name)), name);

    // No two items share a shortcut.
    QList<QKeySequence> seen;
    for (QAction* item : MenuBar1::Instance()->Items()) {
        // Items without a shortcut are skipped, so the many empty sequences do not count as
        // duplicates of each other.
        if (item->shortcut().isEmpty())
            continue;
        QVERIFY2(!seen.contains(item->shortcut()), qPrintable(item->objectName()));
        seen << item->shortcut();
    }
}

// InstallOn puts the same menu title actions into each window's menu bar, and calling it again for
// a window already installed leaves that bar unchanged.
void TestPicturesMenus::installSharesTheSameItems() {
    MenuBar1* bar = MenuBar1::Instance();
    QMainWindow first, second;
    bar->InstallOn(&first);
    bar->InstallOn(&second);
    bar->InstallOn(&first);  // a second install adds nothing

    QList<QAction*> titles;
    for (QMenu* menu : bar->Menus())
        titles << menu->menuAction();
    // Comparing the whole list shows the repeated install at 244 did not append a second copy of
    // the menus.
    QCOMPARE(first.menuBar()->actions(), titles);
    QCOMPARE(second.menuBar()->actions(), titles);

    // A change to an item shows in every window.
    QAction* about = bar->FindItem(QStringLiteral("miAbout"));
    about->setText(QStringLiteral("&About Brindlecove Passwords"));
    // The last title action is the Help menu, and index 1 in it is miAbout (after miPrefs),
    // reached here through the second window.
    QCOMPARE(second.menuBar()->actions().last()->menu()->actions().at(1)->text(),
             QStringLiteral("&About Brindlecove Passwords"));
    // The singleton outlives this test, so the original text is put back for any test that checks
    // "&About".
    about->setText(QStringLiteral("&About"));
}

void TestPicturesMenus::editItemsWorkOnFocusedField() {
    QMainWindow window;
    MenuBar1::Instance()->InstallOn(&window);
    auto* field = new QLineEdit(QStringLiteral("hello world"), &window);
    window.setCentralWidget(field);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    // Focus arrives through the event loop, so QTRY_COMPARE polls until the field holds it before
    // any edit item is triggered.
    QTRY_COMPARE(QApplication::focusWidget(), field);

    // The lambda triggers FindItem's result without a null check, so each name passed must exist.
    auto trigger = [](const char* name) { MenuBar1::Instance()->FindItem(QString::fromLatin1(name))->trigger(); };
    // Select All covers all 11 characters, Copy puts them on the clipboard, Delete removes the
    // selection leaving an empty field, and Undo brings the text back.
    trigger("EditSelectAll");
    QCOMPARE(field->selectedText(), QStringLiteral("hello world"));
    trigger("EditCopy");
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hello world"));
    trigger("EditClear");
    QCOMPARE(field->text(), QString());
    trigger("EditUndo");
    QCOMPARE(field->text(), QStringLiteral("hello world"));

    // Selects the first six characters, "hello " with its space, so Cut leaves "world" and Paste
    // at the end gives "worldhello ".
    field->setSelection(0, 6);
    trigger("EditCut");
    QCOMPARE(field->text(), QStringLiteral("world"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hello "));
    field->setCursorPosition(field->text().size());
    trigger("EditPaste");
    QCOMPARE(field->text(), QStringLiteral("worldhello "));

    // A read-only field can be copied from but not changed.
    field->setReadOnly(true);
    field->selectAll();
    trigger("EditCut");
    trigger("EditClear");
    // With the field read-only, neither Cut nor Delete changed the text.
    QCOMPARE(field->text(), QStringLiteral("worldhello "));
}

// QLineEdit does not copy or cut in Password echo mode, so the clipboard is seeded with known text
// and must still hold it afterwards.
void TestPicturesMenus::editItemsCopyNothingOutOfPasswordField() {
    QMainWindow window;
    auto* field = new QLineEdit(&window);
    field->setEchoMode(QLineEdit::Password);
    field->setText(QStringLiteral("s3cret"));
    window.setCentralWidget(field);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);

    QApplication::clipboard()->setText(QStringLiteral("before"));
    MenuBar1::Instance()->FindItem(QStringLiteral("EditSelectAll"))->trigger();
    MenuBar1::Instance()->FindItem(QStringLiteral("EditCopy"))->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
}

void TestPicturesMenus::quitRunsQuitHandler() {
    int calls = 0;
    // The handler captures the local calls by reference, so it is reset to nullptr at 320 before
    // calls goes out of scope.
    MenuBar1::SetQuitHandler([&calls] { ++calls; });
    MenuBar1::Instance()->FindItem(QStringLiteral("miQuit"))->trigger();
    QCOMPARE(calls, 1);
    MenuBar1::SetQuitHandler(nullptr);
}

// Alt and the title's letter opens each menu; the item's letter then runs
// the item. A letter two items share would only move between them, and an
// item without one would not be reached at all.
void TestPicturesMenus::altLettersReachEveryItem() {
    // The letter after the first "&", in capitals; none without one.
    const auto letterOf = [](const QString& text) {
        const int at = text.indexOf(u'&');
        // For example, "Remo&ve master password" gives 'V'; text with no "&", or one at the very
        // end, gives a null QChar.
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toUpper() : QChar();
    };
    // The loop below reaches miQuit by keyboard too, so an empty handler stands in until it is
    // reset at 358.
    MenuBar1::SetQuitHandler([] {});
    QMainWindow window;
    MenuBar1::Instance()->InstallOn(&window);
    window.setCentralWidget(new QLineEdit(&window));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QList<QChar> titleLetters;
    for (QMenu* menu : MenuBar1::Instance()->Menus()) {
        const QChar title = letterOf(menu->title());
        // Title letters must be present and distinct across menus; here they are F, P, E and H.
        QVERIFY2(!title.isNull() && !titleLetters.contains(title), qPrintable(menu->objectName()));
        titleLetters << title;
        for (QAction* item : menu->actions()) {
            if (item->isSeparator())
                continue;
            const QChar letter = letterOf(item->text());
            QVERIFY2(!letter.isNull(), qPrintable(item->objectName()));
            QSignalSpy triggered(item, &QAction::triggered);
            // The Qt::Key values for A to Z equal the capital letters' codes, so the uppercased
            // letter converts straight to a key.
            QTest::keyClick(&window, Qt::Key(title.unicode()), Qt::AltModifier);
            QTRY_COMPARE(QApplication::activePopupWidget(), menu);
            QTest::keyClick(menu, Qt::Key(letter.unicode()));
            // Exactly one trigger is required; a letter shared by two items would only move the
            // highlight, leaving the count at zero.
            QVERIFY2(triggered.size() == 1, qPrintable(item->objectName()));
            // Waits for the menu to close, so the next Alt press starts with no popup open.
            QTRY_VERIFY(!QApplication::activePopupWidget());
        }
    }
    MenuBar1::SetQuitHandler(nullptr);
}

// ---------------------------------------------------------------- toolbar

void TestPicturesMenus::toolbarHoldsTheTenItems() {
    Toolbar1 toolbar;
    struct Expected {
        QAction* member;
        const char* name;
        bool separator;
        const char* caption;
        const char* helpTag;
    };
    // The rows follow the toolbar's action order, and each one also names the public member that
    // must be the action at that index.
    const QList<Expected> expected = {
        {toolbar.btnCategory, "btnCategory", false, "Category", "Create a new category"},
        {toolbar.btnDelCat, "btnDelCat", false, "Delete", "Delete category"},
        {toolbar.ToolItem2, "ToolItem2", true, "Untitled", ""},
        {toolbar.btnPassword, "btnPassword", false, "Password", "Create a new password record"},
        {toolbar.btnEdit, "btnEdit", false, "Edit", "Edit the currently selected password"},
        {toolbar.btnDelete, "btnDelete", false, "Delete", "Delete password"},
        {toolbar.ToolItem1, "ToolItem1", true, "Untitled", ""},
        {toolbar.btnLaunch, "btnLaunch", false, "Launch",
         "Open web page / file associated with the selected password and open auto-complete window"},
        {toolbar.btnAuto, "btnAuto", false, "Auto", "Open auto-complete window"},
        // No help tag of its own: Qt falls back to the caption.
        {toolbar.btnPrefs, "btnPrefs", false, "Preferences", "Preferences"},
    };
    const QList<QAction*> actions = toolbar.actions();
    QCOMPARE(actions.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const Expected& e = expected.at(i);
        QAction* action = actions.at(i);
        QCOMPARE(action, e.member);
        QCOMPARE(action->objectName(), QString::fromLatin1(e.name));
        QCOMPARE(action->isSeparator(), e.separator);
        QCOMPARE(action->text(), QString::fromLatin1(e.caption));
        QVERIFY(action->isEnabled());
        // Tool tips are checked only on buttons, so the separators' empty help tags are never
        // compared.
        if (!e.separator)
            QCOMPARE(action->toolTip(), QString::fromLatin1(e.helpTag));
    }
    for (const char* absent : {"btnMaster", "btnFind", "btnHelp"})
        QVERIFY(!toolbar.findChild<QAction*>(QString::fromLatin1(absent)));
    // The toolbar cannot be moved, and its buttons show the caption under the icon.
    QVERIFY(!toolbar.isMovable());
    QCOMPARE(toolbar.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

void TestPicturesMenus::toolbarButtonsCarryIcons() {
    Toolbar1 toolbar;
    // The Untitled pictures are 32x32 per the data table, so rendering each icon at 32x32 gives a
    // direct pixel comparison.
    const QList<QPair<QAction*, QPixmap>> icons = {
        {toolbar.btnCategory, Untitled()}, {toolbar.btnDelCat, Untitled1()}, {toolbar.btnPassword, Untitled2()},
        {toolbar.btnEdit, Untitled3()},    {toolbar.btnDelete, Untitled4()}, {toolbar.btnLaunch, Untitled5()},
        {toolbar.btnAuto, Untitled6()},    {toolbar.btnPrefs, Untitled7()},
    };
    for (const auto& [button, picture] : icons) {
        QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
        // Both sides are converted to ARGB32 so a difference in pixel format alone cannot make
        // equal images compare unequal.
        const QImage shown = button->icon().pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown, picture.toImage().convertToFormat(QImage::Format_ARGB32));
    }
    // The two "Delete" buttons differ only by name, help tag and icon.
    QVERIFY(toolbar.btnDelCat->icon().pixmap(32).toImage() != toolbar.btnDelete->icon().pixmap(32).toImage());
}

void TestPicturesMenus::toolbarClickRaisesAction() {
    Toolbar1 toolbar;
    toolbar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toolbar));
    // The Action signal's first argument is the clicked QAction, and the spy records emissions in
    // the order they happen.
    QSignalSpy spy(&toolbar, &Toolbar1::Action);

    auto click = [&toolbar](QAction* action) {
        // QVERIFY here returns only from the lambda, so a missing button records a failure and the
        // test body keeps going.
        auto* button = qobject_cast<QToolButton*>(toolbar.widgetForAction(action));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    click(toolbar.btnEdit);
    click(toolbar.btnDelCat);
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(0).at(0).value<QAction*>(), toolbar.btnEdit);
    QCOMPARE(spy.at(1).at(0).value<QAction*>(), toolbar.btnDelCat);

    // A disabled button raises nothing.
    toolbar.btnLaunch->setEnabled(false);
    click(toolbar.btnLaunch);
    // The click on the disabled button added no emission, leaving the count at 2.
    QCOMPARE(spy.size(), 2);
}

// QTEST_MAIN supplies main(), creates the application object the widget tests need and runs the
// private slots in declaration order; the included .moc file holds the meta-object code for this
// Q_OBJECT class.
QTEST_MAIN(TestPicturesMenus)
#include "tst_pictures_menus.moc"
