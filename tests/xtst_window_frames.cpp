// Title-bar buttons as the window manager sees them, under openbox: the
// Motif hints each kind of window carries, whether it has a title bar, and
// what openbox itself offers (_NET_WM_ALLOWED_ACTIONS). And modal windows
// (messages, questions, dialogs) as the window manager sees them: transient
// for the window the user came from, minimised and restored with it, and
// messages shown over it.

#include "core/DialogBase.h"
#include "core/Globals.h"
#include "core/NotifyWindow.h"
#include "core/YesNoWindow.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/WindowFrame.h"
#include "settings/PrefsWindow.h"
#include "support/MainWindowHarness.h"
#include "xtst_support.h"
#include "xtst_window_manager.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <X11/keysym.h>

#include <functional>
#include <memory>

using namespace xtst;

namespace {

// A dialog of one frame kind at a fixed size, as the program's dialogs are.
class Probe : public DialogBase {
public:
    explicit Probe(Frame frame) {
        SetUpWindow(QStringLiteral("Probe"), QStringLiteral("Probe"), frame);
        setAttribute(Qt::WA_DeleteOnClose, false);
        FixSize(this, 300, 120);
    }
};

// The message or question that is up, once it is on the screen.
QWidget* ShownMessage() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!qobject_cast<NotifyWindow*>(modal) && !qobject_cast<YesNoWindow*>(modal))
        return nullptr;
    return modal->windowHandle() && modal->windowHandle()->isExposed() ? modal : nullptr;
}

void Dismiss(QWidget* message) {
    if (auto* notify = qobject_cast<NotifyWindow*>(message))
        notify->btnOk->click();
    else
        qobject_cast<YesNoWindow*>(message)->btnNo->click();
}

}  // namespace

class TestWindowFrames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void buttonsAsTheWindowManagerSeesThem_data();
    void buttonsAsTheWindowManagerSeesThem();
    void noMessageOrQuestionOffersMinimiseOrMaximise_data();
    void noMessageOrQuestionOffersMinimiseOrMaximise();
    void messageStaysWithTheWindowItCameFrom_data();
    void messageStaysWithTheWindowItCameFrom();
    void minimisingAModalWindowMinimisesItsWindow_data();
    void minimisingAModalWindowMinimisesItsWindow();
    void cleanup();

private:
    // Runs a step from the event loop (inside whatever modal loop runs then)
    // once `ready` finds its window.
    void When(std::function<QWidget*()> ready, std::function<void(QWidget*)> step);
    // Starts the program with its main window active and holding the keyboard.
    bool StartProgram(const QString& entry = QString(), const QString& secureCode = QString());
    void ClickTakesTheKeyboard(QWidget* message);

    xtst::WindowManager manager_;
    std::unique_ptr<MainWindowHarness> program_;
    std::unique_ptr<QObject> pending_;
};

void TestWindowFrames::initTestCase() {
    QString why;
    if (!manager_.Start(&why))
        QSKIP(qPrintable(why));
    const char* wrong = "";
    QVERIFY2(FramesWhatMaps(&wrong), wrong);
}

void TestWindowFrames::buttonsAsTheWindowManagerSeesThem_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<long>("functions");  // besides moving
    QTest::addColumn<bool>("titleBar");
    using F = WindowFrame;
    QTest::newRow("fixed dialog: minimise and close, no maximise")
        << "standard" << (F::FunctionMinimise | F::FunctionClose) << true;
    QTest::newRow("about: close only") << "close" << long(F::FunctionClose) << true;
    QTest::newRow("log-in: no button") << "title" << 0L << true;
    QTest::newRow("message window: no minimise, no button") << "message" << 0L << true;
    QTest::newRow("question: close only") << "question" << long(F::FunctionClose) << true;
    QTest::newRow("floating: no title bar, so no button anywhere") << "floating" << 0L << false;
}

void TestWindowFrames::buttonsAsTheWindowManagerSeesThem() {
    QFETCH(QString, kind);
    QFETCH(long, functions);
    QFETCH(bool, titleBar);
    std::unique_ptr<QDialog> window;
    if (kind == QLatin1String("message"))
        window = std::make_unique<NotifyWindow>();
    else if (kind == QLatin1String("question"))
        window = std::make_unique<YesNoWindow>();
    else
        window = std::make_unique<Probe>(kind == QLatin1String("standard") ? DialogBase::Frame::Standard
                                         : kind == QLatin1String("close")  ? DialogBase::Frame::CloseOnly
                                         : kind == QLatin1String("title")  ? DialogBase::Frame::TitleOnly
                                                                           : DialogBase::Frame::Floating);
    if (kind == QLatin1String("message") || kind == QLatin1String("question"))
        DialogBase::FitHeight(window.get());  // as they do before they show their text
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    Display* display = xtst::TestDisplay();
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    // The hints settle after Qt's own, and openbox frames the window after them.
    QList<long> hints;
    QList<long> extents;
    QTRY_VERIFY_WITH_TIMEOUT(
        (hints = WindowProperty(window.get(), "_MOTIF_WM_HINTS", motif)).size() == 5 &&
            (hints[1] & ~(WindowFrame::FunctionMove | WindowFrame::FunctionResize)) == functions &&
            (extents = WindowProperty(window.get(), "_NET_FRAME_EXTENTS", XA_CARDINAL)).size() == 4 &&
            (extents[2] > extents[3]) == titleBar,
        20000);

    QCOMPARE(hints[0], long(WindowFrame::HintFunctions | WindowFrame::HintDecorations));
    QVERIFY(hints[1] & WindowFrame::FunctionMove);
    QCOMPARE(bool(hints[2] & WindowFrame::DecorTitle), titleBar);
    QCOMPARE(bool(hints[2] & WindowFrame::DecorMinimise), bool(functions & WindowFrame::FunctionMinimise));
    QVERIFY(!(hints[2] & WindowFrame::DecorMaximise));

    // What openbox offers. It takes resizing from the Motif hints and the
    // size hints (minimum equal to maximum), and maximising goes with
    // resizing; it never takes minimising, maximising or closing from the
    // Motif hints. Its stock title layout ("NLIMC") then draws the maximise
    // button inert beside a minimise button. The one titled type it offers
    // neither on is a tool bar's, which messages and questions wear there. A
    // window without title bar shows no button whatever openbox offers.
    if (!titleBar)
        return;
    QStringList actions;
    const auto offered = [&actions](const char* action) { return actions.contains(QLatin1String(action)); };
    QTRY_VERIFY2_WITH_TIMEOUT(
        (actions = AtomNames(WindowProperty(window.get(), "_NET_WM_ALLOWED_ACTIONS", XA_ATOM)),
         offered("_NET_WM_ACTION_MOVE") && !offered("_NET_WM_ACTION_RESIZE") &&
             !offered("_NET_WM_ACTION_MAXIMIZE_HORZ") && !offered("_NET_WM_ACTION_MAXIMIZE_VERT")),
        qPrintable(actions.join(u' ')), 20000);
    const bool minimise = functions & WindowFrame::FunctionMinimise;
    const bool message = kind == QLatin1String("message") || kind == QLatin1String("question");
    if (!minimise && !message)
        QEXPECT_FAIL("", "openbox 3.6 offers minimise on every titled window but a tool bar's", Continue);
    QCOMPARE(offered("_NET_WM_ACTION_MINIMIZE"), minimise);
    if (message)
        ClickTakesTheKeyboard(window.get());
}

// Openbox gives a tool bar's window the keyboard on a click in its title
// bar only: a message or question asks for it itself when clicked anywhere,
// as a user who came back to it expects.
void TestWindowFrames::ClickTakesTheKeyboard(QWidget* message) {
    QWidget other;
    other.setWindowTitle(QStringLiteral("Elsewhere"));
    other.setGeometry(0, 0, 120, 60);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    AskWindowManager(&other, "_NET_ACTIVE_WINDOW", 2);
    QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow() && !message->isActiveWindow(), 20000);
    auto* text = message->findChild<QLabel*>(QStringLiteral("stMsg"));
    QVERIFY(text);
    xtst::Click(text->mapToGlobal(text->rect().center()));
    QTRY_VERIFY_WITH_TIMEOUT(message->isActiveWindow(), 20000);
}

// Every message and question the program shows, as it shows them (through
// Globals, and the delete question from its command), framed by openbox:
// none offers to be minimised or maximised; a question keeps its close box.
void TestWindowFrames::noMessageOrQuestionOffersMinimiseOrMaximise_data() {
    QTest::addColumn<QString>("shown");
    QTest::newRow("information message (InfoMsg)") << "InfoMsg";
    QTest::newRow("error message (ErrorMsg)") << "ErrorMsg";
    QTest::newRow("movable information message (InfoBox)") << "InfoBox";
    QTest::newRow("movable error message (ErrorBox)") << "ErrorBox";
    QTest::newRow("question (AskUser)") << "AskUser";
    QTest::newRow("delete question: File > Delete category") << "delete";
}

void TestWindowFrames::noMessageOrQuestionOffersMinimiseOrMaximise() {
    QFETCH(QString, shown);
    QVERIFY(StartProgram());
    QStringList actions;
    bool question = false;
    bool done = false;
    When(ShownMessage, [&](QWidget* message) {
        // Framed, with whatever openbox makes of its type and hints.
        if (!ManagedFrame(message).isEmpty())
            actions = AtomNames(WindowProperty(message, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM));
        question = qobject_cast<YesNoWindow*>(message) != nullptr;
        Dismiss(message);
        done = true;
    });
    const QString text = QStringLiteral("A text of the program.");
    if (shown == QLatin1String("InfoMsg"))
        Globals::InfoMsg(text);
    else if (shown == QLatin1String("ErrorMsg"))
        Globals::ErrorMsg(text);
    else if (shown == QLatin1String("InfoBox"))
        Globals::InfoBox(text);
    else if (shown == QLatin1String("ErrorBox"))
        Globals::ErrorBox(text);
    else if (shown == QLatin1String("AskUser"))
        Globals::AskUser(text);
    else
        PressKeys({XK_Control_L, XK_d});
    QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
    const QString offered = actions.join(u' ');
    QVERIFY2(actions.contains(QLatin1String("_NET_WM_ACTION_MOVE")), qPrintable(offered));
    QVERIFY2(!actions.contains(QLatin1String("_NET_WM_ACTION_MINIMIZE")), qPrintable(offered));
    QVERIFY2(!actions.contains(QLatin1String("_NET_WM_ACTION_MAXIMIZE_HORZ")), qPrintable(offered));
    QVERIFY2(!actions.contains(QLatin1String("_NET_WM_ACTION_MAXIMIZE_VERT")), qPrintable(offered));
    QCOMPARE(question, shown == QLatin1String("AskUser") || shown == QLatin1String("delete"));
    if (question)
        QVERIFY2(actions.contains(QLatin1String("_NET_WM_ACTION_CLOSE")), qPrintable(offered));
}

void TestWindowFrames::cleanup() {
    pending_.reset();
    program_.reset();
}

void TestWindowFrames::When(std::function<QWidget*()> ready, std::function<void(QWidget*)> step) {
    if (!pending_)
        pending_ = std::make_unique<QObject>();
    auto* timer = new QTimer(pending_.get());
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, timer, [timer, ready, step] {
        QWidget* window = ready();
        if (!window)
            return;
        timer->stop();
        timer->deleteLater();
        step(window);
    });
    timer->start();
}

// Its one category, selected, is one that File > Delete category (Ctrl+D)
// asks about while it is empty; with an entry (selected), Find and Edit are
// on offer.
bool TestWindowFrames::StartProgram(const QString& entry, const QString& secureCode) {
    program_ = std::make_unique<MainWindowHarness>();
    MainWindow* main = program_->Start();
    const qint64 bank = main ? program_->AddCategory(QStringLiteral("Bank")) : -1;
    MainWindowHarness::Entry row;
    row.description = entry;
    row.secureCode = secureCode;
    if (bank < 0 || (!entry.isEmpty() && program_->AddEntry(bank, row) < 0))
        return false;
    main->UpdateCategoryList(0);
    if (!entry.isEmpty())
        main->PasswordListBox->SetListIndex(0);
    return QTest::qWaitForWindowExposed(main) && program_->Activate() && HoldsTheKeyboard(main);
}

void TestWindowFrames::messageStaysWithTheWindowItCameFrom_data() {
    QTest::addColumn<QString>("from");
    // Where the main window's top left corner is: away from the screen's
    // centre, where a message centred on the screen would be.
    QTest::addColumn<QPoint>("mainAt");
    const QPoint topLeft(40, 40);
    QTest::newRow("main window, by its shortcut") << "shortcut" << topLeft;
    QTest::newRow("main window, by a menu of the bar") << "menu" << topLeft;
    QTest::newRow("Preferences, a modal dialog over the main window") << "preferences" << topLeft;
    QTest::newRow("main window partly off the screen's bottom right") << "shortcut" << QPoint(1080, 900);
}

// The window manager learns whose message it is (WM_TRANSIENT_FOR): the
// window the user came from, not the program's hidden group leader. The
// message shows over that window and whole on the screen.
void TestWindowFrames::messageStaysWithTheWindowItCameFrom() {
    QFETCH(QString, from);
    QFETCH(QPoint, mainAt);
    QVERIFY(StartProgram());
    MainWindow* main = program_->window;
    main->move(mainAt);
    QTRY_COMPARE_WITH_TIMEOUT(main->frameGeometry().topLeft(), mainAt, 20000);

    QWidget* parent = nullptr;
    Window parentId = None;
    Window transientFor = None;
    QRect message;
    QRect parentFrame;
    QRect screen;
    bool framed = false;
    bool done = false;
    const auto check = [&](QWidget* shown) {
        // openbox frames and places the window a moment after it maps.
        message = ManagedFrame(shown);
        framed = !message.isEmpty();
        transientFor = static_cast<Window>(WindowProperty(shown, "WM_TRANSIENT_FOR", XA_WINDOW).value(0, None));
        parentId = parent ? static_cast<Window>(parent->winId()) : None;
        parentFrame = parent ? ManagedFrame(parent) : QRect();
        screen = shown->screen()->availableGeometry();
        Dismiss(shown);
        done = true;
    };
    if (from == QLatin1String("preferences")) {
        // Help > Preferences, and a message from inside it.
        When(
            [] {
                return PrefsWindow::Exists() && PrefsWindow::Instance()->isActiveWindow()
                           ? static_cast<QWidget*>(PrefsWindow::Instance())
                           : nullptr;
            },
            [&](QWidget* prefs) {
                parent = prefs;
                When(ShownMessage, check);
                Globals::InfoMsg(QStringLiteral("A message over Preferences."));
                qobject_cast<PrefsWindow*>(prefs)->btnCancel->click();
            });
        PressKeys({XK_Alt_L, XK_h});
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), 20000);
        PressKeys({XK_p});
    } else {
        parent = main;
        When(ShownMessage, check);
        // File > Delete category asks whether to.
        if (from == QLatin1String("menu")) {
            PressKeys({XK_Alt_L, XK_f});
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), 20000);
            PressKeys({XK_d});
        } else {
            PressKeys({XK_Control_L, XK_d});
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
    QVERIFY(parentId != None);
    QVERIFY(framed);
    QCOMPARE(transientFor, parentId);
    const QString where = QStringLiteral("message at %1,%2 %3x%4, its window at %5,%6 %7x%8")
                              .arg(message.x())
                              .arg(message.y())
                              .arg(message.width())
                              .arg(message.height())
                              .arg(parentFrame.x())
                              .arg(parentFrame.y())
                              .arg(parentFrame.width())
                              .arg(parentFrame.height());
    // Qt pulls a window in from the screen's edge by the frame it expects;
    // when the window manager has not yet told it the frame's width, the
    // frame's outer pixel may end past the edge. The text and buttons stay
    // whole on the screen all the same.
    QVERIFY2(screen.adjusted(-2, -2, 2, 2).contains(message), qPrintable(where));
    // Centred over its window, unless that would push it off the screen.
    if (screen.contains(parentFrame))
        QVERIFY2(parentFrame.contains(message.center()), qPrintable(where));
    else
        QVERIFY2(parentFrame.intersects(message), qPrintable(where));
}

// Minimising a modal window (a dialog) minimises the window it belongs to
// with it, so no window is left in sight that a hidden modal window blocks;
// bringing the window back brings the modal window back over it. A question
// offers no minimise: minimised with its window (by a task bar), it goes and
// comes back with it all the same.
void TestWindowFrames::minimisingAModalWindowMinimisesItsWindow_data() {
    QTest::addColumn<QString>("name");  // the modal window's objectName
    QTest::addColumn<QList<KeySym>>("keys");
    // The selected category holds one entry (Find and Edit need one); with a
    // secure code when one is given.
    QTest::addColumn<bool>("entry");
    QTest::addColumn<QString>("secureCode");
    QTest::newRow("question: File > Delete category, minimised with the main window")
        << "YesNoWindow" << QList<KeySym>{XK_Control_L, XK_d} << false << QString();
    QTest::newRow("Preferences: Help > Preferences")
        << "PrefsWindow" << QList<KeySym>{XK_Alt_L, XK_h, XK_p} << false << QString();
    QTest::newRow("entry editor: Password > Create")
        << "PasswordWindow" << QList<KeySym>{XK_Control_L, XK_n} << false << QString();
    QTest::newRow("Find: Password > Find") << "FindWindow" << QList<KeySym>{XK_Control_L, XK_f} << true << QString();
    QTest::newRow("secure-code prompt: Password > Edit")
        << "SecureCodeWindow" << QList<KeySym>{XK_Control_L, XK_e} << true << "77";
}

void TestWindowFrames::minimisingAModalWindowMinimisesItsWindow() {
    QFETCH(QString, name);
    QFETCH(QList<KeySym>, keys);
    QFETCH(bool, entry);
    QFETCH(QString, secureCode);
    QVERIFY(StartProgram(entry ? QStringLiteral("Savings") : QString(), secureCode));
    MainWindow* main = program_->window;
    Window transientFor = None;
    bool shown = false;
    bool whole = false;
    bool bothMinimised = false;
    QString statesAfterMinimise;
    bool bothBack = false;
    bool modalOnTop = false;
    bool done = false;
    const auto shownModal = [name]() -> QWidget* {
        QWidget* modal = QApplication::activeModalWidget();
        return modal && modal->objectName() == name && modal->windowHandle() && modal->windowHandle()->isExposed()
                   ? modal
                   : nullptr;
    };
    When(shownModal, [&](QWidget* modal) {
        // Shown, and active for the window manager and for Qt: an activation
        // Qt asks for after a minimise would bring the windows back.
        shown = QTest::qWaitFor(
            [modal] {
                return WindowState(modal) == NormalState && modal->isActiveWindow() &&
                       xtst::RootWindows("_NET_ACTIVE_WINDOW").value(0) == static_cast<Window>(modal->winId());
            },
            20000);
        // Whatever Qt and openbox still had to do about showing it is done
        // before the minimise is asked for.
        shown = shown && WindowManagerEvents().Settle();
        transientFor = static_cast<Window>(WindowProperty(modal, "WM_TRANSIENT_FOR", XA_WINDOW).value(0, None));
        whole = modal->screen()->availableGeometry().contains(ManagedFrame(modal));
        // WM_STATE changes come as property events on both windows.
        XSelectInput(xtst::TestDisplay(), static_cast<Window>(modal->winId()), PropertyChangeMask);
        XSelectInput(xtst::TestDisplay(), static_cast<Window>(main->winId()), PropertyChangeMask);
        // As a client asks (openbox's minimise button does the same).
        AskWindowManager(qobject_cast<YesNoWindow*>(modal) ? static_cast<QWidget*>(main) : modal, "WM_CHANGE_STATE",
                         IconicState);
        bothMinimised = WindowManagerEvents().WaitFor(
            [&] { return WindowState(modal) == IconicState && WindowState(main) == IconicState; });
        statesAfterMinimise = QStringLiteral("WM_STATE of the modal window %1, of the main window %2")
                                  .arg(WindowState(modal))
                                  .arg(WindowState(main));
        // As a task bar brings the window back: source 2, a pager.
        AskWindowManager(main, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
        bothBack = WindowManagerEvents().WaitFor(
            [&] { return WindowState(modal) == NormalState && WindowState(main) == NormalState; });
        const QList<Window> stacking = xtst::RootWindows("_NET_CLIENT_LIST_STACKING");
        modalOnTop = stacking.indexOf(static_cast<Window>(modal->winId())) >
                     stacking.indexOf(static_cast<Window>(main->winId()));
        qobject_cast<QDialog*>(modal)->reject();
        done = true;
    });
    // Keys of a bar menu go one at a time, once its menu is up.
    if (keys.first() == XK_Alt_L) {
        PressKeys({XK_Alt_L, keys[1]});
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), 20000);
        PressKeys({keys[2]});
    } else {
        PressKeys({keys[0], keys[1]});
    }
    QTRY_VERIFY_WITH_TIMEOUT(done, 40000);
    QVERIFY(shown);
    QCOMPARE(transientFor, static_cast<Window>(main->winId()));
    QVERIFY(whole);
    QVERIFY2(bothMinimised, qPrintable(statesAfterMinimise));
    QVERIFY(bothBack);
    QVERIFY(modalOnTop);
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestWindowFrames test;
    return QTest::qExec(&test, argc, argv);
}
#include "xtst_window_frames.moc"
