// The read-only record view: how an entry is filled in, the secure-code gate
// in front of it, its context menus, Escape, and a file dropped on the
// commands.

#include "core/App.h"
#include "core/MenuBar1.h"
#include "data/SupPrefs.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "security/SecureCodeWindow.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"

#include "browse/DeletedViewWindow.h"
#include "data/Entry.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

::Entry Sample() {
    ::Entry entry;
    // The record shows three fields with masks False, True and TRUE; the expected rows later show
    // that both True and TRUE mask the value, so mask matching ignores case.
    entry.ID = 7;
    entry.CategoryID = 1;
    entry.Description = QStringLiteral("Bank login");
    entry.FieldName = QStringLiteral("Username\nPassword\nPIN");
    // The masked values come back as one asterisk per character: "Grüße!" has six characters and
    // gives ******, and 4711 gives ****.
    entry.FieldValue = QStringLiteral("alice\nGrüße!\n4711");
    entry.FieldMask = QStringLiteral("False\nTrue\nTRUE");
    entry.File = QStringLiteral("/home/alice/statement.pdf");
    entry.Notes = QStringLiteral("First line\nSecond line");
    // A tab comes before every token here; the view drops the tabs, as the first row of
    // showsTheEntryAsStored_data expects.
    entry.Cmd = QStringLiteral("\t<Username>\tTAB\t<Password>\tENTER");
    return entry;
}

// texts holds, in order, the title, description, file, notes and commands; fields holds one
// "name=value" string per list row.
struct Seen {
    QStringList texts;
    QStringList fields;
};

// Reads the open record view, then runs a step on it (closing it by default).
ModalDriver::Handler Inspect(Seen* seen, std::function<void(DeletedViewWindow*)> step = {}) {
    // Any modal that is not the record view is closed so ShowEntry does not stay blocked. The view
    // is read before the step runs, so seen shows it as it opened.
    return [seen, step](QWidget* modal) {
        auto* view = qobject_cast<DeletedViewWindow*>(modal);
        if (!view) {
            modal->close();
            return;
        }
        seen->texts = {view->windowTitle(), view->edDescription->text(), view->edFile->text(),
                       view->edNotes->toPlainText(), view->edCmd->text()};
        for (int row = 0; row < view->Listbox1->ListCount(); ++row)
            seen->fields << QStringList{view->Listbox1->Cell(row, 0), view->Listbox1->Cell(row, 1)}.join(u'=');
        if (step)
            step(view);
        // Only a view the step left open is cancelled; a step that already closed it, for example
        // with Escape, is not clicked again.
        if (view->isVisible())
            view->btnCancel->click();
    };
}

}  // namespace

class TestBrowseRecordView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every test function gets a fresh home and app, and a new driver with empty queues.
    void init() {
        home = std::make_unique<TestHome>();
        home->MakeApp();
        driver = std::make_unique<ModalDriver>();
    }
    // The driver is released before the home, the reverse of the order init builds them.
    void cleanup() {
        driver.reset();
        home.reset();
    }

    void showsTheEntryAsStored_data();
    void showsTheEntryAsStored();
    void refusedCodeShowsNothing();
    void fileMenuCopiesTheWholePath_data();
    void fileMenuCopiesTheWholePath();
    void notesMenuSelectsAndCopies();
    void descriptionAndCommandsShowTheEditMenu_data();
    void descriptionAndCommandsShowTheEditMenu();
    void escapeCloses();
    void menusOpenFromTheKeyboard_data();
    void menusOpenFromTheKeyboard();
    void droppedFileReplacesTheCommandsShown();

private:
    std::unique_ptr<TestHome> home;
    std::unique_ptr<ModalDriver> driver;
};

void TestBrowseRecordView::showsTheEntryAsStored_data() {
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QString>("shown");
    QTest::newRow("tabs before every token") << "\t<Username>\tTAB\t<Password>\tENTER"
                                             << "<Username>TAB<Password>ENTER";
    QTest::newRow("no tabs") << "<Username>"
                             << "<Username>";
    QTest::newRow("empty") << ""
                           << "";
}

void TestBrowseRecordView::showsTheEntryAsStored() {
    QFETCH(QString, cmd);
    QFETCH(QString, shown);
    ::Entry entry = Sample();
    entry.Cmd = cmd;
    Seen seen;
    QSize size;
    bool launchVisible = true;
    // The step keeps the size and the launch button's visibility for checks after the view closes.
    // A minimum size equal to the maximum means the window cannot be resized.
    driver->QueueHandler(Inspect(&seen, [&](DeletedViewWindow* view) {
        size = view->size();
        launchVisible = view->btnOpen->isVisible();
        QCOMPARE(view->minimumSize(), view->maximumSize());
    }));

    // ShowEntry returns true once the view has been shown; refusedCodeShowsNothing checks the
    // false case.
    QVERIFY(DeletedViewWindow::ShowEntry(entry));

    QCOMPARE(seen.texts, QStringList({"Record Detail", "Bank login", "/home/alice/statement.pdf",
                                      "First line\nSecond line", shown}));
    QCOMPARE(seen.fields, QStringList({"Username=alice", "Password=******", "PIN=****"}));
    // Only lower bounds are checked, so a larger size still passes.
    QVERIFY(size.width() >= 421 && size.height() >= 427);
    QVERIFY(!launchVisible);
    QVERIFY(driver->unexpected.isEmpty());
}

// An empty code makes the prompt handler click Cancel. ShowEntry must then return false and leave
// no record view behind.
void TestBrowseRecordView::refusedCodeShowsNothing() {
    ::Entry entry = Sample();
    entry.SecureCode = QStringLiteral("9876");
    bool asked = false;
    // Only the prompt handler is queued, because the view should never open.
    driver->QueueHandler(MainWindowHarness::AnswerSecureCode(QString(), &asked));

    QVERIFY(!DeletedViewWindow::ShowEntry(entry));

    QVERIFY(asked);
    QVERIFY(!DeletedViewWindow::Exists());
    QVERIFY(driver->unexpected.isEmpty());
}

void TestBrowseRecordView::fileMenuCopiesTheWholePath_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("copyEnabled");
    QTest::newRow("a path, part of it selected") << "/home/alice/statement.pdf" << true;
    // With no file, the single Copy item is expected to be disabled.
    QTest::newRow("no file") << "" << false;
}

// The clipboard is set to "before" first, so an unchanged clipboard shows that no copy took place.
void TestBrowseRecordView::fileMenuCopiesTheWholePath() {
    QFETCH(QString, file);
    QFETCH(bool, copyEnabled);
    ::Entry entry = Sample();
    entry.File = file;
    Desktop::SetClipboardText(QStringLiteral("before"));
    // The menu answer is queued ahead of the view handler because the menu opens from inside that
    // handler's step. A disabled Copy cannot be picked, so the menu is dismissed instead.
    if (copyEnabled)
        driver->QueuePickNamed(QStringLiteral("Copy"));
    else
        driver->QueueDismiss();
    Seen seen;
    driver->QueueHandler(Inspect(&seen, [](DeletedViewWindow* view) {
        // Only the first five characters are selected, yet the clipboard must end up holding the
        // whole path.
        view->edFile->setSelection(0, 5);
        Q_EMIT view->edFile->customContextMenuRequested(QPoint(2, 2));
    }));

    DeletedViewWindow::ShowEntry(entry);

    QCOMPARE(driver->textsSeen, QList<QStringList>{QStringList{"Copy"}});
    QCOMPARE(driver->enabledSeen, QList<QList<bool>>{QList<bool>{copyEnabled}});
    QCOMPARE(Desktop::ClipboardText(), copyEnabled ? file : QStringLiteral("before"));
}

void TestBrowseRecordView::notesMenuSelectsAndCopies() {
    // The notes menu opens twice. The first answer picks Select All and the second picks Copy, so
    // the copy takes in every line of the notes.
    driver->QueuePickNamed(QStringLiteral("Select All"));
    driver->QueuePickNamed(QStringLiteral("Copy"));
    Seen seen;
    driver->QueueHandler(Inspect(&seen, [](DeletedViewWindow* view) {
        Q_EMIT view->edNotes->customContextMenuRequested(QPoint(2, 2));
        Q_EMIT view->edNotes->customContextMenuRequested(QPoint(2, 2));
    }));

    DeletedViewWindow::ShowEntry(Sample());

    // Only the first menu's items are compared: Copy comes before Select All.
    QCOMPARE(driver->textsSeen.value(0), QStringList({"Copy", "Select All"}));
    QCOMPARE(Desktop::ClipboardText(), QStringLiteral("First line\nSecond line"));
}

void TestBrowseRecordView::descriptionAndCommandsShowTheEditMenu_data() {
    QTest::addColumn<QString>("field");
    QTest::newRow("description") << "edDescription";
    QTest::newRow("commands") << "edCmd";
}

void TestBrowseRecordView::descriptionAndCommandsShowTheEditMenu() {
    QFETCH(QString, field);
    // QPointer drops to null if the popup is deleted, so the final comparison cannot touch a
    // dangling widget.
    QPointer<QWidget> shown;
    Seen seen;
    driver->QueueHandler(Inspect(&seen, [field, &shown](DeletedViewWindow* view) {
        Q_EMIT view->findChild<QLineEdit*>(field)->customContextMenuRequested(QPoint(2, 2));
        // The popup is closed here so that it does not block the view handler.
        shown = QApplication::activePopupWidget();
        if (shown)
            shown->close();
    }));

    DeletedViewWindow::ShowEntry(Sample());

    // Both fields open the main menu bar's EditMenu instead of a menu of their own.
    QCOMPARE(shown.data(), MenuBar1::Instance()->FindMenu(QStringLiteral("EditMenu")));
}

void TestBrowseRecordView::escapeCloses() {
    bool closedByEscape = false;
    // This handler skips Inspect and presses Escape on the modal itself. It closes the modal by
    // hand only if Escape did not, so the test cannot hang.
    driver->QueueHandler([&closedByEscape](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_Escape);
        closedByEscape = !modal->isVisible();
        if (!closedByEscape)
            modal->close();
    });
    DeletedViewWindow::ShowEntry(Sample());
    QVERIFY(closedByEscape);
}

void TestBrowseRecordView::droppedFileReplacesTheCommandsShown() {
    Seen seen;
    QString afterDrop;
    driver->QueueHandler(Inspect(&seen, [&afterDrop](DeletedViewWindow* view) {
        // The path is given as a local-file URL; the check expects the field to show the plain
        // path.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/tool.sh"))});
        // A real drag enters before it drops.
        QDragEnterEvent enter(QPoint(3, 3), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->edCmd, &enter);
        QDropEvent drop(QPointF(3, 3), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->edCmd, &drop);
        // The text is read straight after the drop, because seen was filled before the drop
        // happened.
        afterDrop = view->edCmd->text();
    }));
    DeletedViewWindow::ShowEntry(Sample());
    QCOMPARE(afterDrop, QStringLiteral("/tmp/tool.sh"));
}

// Shift+F10 in a field opens its menu over the field, as a right-click does,
// under a name a screen reader speaks.
void TestBrowseRecordView::menusOpenFromTheKeyboard_data() {
    // Description and commands share the Edit menu, so both expect the name Edit.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("description") << "edDescription"
                                 << "Edit";
    QTest::newRow("commands") << "edCmd"
                              << "Edit";
    QTest::newRow("file") << "edFile"
                          << "File";
    QTest::newRow("notes") << "edNotes"
                           << "Notes";
}

void TestBrowseRecordView::menusOpenFromTheKeyboard() {
    QFETCH(QString, field);
    QFETCH(QString, spoken);
    QString heard;
    bool overTheField = false;
    QRect fieldOnScreen;
    // The menu step picks no action and only records the menu's accessible name and whether its
    // top-left corner falls inside the field.
    driver->QueueMenuStep([&](QMenu* menu) -> QAction* {
        if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu))
            heard = face->text(QAccessible::Name);
        overTheField = fieldOnScreen.contains(menu->pos());
        return nullptr;
    });
    bool answered = false;
    Seen seen;
    driver->QueueHandler(Inspect(&seen, [&](DeletedViewWindow* view) {
        auto* widget = view->findChild<QWidget*>(field);
        // The field's screen rectangle is set before the key press, so it is ready when the menu
        // step runs.
        fieldOnScreen = QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        // The window is activated and the field focused so that Shift+F10 reaches the field
        // itself.
        view->activateWindow();
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_F10, Qt::ShiftModifier);
        // The Edit menu pops up without waiting; the others wait for their answer.
        answered = QTest::qWaitFor([&] { return !driver->MenusLeft(); });
        if (QWidget* open = QApplication::activePopupWidget())
            open->close();
    }));

    DeletedViewWindow::ShowEntry(Sample());

    // answered is false if the wait timed out with a menu step still unused.
    QVERIFY(answered);
    QCOMPARE(heard, spoken);
    QVERIFY(overTheField);
}

QTEST_MAIN(TestBrowseRecordView)
#include "tst_browse_recordview.moc"
