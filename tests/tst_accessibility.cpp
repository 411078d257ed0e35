// What a keyboard user and a screen-reader user meet in every window: each
// button, check box, list and input is reached with Tab (except in the
// floating pause window, which never takes the keyboard) and has a
// name a screen reader speaks; pictures that only decorate are passed over;
// a help icon is a button named "Help" that Space and Return push; a combo
// box is named by its label, whatever it holds; the colour well is a button
// named by its label that tells its colour; a note under a switch describes
// it; nothing typed into a field that hides its text is ever told.
#include "autofill/CommandsWindow.h"
#include "autofill/LaunchWindow.h"
#include "autofill/PauseWindow.h"
#include "browse/DeletedViewWindow.h"
#include "browse/DeletedWindow.h"
#include "browse/FindWindow.h"
#include "controls/HelpIcon.h"
#include "controls/HiddenTextAccessibility.h"
#include "controls/SmartColorWell.h"
#include "core/AboutWindow.h"
#include "core/NotifyBoxWindow.h"
#include "core/NotifyWindow.h"
#include "core/Toolbar1.h"
#include "core/YesNoWindow.h"
#include "editing/CategoryWindow.h"
#include "editing/GenerateWindow.h"
#include "editing/MoveToWindow.h"
#include "editing/PasswordWindow.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "security/ChangeMasterWindow.h"
#include "security/LogInWindow.h"
#include "security/RemoveMasterWindow.h"
#include "security/SecureCodeWindow.h"
#include "settings/ConvertOldDBWindow.h"
#include "settings/PrefsWindow.h"
#include "support/FileText.h"
#include "support/MainWindowHarness.h"
#include "support/ReadingOrder.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QTabBar>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

using Builder = std::function<QWidget*()>;
Q_DECLARE_METATYPE(Builder)

namespace {

QWidget* Shown(QWidget* window) {
    window->show();
    QCoreApplication::processEvents();
    return window;
}

QString Describe(const QWidget* widget) {
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// Something the user works: a button, a check box, a list, an input, a tab row.
bool IsControl(const QWidget* widget) {
    if (qobject_cast<const QHeaderView*>(widget))
        return false;  // part of its list
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QAbstractItemView*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTabBar*>(widget) ||
           qobject_cast<const SmartColorWell*>(widget);
}

// The window's own controls as shown, without the parts of composite ones
// (the text input of a combo box, the scroll buttons of a tab row).
QList<QWidget*> ShownControls(QWidget* window) {
    QList<QWidget*> found;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (child->window() != window || !child->isVisibleTo(window) || !IsControl(child) || child->focusProxy())
            continue;
        bool part = false;
        for (QWidget* up = child->parentWidget(); up && up != window && !part; up = up->parentWidget())
            part = IsControl(up);
        if (!part)
            found << child;
    }
    return found;
}

QString SpokenName(QWidget* widget) {
    QAccessibleInterface* described = QAccessible::queryAccessibleInterface(widget);
    return described ? described->text(QAccessible::Name).trimmed() : QString();
}

QList<std::pair<const char*, Builder>> Windows() {
    return {
        {"main window", Builder([] { return Shown(MainWindow::Instance()); })},
        {"entry editor", Builder([] { return Shown(PasswordWindow::Instance()); })},
        {"generator", Builder([] { return Shown(GenerateWindow::Instance()); })},
        {"category", Builder([] { return Shown(CategoryWindow::Instance()); })},
        {"move", Builder([] { return Shown(MoveToWindow::Instance()); })},
        {"commands", Builder([] { return Shown(CommandsWindow::Instance()); })},
        {"find", Builder([] { return Shown(FindWindow::Instance()); })},
        {"trash", Builder([] { return Shown(DeletedWindow::Instance()); })},
        {"record view", Builder([] { return Shown(DeletedViewWindow::Instance()); })},
        {"preferences, general", Builder([] {
             PrefsWindow::Instance()->TabPanel1->setCurrentIndex(0);
             return Shown(PrefsWindow::Instance());
         })},
        {"preferences, database", Builder([] {
             PrefsWindow::Instance()->TabPanel1->setCurrentIndex(1);
             return Shown(PrefsWindow::Instance());
         })},
        {"converter", Builder([] { return Shown(ConvertOldDBWindow::Instance()); })},
        {"log-in", Builder([] { return Shown(LogInWindow::Instance()); })},
        {"secure code", Builder([] { return Shown(new SecureCodeWindow); })},
        {"change master password", Builder([] { return Shown(ChangeMasterWindow::Instance()); })},
        {"remove master password", Builder([] { return Shown(RemoveMasterWindow::Instance()); })},
        {"about", Builder([] { return Shown(AboutWindow::Instance()); })},
        {"message", Builder([] { return Shown(new NotifyWindow); })},
        {"question", Builder([] { return Shown(new YesNoWindow); })},
        {"auto-complete", Builder([] {
             auto* window = new LaunchWindow;
             window->LargeWindow();
             window->TookKeyboard();
             return Shown(window);
         })},
        {"pause", Builder([] {
             auto* window = new PauseWindow;
             window->HoldKeyboard(true);
             return Shown(window);
         })},
    };
}

// Whether the help icon's margin, all round its picture, is the solid
// highlight colour.
bool FocusRingShown(HelpIcon* icon) {
    const QImage drawn = icon->grab().toImage();
    const QRgb ring = icon->palette().color(QPalette::Highlight).rgb();
    const QRect picture =
        icon->rect().adjusted(HelpIcon::Margin, HelpIcon::Margin, -HelpIcon::Margin, -HelpIcon::Margin);
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (!picture.contains(x, y) && drawn.pixel(x, y) != ring)
                return false;
    return true;
}

// The window's controls as Tab visits them, once round, from any of them.
QList<QWidget*> TabCycle(QWidget* window) {
    const QList<QWidget*> controls = ShownControls(window);
    QList<QWidget*> cycle;
    for (QWidget* at = window->nextInFocusChain(); at != window; at = at->nextInFocusChain()) {
        if (at->window() != window || !at->isVisibleTo(window) || !(at->focusPolicy() & Qt::TabFocus) ||
            at->focusProxy())
            continue;
        // The text input of an editable combo box is the combo box's.
        QWidget* control = at;
        while (control && control != window && !controls.contains(control))
            control = control->parentWidget();
        if (control && control != window && !cycle.contains(control))
            cycle << control;
    }
    return cycle;
}

QRect InWindow(const QWidget* widget, const QWidget* window) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Where Tab goes against the reading order, "" when it follows it.
QString TabOrderFault(QWidget* window) {
    QList<std::pair<QString, QRect>> cycle;
    for (QWidget* control : TabCycle(window))
        cycle.append({Describe(control), InWindow(control, window)});
    return ReadingOrder::Fault(cycle);
}

// What an event tells of a text: "insert 4 x", "value x", …
QString Told(QAccessibleEvent* event) {
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* change = static_cast<QAccessibleTextInsertEvent*>(event);
        return u"insert %1 %2"_s.arg(change->changePosition()).arg(change->textInserted());
    }
    case QAccessible::TextRemoved: {
        const auto* change = static_cast<QAccessibleTextRemoveEvent*>(event);
        return u"remove %1 %2"_s.arg(change->changePosition()).arg(change->textRemoved());
    }
    case QAccessible::TextUpdated: {
        const auto* change = static_cast<QAccessibleTextUpdateEvent*>(event);
        return u"update %1 %2 -> %3"_s.arg(change->changePosition()).arg(change->textRemoved(), change->textInserted());
    }
    case QAccessible::ValueChanged:
        return u"value "_s + static_cast<QAccessibleValueChangeEvent*>(event)->value().toString();
    default:
        return u"other"_s;
    }
}

}  // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        harness = std::make_unique<MainWindowHarness>();
        harness->Start();
    }
    void cleanup() { harness.reset(); }

    void windows_data() {
        QTest::addColumn<Builder>("build");
        for (const auto& [name, build] : Windows())
            QTest::newRow(name) << build;
    }

    // Every control Tab can reach, in reading order, named; every decoration silent.
    void windows() {
        QFETCH(Builder, build);
        QPointer<QWidget> window(build());
        QStringList faults;
        for (QWidget* control : ShownControls(window)) {
            if (!(control->focusPolicy() & Qt::TabFocus))
                faults << Describe(control) + QStringLiteral(": Tab does not reach it");
            if (SpokenName(control).isEmpty())
                faults << Describe(control) + QStringLiteral(": no name for screen readers");
        }
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (label->pixmap().isNull() || !label->text().isEmpty())
                continue;
            QAccessibleInterface* described = QAccessible::queryAccessibleInterface(label);
            if (described->role() != QAccessible::Whitespace || !described->text(QAccessible::Name).isEmpty())
                faults << Describe(label) + QStringLiteral(": a decoration a screen reader announces");
        }
        if (const QString order = TabOrderFault(window); !order.isEmpty())
            faults << order;
        if (window && window != harness->window)
            delete window.data();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // Pressing Tab from the control that has the keyboard as the window
    // opens: what a user meets, in dialogs whose order once went against
    // their layout (the entry editor's walk is in tst_editing_editor).
    void tabKeyFollowsLayout_data() {
        QTest::addColumn<Builder>("build");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("generator") << Builder([] { return Shown(GenerateWindow::Instance()); })
                                   << QStringList{"cbLetters",  "cbUpper", "cbNumbers", "edLength",  "btnGenerate",
                                                  "edPassword", "cbCopy",  "btnOk",     "btnCancel", "cbLetters"};
        QTest::newRow("change master password")
            << Builder([] { return Shown(ChangeMasterWindow::Instance()); })
            << QStringList{"edCurrent", "edNew", "edRepeat", "cbShow", "Canvas2", "btnOk", "btnCancel", "edCurrent"};
    }
    void tabKeyFollowsLayout() {
        QFETCH(Builder, build);
        QFETCH(QStringList, order);
        QPointer<QWidget> window(build());
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Every control takes the keyboard, as it does in use; the window
        // opens on the first, as its ShowModal has it.
        for (QWidget* control : ShownControls(window))
            control->setEnabled(true);
        window->findChild<QWidget*>(order.first())->setFocus();
        QStringList visited;
        for (qsizetype i = 0; i < order.size() && QApplication::focusWidget(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            QWidget* control = focus->parentWidget() && qobject_cast<QComboBox*>(focus->parentWidget())
                                   ? focus->parentWidget()
                                   : focus;
            visited << control->objectName();
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        delete window.data();
        QCOMPARE(visited, order);
    }

    // Messages and questions are alerts, which a screen reader reads out as
    // they show; the main window's tool bar has a name.
    void alertsAndTheToolbarName() {
        for (QWidget* window :
             std::initializer_list<QWidget*>{new NotifyWindow, new NotifyBoxWindow, new YesNoWindow}) {
            QCOMPARE(QAccessible::queryAccessibleInterface(window)->role(), QAccessible::AlertMessage);
            delete window;
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(PrefsWindow::Instance())->role(), QAccessible::Dialog);
        delete PrefsWindow::Instance();
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(harness->window->Toolbar11);
        QCOMPARE(bar->role(), QAccessible::ToolBar);
        QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("Toolbar"));
    }

    void helpIcons_data() {
        QTest::addColumn<Builder>("build");
        for (const auto& [name, build] : Windows())
            if (QByteArrayView(name) != "main window")
                QTest::newRow(name) << build;
    }

    // Each help icon is a button named "Help"; where the window takes the
    // keyboard, Space and Return on it open the guide, as a click does, and a
    // solid ring round its picture shows it has the keyboard.
    void helpIcons() {
        QFETCH(Builder, build);
        const QString guide = harness->home.Path(QStringLiteral("help.pdf"));
        QVERIFY(WriteFile(guide, "%PDF-1.4\n"));
        MainWindow::SetHelpFileOverride(guide);
        Desktop::Recorder recorder;
        Desktop::SetRecorder(&recorder);
        QPointer<QWidget> window(build());
        const QList<HelpIcon*> icons = window->findChildren<HelpIcon*>();
        for (HelpIcon* icon : icons) {
            QAccessibleInterface* described = QAccessible::queryAccessibleInterface(icon);
            QCOMPARE(described->role(), QAccessible::Button);
            QCOMPARE(described->text(QAccessible::Name), QStringLiteral("Help"));
            recorder.launches.clear();
            QTest::keyClick(icon, Qt::Key_Space);
            QTest::keyClick(icon, Qt::Key_Return);
            QTest::keyClick(icon, Qt::Key_Enter, Qt::KeypadModifier);
            QCOMPARE(recorder.launches, (QStringList{guide, guide, guide}));
            QVERIFY(!FocusRingShown(icon));
            // The auto-complete window takes the keyboard only when the
            // window manager offers it, which the program cannot ask for.
            if (window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
                continue;
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            icon->setFocus(Qt::TabFocusReason);
            QVERIFY(icon->hasFocus());
            QVERIFY(FocusRingShown(icon));
        }
        Desktop::SetRecorder(nullptr);
        MainWindow::SetHelpFileOverride(QString());
        delete window.data();
    }

    // Qt on Linux names a combo box after its text; ours are named by their
    // labels and hold their text as the value.
    void comboBoxesAreNamedByTheirLabels() {
        std::unique_ptr<PasswordWindow> editor(PasswordWindow::Instance());
        QAccessibleInterface* fieldName = QAccessible::queryAccessibleInterface(editor->edFieldName);
        editor->edFieldName->setCurrentIndex(1);
        QCOMPARE(fieldName->text(QAccessible::Name), QStringLiteral("Field name"));
        QCOMPARE(fieldName->text(QAccessible::Value), QStringLiteral("Password"));
        editor->edFieldName->setEditText(QStringLiteral("PIN"));
        QCOMPARE(fieldName->text(QAccessible::Name), QStringLiteral("Field name"));
        QCOMPARE(fieldName->text(QAccessible::Value), QStringLiteral("PIN"));
        QCOMPARE(fieldName->role(), QAccessible::ComboBox);
        QVERIFY(fieldName->state().editable);
        // Its text input and its list of choices are reached through it.
        QCOMPARE(fieldName->childCount(), 2);
        QCOMPARE(fieldName->child(1)->object(), editor->edFieldName->lineEdit());
        QCOMPARE(fieldName->indexOfChild(fieldName->child(0)), 0);

        std::unique_ptr<CommandsWindow> commands(CommandsWindow::Instance());
        commands->pmKey->setCurrentIndex(1);
        QAccessibleInterface* key = QAccessible::queryAccessibleInterface(commands->pmKey);
        QCOMPARE(key->text(QAccessible::Name), commands->pmKey->accessibleName());
        QCOMPARE(key->text(QAccessible::Value), commands->pmKey->currentText());
        QVERIFY(key->text(QAccessible::Name) != key->text(QAccessible::Value));
    }

    // The colour well in the preferences: a button named by its label, with
    // its colour as value and description, whose press opens the picker (once
    // the screen reader's request is answered).
    void colourWellIsAButtonThatTellsItsColour() {
        std::unique_ptr<PrefsWindow> prefs(PrefsWindow::Instance());
        Shown(prefs.get());
        SmartColorWell* well = prefs->ColourPick;
        QAccessibleInterface* described = QAccessible::queryAccessibleInterface(well);
        QCOMPARE(described->role(), QAccessible::Button);
        QCOMPARE(described->text(QAccessible::Name), QStringLiteral("Auto-complete window background colour"));
        well->setColorFromHexString(QStringLiteral("#12ab3c"));
        QCOMPARE(described->text(QAccessible::Value), QStringLiteral("#12AB3C"));
        QCOMPARE(described->text(QAccessible::Description), QStringLiteral("#12AB3C"));

        int asked = 0;
        SmartColorWell::SelectColor = [&asked](const QColor&, const QString&) {
            ++asked;
            return QColor(0x20, 0x40, 0x60);
        };
        QVERIFY(described->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        described->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(asked, 0);
        QTRY_COMPARE(asked, 1);
        QCOMPARE(described->text(QAccessible::Description), QStringLiteral("#204060"));
        SmartColorWell::SelectColor = nullptr;
    }

    // Where a sighted user sees the padlock, a screen reader hears that the
    // entry has a secure code; the ID beside the name is not heard.
    void securedEntryIsDescribed() {
        const qint64 category = harness->AddCategory(QStringLiteral("Work"));
        MainWindowHarness::Entry secured;
        secured.description = QStringLiteral("VPN");
        secured.secureCode = QStringLiteral("1234");
        harness->AddEntry(category, secured);
        harness->AddEntry(category, QStringLiteral("Mail"));
        MainWindow* w = harness->window;
        w->UpdateCategoryList(0);
        QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(w->PasswordListBox)->tableInterface();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->columnCount(), 1);
        QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("Mail"));
        QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Description), QString());
        QCOMPARE(table->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("VPN"));
        QCOMPARE(table->cellAt(1, 0)->text(QAccessible::Description), QStringLiteral("Has a secure code"));
    }

    // Every control of the preferences is named by its own caption (or the
    // label before it), and only that label is tied to it: the note under
    // the double-click switch describes the switch and is not its label,
    // which a screen reader would speak in place of the caption. The
    // master-password buttons say what they act on.
    void preferencesTellWhatEachControlIs() {
        std::unique_ptr<PrefsWindow> prefs(PrefsWindow::Instance());
        const QList<std::pair<QWidget*, QString>> named{
            {prefs->TabPanel1->tabBar(), u"General"_s},  // the page shown
            {prefs->cbConfirm, u"Confirm deletions"_s},
            {prefs->cbPermDelete, u"Save deleted passwords"_s},
            {prefs->btnManage, u"Manage deleted passwords"_s},
            {prefs->cbClearAfterQuit, u"Clear clipboard when application quits"_s},
            {prefs->cbDoubleClickEdit, u"Double-clicking password list edits the password"_s},
            {prefs->cbCloseAuto, u"Close auto-complete window after auto-complete used"_s},
            {prefs->ColourPick, u"Auto-complete window background colour"_s},
            {prefs->btnSet, u"Set master password"_s},
            {prefs->btnRemove, u"Remove master password"_s},
            {prefs->cbMaster, u"Require master password when restoring app window"_s},
            {prefs->edLocation, u"Location of password database"_s},
            {prefs->btnBrowse, u"Choose a folder location"_s},
            {prefs->btnVacuum, u"Defrag"_s},
            {prefs->btnBackup, u"Backup"_s},
            {prefs->Canvas2, u"Help"_s},
            {prefs->btnSave, u"OK"_s},
            {prefs->btnCancel, u"Cancel"_s}};
        QList<QWidget*> inTable;
        for (const auto& [control, name] : named)
            inTable << control;
        for (QWidget* control : prefs->findChildren<QWidget*>()) {
            bool part = false;
            for (QWidget* up = control->parentWidget(); up && up != prefs.get() && !part; up = up->parentWidget())
                part = IsControl(up);
            if (IsControl(control) && !part)
                QVERIFY2(inTable.contains(control), qPrintable(Describe(control)));
        }
        for (const auto& [control, name] : named) {
            QCOMPARE(SpokenName(control), name);
            QAccessibleInterface* described = QAccessible::queryAccessibleInterface(control);
            for (const auto& [label, relation] : described->relations(QAccessible::Label)) {
                QString labelText = label->text(QAccessible::Name).trimmed();
                if (labelText.endsWith(u':'))
                    labelText.chop(1);
                QVERIFY2(labelText == name, qPrintable(Describe(control) + u" is labelled by "_s + labelText));
            }
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(prefs->cbDoubleClickEdit)->text(QAccessible::Description),
                 QStringLiteral("Otherwise a double-click starts Launch"));
        QCOMPARE(prefs->btnSet->text(), QStringLiteral("Set"));
        QCOMPARE(prefs->btnRemove->text(), QStringLiteral("Remove"));
    }

    void hiddenTextIsNeverTold_data() {
        QTest::addColumn<Builder>("build");
        QTest::addColumn<QString>("field");
        QTest::newRow("log-in") << Builder([] { return LogInWindow::Instance(); }) << "edPassword";
        QTest::newRow("new master password") << Builder([] { return ChangeMasterWindow::Instance(); }) << "edNew";
        QTest::newRow("remove master password")
            << Builder([] { return RemoveMasterWindow::Instance(); }) << "edCurrent";
        QTest::newRow("secure code") << Builder([] { return new SecureCodeWindow; }) << "edSecureCode";
        QTest::newRow("entry's secure code") << Builder([] {
            PasswordWindow::Instance()->cbReveal->setChecked(false);
            return PasswordWindow::Instance();
        }) << "edSecureCode";
    }

    // What an accessibility client may ask of a field that hides its text,
    // and the events it is sent about it, hold no character of that text:
    // each change goes out in the field's mask characters. A field that
    // shows its text tells it as it is. (The events as a client on the bus
    // receives them: xtst_a11y_hidden_text.)
    void hiddenTextIsNeverTold() {
        QFETCH(Builder, build);
        QFETCH(QString, field);
        std::unique_ptr<QWidget> window(build());
        auto* secret = window->findChild<QLineEdit*>(field);
        QVERIFY(secret);
        QCOMPARE(secret->echoMode(), QLineEdit::Password);
        const QString typed = QStringLiteral("4321");
        secret->setText(typed);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(secret);
        QAccessibleTextInterface* text = face->textInterface();
        QStringList answers{face->text(QAccessible::Name), face->text(QAccessible::Value),
                            face->text(QAccessible::Description), text->text(0, text->characterCount())};
        for (int offset = 0; offset < typed.size(); ++offset)
            for (QAccessible::TextBoundaryType unit : {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                                       QAccessible::LineBoundary, QAccessible::NoBoundary}) {
                int start = 0;
                int end = 0;
                answers << text->textAtOffset(offset, unit, &start, &end)
                        << text->textBeforeOffset(offset, unit, &start, &end)
                        << text->textAfterOffset(offset, unit, &start, &end);
            }
        for (const QChar digit : typed)
            QVERIFY2(!answers.join(u'|').contains(digit), qPrintable(answers.join(u'|')));

        const QChar mask(secret->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, secret));
        QAccessibleTextInsertEvent inserted(secret, 4, QStringLiteral("5"));
        QAccessibleTextRemoveEvent removed(secret, 3, QStringLiteral("15"));
        QAccessibleTextUpdateEvent updated(secret, 0, typed, QStringLiteral("876"));
        QAccessibleValueChangeEvent value(secret, typed);
        QAccessibleTextCursorEvent caret(secret, 2);
        QStringList told;
        for (QAccessibleEvent* event :
             std::initializer_list<QAccessibleEvent*>{&inserted, &removed, &updated, &value}) {
            const std::unique_ptr<QAccessibleEvent> masked = HiddenTextAccessibility::Masked(event);
            QVERIFY(masked);
            QCOMPARE(masked->object(), secret);
            told << Told(masked.get());
        }
        QCOMPARE(told, (QStringList{u"insert 4 "_s + mask, u"remove 3 "_s + QString(2, mask),
                                    u"update 0 "_s + QString(4, mask) + u" -> "_s + QString(3, mask),
                                    u"value "_s + QString(4, mask)}));
        // Where the caret is says nothing of the text: it goes as it is.
        QVERIFY(!HiddenTextAccessibility::Masked(&caret));
        // Revealed, the field shows its text and tells it.
        secret->setEchoMode(QLineEdit::Normal);
        QVERIFY(!HiddenTextAccessibility::Masked(&inserted));
    }

private:
    std::unique_ptr<MainWindowHarness> harness;
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
