// Every window as a user first sees it: no caption cut off (a list heading
// too long for its column ends in "…", a tool bar shows every button, a
// message's text shows whole), no control outside the window or a part of
// it that cuts it off, or pressed against its neighbour, no label lying over
// another, every input named for screen readers, and nothing larger than a
// 1280x1024 desktop.
// CMake runs it again at a font DPI of 144 and at a scale of 2.
#include "autofill/CommandsWindow.h"
#include "autofill/LaunchWindow.h"
#include "autofill/PauseWindow.h"
#include "browse/DeletedViewWindow.h"
#include "browse/DeletedWindow.h"
#include "browse/FindWindow.h"
#include "controls/ElidedLabel.h"
#include "controls/ScrollingLabel.h"
#include "core/AboutWindow.h"
#include "core/Globals.h"
#include "core/NotifyBoxWindow.h"
#include "core/Pictures.h"
#include "core/YesNoWindow.h"
#include "data/SupPrefs.h"
#include "editing/CategoryWindow.h"
#include "editing/GenerateWindow.h"
#include "editing/MoveToWindow.h"
#include "editing/PasswordWindow.h"
#include "lists/ElidingHeadingStyle.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "security/ChangeMasterWindow.h"
#include "security/LogInWindow.h"
#include "security/RemoveMasterWindow.h"
#include "security/SecureCodeWindow.h"
#include "settings/ConvertOldDBWindow.h"
#include "settings/PrefsWindow.h"
#include "support/MainWindowHarness.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolTip>

#include <functional>
#include <limits>

using Builder = std::function<QWidget*()>;
Q_DECLARE_METATYPE(Builder)

namespace {

const QSize kDesktop(1280, 1024);

// A control draws its own inside: what lies within it is not looked at.
bool IsControl(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QAbstractScrollArea*>(widget) || qobject_cast<const QProgressBar*>(widget) ||
           qobject_cast<const QTabBar*>(widget) || qobject_cast<const QLabel*>(widget);
}

// A ScrollingLabel scrolls, yet is a label (a message's text), no input.
bool IsInput(const QWidget* widget) {
    if (qobject_cast<const ScrollingLabel*>(widget))
        return false;
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QAbstractScrollArea*>(widget) ||
           qobject_cast<const QProgressBar*>(widget);
}

bool InsideControl(const QWidget* widget, const QWidget* window) {
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        if (IsControl(up))
            return true;
    return false;
}

// The window's own controls, in creation order, without the parts of composite ones.
QList<QWidget*> Controls(QWidget* window) {
    QList<QWidget*> found;
    for (QWidget* child : window->findChildren<QWidget*>())
        if (IsControl(child) && !InsideControl(child, window))
            found << child;
    return found;
}

QString Name(const QWidget* widget) {
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    return QString::fromLatin1(widget->metaObject()->className());
}

QRect InWindow(const QWidget* widget, const QWidget* window) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// The widget between the control and its window whose edge cuts the
// control off (it shows only what lies within it), null when none does.
const QWidget* CuttingParent(const QWidget* control, const QWidget* window) {
    const QRect place = InWindow(control, window);
    for (const QWidget* up = control->parentWidget(); up && up != window; up = up->parentWidget())
        if (!InWindow(up, window).contains(place))
            return up;
    return nullptr;
}

bool NamedForScreenReaders(const QWidget* input, const QList<QWidget*>& controls) {
    if (!input->accessibleName().trimmed().isEmpty())
        return true;
    for (const QWidget* control : controls)
        if (const auto* label = qobject_cast<const QLabel*>(control); label && label->buddy() == input)
            return true;
    return false;
}

// A list heading too long for its column that would be cut rather than end
// in "…", "" when there is none.
QString HeadingFault(const QAbstractItemView* list) {
    const auto* table = qobject_cast<const QTableView*>(list);
    const QHeaderView* headings = table ? table->horizontalHeader() : nullptr;
    if (!headings || headings->isHidden() || qobject_cast<const ElidingHeadingStyle*>(headings->style()))
        return QString();
    for (int section = 0; section < headings->count(); ++section) {
        if (headings->isSectionHidden(section))
            continue;
        const QString text = headings->model()->headerData(section, Qt::Horizontal).toString();
        const int needed = headings->fontMetrics().horizontalAdvance(text) +
                           2 * headings->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, headings);
        if (needed > headings->sectionSize(section))
            return QStringLiteral("heading %1 cut without an ellipsis, needs width %2, has %3")
                .arg(section)
                .arg(needed)
                .arg(headings->sectionSize(section));
    }
    return QString();
}

// A caption that needs more room than it has, "" when it fits.
QString CaptionFault(const QWidget* control) {
    if (const auto* list = qobject_cast<const QAbstractItemView*>(control))
        return HeadingFault(list);
    // A message's text scrolls only for a word too long for any line; the
    // texts shown here have none, so they must show whole.
    if (const auto* text = qobject_cast<const ScrollingLabel*>(control)) {
        const int needed = text->Label()->heightForWidth(text->viewport()->width());
        if (text->horizontalScrollBar()->isVisible() || text->verticalScrollBar()->isVisible() ||
            needed > text->viewport()->height())
            return QStringLiteral("text scrolls, needs height %1, has %2").arg(needed).arg(text->viewport()->height());
        return QString();
    }
    const QSize hint = control->sizeHint();
    // Cut short on purpose, with "…" and the whole text as its tool tip.
    if (qobject_cast<const ElidedLabel*>(control))
        return QString();
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        if (label->text().isEmpty())
            return QString();
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            return needed > label->height() ? QStringLiteral("needs height %1, has %2").arg(needed).arg(label->height())
                                            : QString();
        }
    } else if (qobject_cast<const QLineEdit*>(control) || qobject_cast<const QComboBox*>(control)) {
        // A one-line box lower than its text cuts the letters off.
        return control->height() < hint.height()
                   ? QStringLiteral("text cut, needs height %1, has %2").arg(hint.height()).arg(control->height())
                   : QString();
    } else if (!qobject_cast<const QAbstractButton*>(control)) {
        return QString();
    }
    if (hint.width() > control->width())
        return QStringLiteral("needs width %1, has %2").arg(hint.width()).arg(control->width());
    return QString();
}

// Everything wrong with the window as it is now shown.
QStringList Faults(QWidget* window) {
    QStringList faults;
    if (window->width() > kDesktop.width() || window->height() > kDesktop.height())
        faults << QStringLiteral("window %1x%2 is larger than the desktop").arg(window->width()).arg(window->height());
    // Qt's default maximum length would cut a longer text without a word.
    for (const QLineEdit* field : window->findChildren<QLineEdit*>())
        if (field->maxLength() != std::numeric_limits<int>::max())
            faults << Name(field) + QStringLiteral(": keeps only %1 characters").arg(field->maxLength());
    // A tool bar narrower than its buttons hides the last behind an arrow.
    for (const QToolBar* bar : window->findChildren<QToolBar*>())
        if (bar->isVisibleTo(window) && bar->sizeHint().width() > bar->width())
            faults << Name(bar) + QStringLiteral(": buttons hidden, needs width %1, has %2")
                                      .arg(bar->sizeHint().width())
                                      .arg(bar->width());
    const QList<QWidget*> controls = Controls(window);
    QList<QPair<QWidget*, QRect>> shown;
    QList<QPair<QWidget*, QRect>> labels;
    for (QWidget* control : controls) {
        if (IsInput(control) && !NamedForScreenReaders(control, controls))
            faults << Name(control) + QStringLiteral(": no name for screen readers");
        if (!control->isVisibleTo(window))
            continue;
        const QRect place = InWindow(control, window);
        // Wholly beyond the edge is put away on purpose (the small auto-complete
        // window keeps its details there); partly beyond is cut off.
        if (!window->rect().intersects(place))
            continue;
        if (!window->rect().contains(place))
            faults << Name(control) + QStringLiteral(": partly outside the window");
        else if (const QWidget* cut = CuttingParent(control, window))
            faults << Name(control) + QStringLiteral(": partly outside ") + Name(cut);
        if (const QString caption = CaptionFault(control); !caption.isEmpty())
            faults << Name(control) + QStringLiteral(": caption cut, ") + caption;
        if (qobject_cast<QLabel*>(control))
            labels.append({control, place});
        else
            shown.append({control, place});
    }
    // A pixel of air at least between neighbours: pressed together they read as one.
    for (int a = 0; a < shown.size(); ++a)
        for (int b = a + 1; b < shown.size(); ++b)
            if (shown[a].second.adjusted(-1, -1, 1, 1).intersects(shown[b].second))
                faults << Name(shown[a].first) + QStringLiteral(" touches ") + Name(shown[b].first);
    // A label may sit right against its neighbour (lines of text stack),
    // but one lying over another control or label is partly hidden by it.
    for (int a = 0; a < labels.size(); ++a) {
        for (int b = a + 1; b < labels.size(); ++b)
            if (labels[a].second.intersects(labels[b].second))
                faults << Name(labels[a].first) + QStringLiteral(" overlaps ") + Name(labels[b].first);
        for (const auto& [control, place] : std::as_const(shown))
            if (labels[a].second.intersects(place) && !control->isAncestorOf(labels[a].first))
                faults << Name(labels[a].first) + QStringLiteral(" overlaps ") + Name(control);
    }
    return faults;
}

QWidget* Shown(QWidget* window) {
    window->show();
    QCoreApplication::processEvents();
    return window;
}

QWidget* WithTab(PrefsWindow* window, int tab) {
    window->TabPanel1->setCurrentIndex(tab);
    return Shown(window);
}

QWidget* LargeLaunchWindow() {
    auto* window = new LaunchWindow;
    window->LargeWindow();
    window->InfoStr();
    return Shown(window);
}

// The longest line the window shows over its list: both keys down.
QWidget* WarningLaunchWindow() {
    auto* window = new LaunchWindow;
    window->LargeWindow();
    window->ShowInfo(
        QStringLiteral("CAPSLOCK is on, SHIFT is pressed, auto-complete will not work correctly.\n"
                       "Right-click fields for copy to clipboard menu."));
    return Shown(window);
}

// The converter's longer caption, after a run that failed.
QWidget* FailedConverter() {
    ConvertOldDBWindow* window = ConvertOldDBWindow::Instance();
    window->StaticText1->setText(
        QStringLiteral("There were errors, please copy the text below and email to the program author at ") +
        ConvertOldDBWindow::ContactAddress());
    return Shown(window);
}

// The record view as it shows a trashed entry, every box filled.
QWidget* FilledRecordView() {
    DeletedViewWindow* window = DeletedViewWindow::Instance();
    window->edDescription->setText(QStringLiteral("Online banking"));
    Globals::FieldsToListBox(QStringLiteral("Username\nPassword\nURL"),
                             QStringLiteral("anna\nsecret\nhttps://bank.example/"),
                             QStringLiteral("False\nTrue\nFalse"), window->Listbox1);
    window->edFile->setText(QStringLiteral("/home/anna/Documents/bank.pdf"));
    window->edNotes->setPlainText(QStringLiteral("Card ends in 4711."));
    window->edCmd->setText(QStringLiteral("<Username>TAB<Password>TAB<URL>ENTER"));
    window->FitToTexts();
    return Shown(window);
}

// The main window placed as at a start, with the size it had when the text
// was smaller: it grows until its tool bar shows every button.
QWidget* MainWindowRememberedSmall() {
    SupPrefs::PutPref(QStringLiteral("prefW"), QStringLiteral("300"));
    SupPrefs::PutPref(QStringLiteral("prefH"), QStringLiteral("120"));
    MainWindow* window = MainWindow::Instance();
    window->SetWindowPos();
    return Shown(window);
}

// A message or question as its function shows it, sized for its text.
QWidget* Message(NotifyWindow* window, const QPixmap& icon) {
    window->Canvas1->setPixmap(icon);
    window->stMsg->setText(
        QStringLiteral("The database could not be moved to the folder you chose.\nThe old database is still in "
                       "use and nothing was changed."));
    DialogBase::FitHeight(window);
    return Shown(window);
}

QWidget* Question() {
    auto* window = new YesNoWindow;
    window->stMsg->setText(
        QStringLiteral("Are you sure you want to delete the category \"Online banking\" and every entry in it?"));
    DialogBase::FitHeight(window);
    return Shown(window);
}

// The prompt for an entry whose description is far wider than the window.
QWidget* LongSecureCodePrompt() {
    auto* window = new SecureCodeWindow;
    window->stDescription->setText(
        QStringLiteral("\"Online banking at Example Savings and Loan Association of "
                       "Greater Brindlecove, business account\""));
    return Shown(window);
}

}  // namespace

class TestWindowLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windows_data() {
        QTest::addColumn<Builder>("build");
        QTest::addColumn<qreal>("fontScale");
        const QList<std::pair<const char*, Builder>> windows = {
            {"trash", Builder([] { return Shown(DeletedWindow::Instance()); })},
            {"record view", Builder([] { return Shown(DeletedViewWindow::Instance()); })},
            {"record view, filled", Builder(FilledRecordView)},
            {"find", Builder([] { return Shown(FindWindow::Instance()); })},
            {"preferences, general", Builder([] { return WithTab(PrefsWindow::Instance(), 0); })},
            {"preferences, database", Builder([] { return WithTab(PrefsWindow::Instance(), 1); })},
            {"converter", Builder([] { return Shown(ConvertOldDBWindow::Instance()); })},
            {"converter, failed", Builder(FailedConverter)},
            {"auto-complete, small", Builder([] { return Shown(new LaunchWindow); })},
            {"auto-complete, large", Builder(LargeLaunchWindow)},
            {"auto-complete, warning", Builder(WarningLaunchWindow)},
            {"pause", Builder([] { return Shown(new PauseWindow); })},
            {"commands", Builder([] { return Shown(CommandsWindow::Instance()); })},
            {"entry editor", Builder([] { return Shown(PasswordWindow::Instance()); })},
            {"generator", Builder([] { return Shown(GenerateWindow::Instance()); })},
            {"category", Builder([] { return Shown(CategoryWindow::Instance()); })},
            {"move", Builder([] { return Shown(MoveToWindow::Instance()); })},
            {"main window", Builder([] { return Shown(MainWindow::Instance()); })},
            {"main window, remembered small", Builder(MainWindowRememberedSmall)},
            {"log-in", Builder([] { return Shown(LogInWindow::Instance()); })},
            {"secure code", Builder(LongSecureCodePrompt)},
            {"change master password", Builder([] { return Shown(ChangeMasterWindow::Instance()); })},
            {"remove master password", Builder([] { return Shown(RemoveMasterWindow::Instance()); })},
            {"about", Builder([] { return Shown(AboutWindow::Instance()); })},
            {"message", Builder([] { return Message(new NotifyWindow, info_48()); })},
            {"message box", Builder([] { return Message(new NotifyBoxWindow, close_48()); })},
            {"question", Builder(Question)},
        };
        // As installed, and with the larger text a user may choose, unless
        // the screen's text is large already (a font DPI above 96).
        const bool largeText = QGuiApplication::primaryScreen()->logicalDotsPerInch() > 96.5;
        for (const qreal scale : {1.0, 1.3})
            if (scale == 1.0 || !largeText)
                for (const auto& [name, build] : windows)
                    QTest::addRow("%s, text x%.1f", name, scale) << build << scale;
    }

    void windows() {
        QFETCH(Builder, build);
        QFETCH(qreal, fontScale);
        const QFont usual = QApplication::font();
        QVERIFY(usual.pointSizeF() > 0);
        QFont larger = usual;
        larger.setPointSizeF(usual.pointSizeF() * fontScale);
        QApplication::setFont(larger);
        const auto restore = qScopeGuard([&usual] { QApplication::setFont(usual); });
        MainWindowHarness harness;
        harness.Start();
        QPointer<QWidget> window(build());
        const QStringList faults = Faults(window);
        if (window && window != harness.window)
            delete window.data();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // The record view's file and commands show whole and from their start,
    // at every text size, as they do with the usual one.
    void recordViewShowsItsLinesWhole() {
        MainWindowHarness harness;
        harness.Start();
        std::unique_ptr<QWidget> window(FilledRecordView());
        auto* view = static_cast<DeletedViewWindow*>(window.get());
        for (QLineEdit* box : {view->edFile, view->edCmd}) {
            QCOMPARE(box->cursorPosition(), 0);
            // The text's end comes into sight without scrolling it.
            const auto cursorAt = [box] { return box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(); };
            const int start = cursorAt();
            box->setCursorPosition(int(box->text().size()));
            QVERIFY2(cursorAt() - start == box->fontMetrics().horizontalAdvance(box->text()),
                     qPrintable(box->objectName()));
        }
    }

    // Tab walks the tabs, the page's controls, then help, OK and Cancel; the window
    // opens on its first switch, so a stray Space or Return changes nothing.
    void preferencesTabOrder() {
        MainWindowHarness harness;
        harness.Start();
        std::unique_ptr<PrefsWindow> window(PrefsWindow::Instance());
        Shown(window.get());
        QCOMPARE(window->focusWidget(), static_cast<QWidget*>(window->cbConfirm));
        const QList<QWidget*> controls = Controls(window.get());
        QStringList order;
        for (QWidget* at = window->cbConfirm->nextInFocusChain(); at != window->cbConfirm; at = at->nextInFocusChain())
            if ((at->focusPolicy() & Qt::TabFocus) && controls.contains(at))
                order << at->objectName();
        const QStringList expected = {QStringLiteral("cbPermDelete"),     QStringLiteral("btnManage"),
                                      QStringLiteral("cbClearAfterQuit"), QStringLiteral("cbDoubleClickEdit"),
                                      QStringLiteral("cbCloseAuto"),      QStringLiteral("btnSet"),
                                      QStringLiteral("btnRemove"),        QStringLiteral("cbMaster"),
                                      QStringLiteral("edLocation"),       QStringLiteral("btnBrowse"),
                                      QStringLiteral("btnVacuum"),        QStringLiteral("btnBackup"),
                                      QStringLiteral("Canvas2"),          QStringLiteral("btnSave"),
                                      QStringLiteral("btnCancel"),        QStringLiteral("qt_tabwidget_tabbar")};
        QCOMPARE(order, expected);
    }

    // A heading wider than its list, as the entry list's is with large text
    // and a long category name, ends in "…": it is drawn as the shortened
    // text would be.
    void headingTooLongEndsInEllipsis() {
        const QString heading = QStringLiteral("Passwords - Online banking");
        ListBox list(1);
        list.SetHeading(0, heading);
        list.resize(120, 120);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QHeaderView* headings = list.horizontalHeader();
        QStyleOptionHeader option;
        option.initFrom(headings);
        option.rect = QRect(0, 0, headings->sectionSize(0), headings->height());
        option.text = heading;
        const int room = headings->style()->subElementRect(QStyle::SE_HeaderLabel, &option, headings).width();
        const QString shortened = headings->fontMetrics().elidedText(heading, Qt::ElideRight, room);
        QVERIFY(shortened.endsWith(QChar(0x2026)));
        const QImage drawn = headings->grab().toImage();
        list.SetHeading(0, shortened);
        QCOMPARE(headings->grab().toImage(), drawn);
        list.SetHeading(0, heading.left(shortened.size() - 1));  // cut, without "…"
        QVERIFY(headings->grab().toImage() != drawn);
    }

    // A list cell too narrow for its text shows the whole text, as text, when
    // hovered; a cell that shows all of it has no tip.
    void cutCellsShowWholeText() {
        ListBox list(2);
        list.SetColumnWidths(QStringLiteral("50%,50%"));
        list.resize(240, 120);
        list.AddRow(
            {QStringLiteral("fits"), QStringLiteral("<Username> of a name far too long for half of this list")});
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const auto hover = [&list](int column) {
            const QPoint centre = list.visualRect(list.model()->index(0, column)).center();
            QHelpEvent help(QEvent::ToolTip, centre, list.viewport()->mapToGlobal(centre));
            QCoreApplication::sendEvent(list.viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(hover(0), QString());
        QVERIFY2(hover(1).contains(QStringLiteral("&lt;Username&gt; of a name far too long for half of this list")),
                 qPrintable(QToolTip::text()));
    }
};

QTEST_MAIN(TestWindowLayout)
#include "tst_window_layout.moc"
