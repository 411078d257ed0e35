// Every window as a user first sees it: no caption cut off (a list heading
// too long for its column ends in "…", a tool bar shows every button), no control outside the window or a
// part of it that cuts it off, or pressed against its neighbour, every input
// named for screen readers, and nothing larger than a 1280x1024 desktop.
// CMake runs it again at a font DPI of 144 and at a scale of 2.
#include "autofill/CommandsWindow.h"
#include "autofill/LaunchWindow.h"
#include "autofill/PauseWindow.h"
#include "browse/DeletedViewWindow.h"
#include "browse/DeletedWindow.h"
#include "browse/FindWindow.h"
#include "controls/ElidedLabel.h"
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
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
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

bool IsInput(const QWidget* widget) {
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
        if (!qobject_cast<QLabel*>(control))
            shown.append({control, place});
    }
    // A pixel of air at least between neighbours: pressed together they read as one.
    for (int a = 0; a < shown.size(); ++a)
        for (int b = a + 1; b < shown.size(); ++b)
            if (shown[a].second.adjusted(-1, -1, 1, 1).intersects(shown[b].second))
                faults << Name(shown[a].first) + QStringLiteral(" touches ") + Name(shown[b].first);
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
            {"log-in", Builder([] { return Shown(LogInWindow::Instance()); })},
            {"secure code", Builder(LongSecureCodePrompt)},
            {"change master password", Builder([] { return Shown(ChangeMasterWindow::Instance()); })},
            {"remove master password", Builder([] { return Shown(RemoveMasterWindow::Instance()); })},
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
