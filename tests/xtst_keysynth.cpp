// Keystrokes for real: the X11 back end types into another application's
// focused text area on several keyboard layouts, including characters that
// need Shift or AltGr, characters that are dead keys on the layout, and
// characters the layout does not have at all; and the keyboard is as it was
// after a run, also when the program is ended by a signal in the middle of
// one.

#include "keystrokes/KeySynthSignals.h"
#include "keystrokes/XTestKeySynth.h"
#include "xtst_support.h"

#include <QEventLoop>
#include <QObject>
#include <QTest>

#include <csignal>
#include <cstring>
#include <memory>

namespace {

// The program a signal ends in the middle of a run (the test binary started
// with --lender typing|waiting): it lends key codes to two characters, says
// "lent", then keeps typing, or waits in an event loop as a run does at a
// pause, until a signal comes.
int LenderMain(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    KeySynthSignals::Install();
    XTestKeySynth keys;
    QString why;
    if (!keys.Begin(&why) || !keys.TypeCharacter(U'\u03a9', false) || !keys.TypeCharacter(U'\u2713', false))
        return 3;
    std::fputs("lent\n", stdout);
    std::fflush(stdout);
    if (argc > 2 && std::strcmp(argv[2], "waiting") == 0) {
        QEventLoop pause;
        pause.exec();
    } else {
        while (keys.TypeCharacter(U'\u03a9', false)) {
        }
    }
    keys.End();
    return 4;
}

QList<KeySym> KeyboardMapping() {
    Display* display = xtst::TestDisplay();
    int min = 0, max = 0;
    XDisplayKeycodes(display, &min, &max);
    int perKey = 0;
    KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(min), max - min + 1, &perKey);
    QList<KeySym> all(syms, syms + (max - min + 1) * perKey);
    XFree(syms);
    return all;
}

}  // namespace

class TestKeySynth : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void typesExactly_data();
    void typesExactly();
    void namedKeysAndLineEnds();
    void modifiersPressedForACharacterAreReleased();
    void keyboardIsAsItWasAfterARun_data();
    void keyboardIsAsItWasAfterARun();
    void signalMidRunRestoresTheKeyboard_data();
    void signalMidRunRestoresTheKeyboard();

private:
    void UseLayout(const QString& layouts, int group);
    QString TypeIntoRecorder(const QString& text);

    xtst::WindowManager wm_;
    xtst::Recorder recorder_;
    QString layouts_;
    int group_ = -1;
};

void TestKeySynth::initTestCase() {
    QString why;
    QVERIFY2(wm_.Start(&why), qPrintable(why));
    QVERIFY2(recorder_.Start(&why), qPrintable(why));
    QVERIFY(recorder_.Focus());
}

void TestKeySynth::UseLayout(const QString& layouts, int group) {
    if (layouts == layouts_ && group == group_)
        return;
    QVERIFY2(xtst::SetLayout(layouts, group), qPrintable(layouts));
    layouts_ = layouts;
    group_ = group;
}

QString TestKeySynth::TypeIntoRecorder(const QString& text) {
    recorder_.Clear();
    if (!recorder_.Focus())
        return QStringLiteral("<recorder lost the keyboard>");
    XTestKeySynth keys;
    QString why;
    if (!keys.Begin(&why))
        return why;
    for (char32_t character : text.toUcs4())
        if (!keys.TypeCharacter(character, false))
            return keys.Refusal();
    keys.End();
    return recorder_.WaitForText(text);
}

void TestKeySynth::typesExactly_data() {
    QTest::addColumn<QString>("layouts");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("text");
    const QStringList texts = {
        QStringLiteral("Hello World!"),        // plain and shifted
        QStringLiteral("Ab#1 ~"),              // shifted, AltGr on some layouts, missing on others
        QStringLiteral("user@example.com"),    // "@" is AltGr on de, shifted digit row on fr
        QStringLiteral("azerty qwerty 0123"),  // letters that swap places between layouts
        QStringLiteral("a^b`c"),               // dead keys on de and fr
        QStringLiteral("x\u00b4y"),            // acute accent: dead key on de
        QStringLiteral("{[]}\\|<>\u20ac"),     // AltGr characters on de and fr
        QStringLiteral("\u00a3\u00b1\u00e9"),  // beyond the us map
        QStringLiteral("\u03a9\u2713"),        // beyond every map here
    };
    const QList<QPair<QString, int>> layouts = {{QStringLiteral("us"), 0},
                                                {QStringLiteral("de"), 0},
                                                {QStringLiteral("fr"), 0},
                                                {QStringLiteral("us(intl)"), 0},
                                                {QStringLiteral("us,ru"), 1}};
    for (const auto& [layout, group] : layouts)
        for (const QString& text : texts)
            QTest::addRow("%s/%d: %s", qPrintable(layout), group, qPrintable(text)) << layout << group << text;
}

void TestKeySynth::typesExactly() {
    QFETCH(QString, layouts);
    QFETCH(int, group);
    QFETCH(QString, text);
    UseLayout(layouts, group);
    QCOMPARE(TypeIntoRecorder(text), text);
}

void TestKeySynth::namedKeysAndLineEnds() {
    UseLayout(QStringLiteral("de"), 0);
    recorder_.Clear();
    QVERIFY(recorder_.Focus());
    XTestKeySynth keys;
    QString why;
    QVERIFY2(keys.Begin(&why), qPrintable(why));
    QVERIFY(keys.TypeCharacter(U'a', false));
    QVERIFY(keys.PressKey(KeySynth::Key::Tab));
    QVERIFY(keys.TypeCharacter(U'b', false));
    QVERIFY(keys.PressKey(KeySynth::Key::Return));
    QVERIFY(keys.TypeCharacter(U'c', false));
    QVERIFY(keys.PressKey(KeySynth::Key::Space));
    QVERIFY(keys.TypeCharacter(U'\n', false));
    QVERIFY(keys.TypeCharacter(U'\t', false));
    keys.End();
    const QString expected = QStringLiteral("a\tb\nc \n\t");
    QCOMPARE(recorder_.WaitForText(expected), expected);
}

// A held Shift of the user's is not the program's to release, but every
// modifier the program pressed for a character is let go.
void TestKeySynth::modifiersPressedForACharacterAreReleased() {
    UseLayout(QStringLiteral("de"), 0);
    QCOMPARE(TypeIntoRecorder(QStringLiteral("A@")), QStringLiteral("A@"));
    char down[32] = {};
    XQueryKeymap(xtst::TestDisplay(), down);
    XkbStateRec state{};
    XkbGetState(xtst::TestDisplay(), XkbUseCoreKbd, &state);
    QCOMPARE(state.mods & (ShiftMask | Mod5Mask), 0u);
    char none[32] = {};
    QVERIFY(std::memcmp(down, none, sizeof down) == 0);
}

// Spare key codes lent to characters are empty again after the run, and a
// layout group lent for a character is the user's again.
void TestKeySynth::keyboardIsAsItWasAfterARun_data() {
    QTest::addColumn<QString>("layouts");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("text");
    QTest::newRow("lent key codes") << QStringLiteral("us") << 0 << QStringLiteral("\u03a9\u00a3");
    QTest::newRow("Latin letters from the other group")
        << QStringLiteral("us,ru") << 1 << QStringLiteral("Latin \u0416 mixed");
}

void TestKeySynth::keyboardIsAsItWasAfterARun() {
    QFETCH(QString, layouts);
    QFETCH(int, group);
    QFETCH(QString, text);
    UseLayout(layouts, group);
    const QList<KeySym> before = KeyboardMapping();
    QCOMPARE(TypeIntoRecorder(text), text);
    QCOMPARE(KeyboardMapping(), before);
    XkbStateRec state{};
    XkbGetState(xtst::TestDisplay(), XkbUseCoreKbd, &state);
    QCOMPARE(static_cast<int>(state.locked_group), group);
}

// Ended by a signal while key codes are lent, in the middle of typing or
// while waiting in an event loop (a pause): the key codes are empty again,
// and the program still ends by that signal.
void TestKeySynth::signalMidRunRestoresTheKeyboard_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("mode");
    for (const auto& [name, number] : {std::pair{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}})
        for (const char* mode : {"typing", "waiting"})
            QTest::addRow("%s while %s", name, mode) << number << QString::fromLatin1(mode);
}

void TestKeySynth::signalMidRunRestoresTheKeyboard() {
    QFETCH(int, signalNumber);
    QFETCH(QString, mode);
    UseLayout(QStringLiteral("us"), 0);
    recorder_.Clear();
    QVERIFY(recorder_.Focus());
    const QList<KeySym> before = KeyboardMapping();
    QProcess lender;
    lender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lender.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--lender"), mode});
    QVERIFY(lender.waitForStarted(10000));
    while (!lender.canReadLine() && lender.state() == QProcess::Running)
        lender.waitForReadyRead(200);
    QCOMPARE(lender.readLine().trimmed(), QByteArray("lent"));
    QVERIFY(KeyboardMapping() != before);
    QTest::qWait(100);
    QVERIFY(::kill(static_cast<pid_t>(lender.processId()), signalNumber) == 0);
    QVERIFY(lender.waitForFinished(10000));
    QCOMPARE(lender.exitStatus(), QProcess::CrashExit);
    QCOMPARE(lender.exitCode(), signalNumber);
    QCOMPARE(KeyboardMapping(), before);
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--recorder") == 0)
        return xtst::RecorderMain(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--lender") == 0)
        return LenderMain(argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestKeySynth test;
    return QTest::qExec(&test, argc, argv);
}

#include "xtst_keysynth.moc"
