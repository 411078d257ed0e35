// Title-bar buttons as the window manager sees them, under openbox: the
// Motif hints each kind of window carries, whether it has a title bar, and
// what openbox itself offers (_NET_WM_ALLOWED_ACTIONS).

#include "core/DialogBase.h"
#include "core/NotifyWindow.h"
#include "core/YesNoWindow.h"
#include "platform/WindowFrame.h"
#include "xtst_support.h"

#include <QTest>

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

QList<long> WindowProperty(QWidget* window, const char* name, Atom type) {
    Display* display = xtst::TestDisplay();
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, static_cast<Window>(window->winId()), XInternAtom(display, name, False), 0, 16, False,
                       type, &actual, &format, &items, &after, &data);
    QList<long> values;
    for (unsigned long i = 0; data && i < items; ++i)
        values << reinterpret_cast<long*>(data)[i];
    if (data)
        XFree(data);
    return values;
}

QStringList AtomNames(const QList<long>& atoms) {
    QStringList names;
    for (long atom : atoms) {
        char* name = XGetAtomName(xtst::TestDisplay(), static_cast<Atom>(atom));
        names << QString::fromLatin1(name);
        XFree(name);
    }
    return names;
}

}  // namespace

class TestWindowFrames : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void buttonsAsTheWindowManagerSeesThem_data();
    void buttonsAsTheWindowManagerSeesThem();

private:
    xtst::WindowManager manager_;
};

void TestWindowFrames::initTestCase() {
    QString why;
    if (!manager_.Start(&why))
        QSKIP(qPrintable(why));
    // openbox owns the display a moment before it frames what maps: a window
    // shown in that moment stays unframed, so wait until one is framed.
    bool framed = false;
    for (int attempt = 0; attempt < 5 && !framed; ++attempt) {
        QWidget first;
        first.show();
        framed = QTest::qWaitFor(
            [&first] { return !WindowProperty(&first, "_NET_FRAME_EXTENTS", XA_CARDINAL).isEmpty(); }, 3000);
    }
    QVERIFY2(framed, "openbox frames no window");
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
        3000);

    QCOMPARE(hints[0], long(WindowFrame::HintFunctions | WindowFrame::HintDecorations));
    QVERIFY(hints[1] & WindowFrame::FunctionMove);
    QCOMPARE(bool(hints[2] & WindowFrame::DecorTitle), titleBar);
    QCOMPARE(bool(hints[2] & WindowFrame::DecorMinimise), bool(functions & WindowFrame::FunctionMinimise));
    QVERIFY(!(hints[2] & WindowFrame::DecorMaximise));

    // What openbox offers. It takes resizing from the Motif hints and the
    // size hints (minimum equal to maximum), and maximising goes with
    // resizing; it never takes minimising, maximising or closing from the
    // Motif hints, and no window type keeps a title bar without minimise yet
    // lets a click focus the window. Its stock title layout ("NLIMC") then
    // draws the maximise button inert beside a minimise button. A window
    // without title bar shows no button whatever openbox offers.
    if (!titleBar)
        return;
    QStringList actions;
    const auto offered = [&actions](const char* action) { return actions.contains(QLatin1String(action)); };
    QTRY_VERIFY2_WITH_TIMEOUT(
        (actions = AtomNames(WindowProperty(window.get(), "_NET_WM_ALLOWED_ACTIONS", XA_ATOM)),
         offered("_NET_WM_ACTION_MOVE") && !offered("_NET_WM_ACTION_RESIZE") &&
             !offered("_NET_WM_ACTION_MAXIMIZE_HORZ") && !offered("_NET_WM_ACTION_MAXIMIZE_VERT")),
        qPrintable(actions.join(u' ')), 3000);
    const bool minimise = functions & WindowFrame::FunctionMinimise;
    if (!minimise)
        QEXPECT_FAIL("", "openbox 3.6 offers minimise on every window with a title bar", Continue);
    QCOMPARE(offered("_NET_WM_ACTION_MINIMIZE"), minimise);
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestWindowFrames test;
    return QTest::qExec(&test, argc, argv);
}
#include "xtst_window_frames.moc"
