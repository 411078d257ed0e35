// Keystrokes for real: the X11 back end types into another application's
// focused text area on several keyboard layouts, including characters that
// need Shift or AltGr, characters that are dead keys on the layout, and
// characters the layout does not have at all; and the keyboard is as it was
// after a run, also when the program is ended by a signal in the middle of
// one, or killed outright. Caps Lock, the layout group and the keyboard map
// are followed key by key, a run never types into the program's own window,
// and a typing program or its typing helper stopped at any moment leaves the
// X server answering everyone else.

#include "keystrokes/KeySynthSignals.h"
#include "keystrokes/XTestKeySynth.h"
#include "platform/ProcessHardening.h"
#include "xtst_support.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QObject>
#include <QRandomGenerator>
#include <QTest>

// X11 last: its macros clash with names in the Qt headers.
#include "keystrokes/KeystrokeMode.h"
#include "keystrokes/KeystrokeProcess.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <thread>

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

// The program stopped in the middle of runs (the test binary started with
// --typer TEXT [RUNS]), hardened as the program is: says "ready" once bound
// to the window with the keyboard, types the text (in RUNS runs, one by
// default), and exits with 0 when all of it went out, having said after
// each run "note" and the note the program would tell the user then (in
// hexadecimal UTF-8); otherwise it ends the run, says "refused" and the
// reason (in hexadecimal UTF-8), and exits with 4.
int TyperMain(int argc, char** argv) {
    ProcessHardening::Apply();
    QCoreApplication app(argc, argv);
    KeySynthSignals::Install();
    const int runs = argc > 3 ? std::atoi(argv[3]) : 1;
    for (int run = 0; run < runs; ++run) {
        XTestKeySynth keys;
        QString why;
        if (argc < 3 || !keys.Begin(&why))
            return 3;
        if (run == 0) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
        for (char32_t character : QString::fromUtf8(argv[2]).toUcs4())
            if (!keys.TypeCharacter(character, false)) {
                keys.End();
                std::printf("refused %s\n", keys.Refusal().toUtf8().toHex().constData());
                std::fflush(stdout);
                return 4;
            }
        keys.End();
        std::printf("note %s\n", KeySynth::UntoldNote().toUtf8().toHex().constData());
        std::fflush(stdout);
    }
    return 0;
}

// Starts the typer on the text; true once it has bound its run.
bool StartTyper(QProcess* typer, const QString& text, int runs = 1) {
    typer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    typer->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--typer"), text, QString::number(runs)});
    if (!typer->waitForStarted(10000) ||
        !QTest::qWaitFor([&] { return typer->canReadLine() || typer->state() != QProcess::Running; }, 20000))
        return false;
    return typer->readLine().trimmed() == QByteArray("ready");
}

// The typer's refusal, once it has ended.
QString TyperRefusal(QProcess* typer) {
    if (!typer->waitForFinished(20000))
        return QStringLiteral("<still running>");
    const QByteArray line = typer->readLine().trimmed();
    if (!line.startsWith("refused "))
        return QStringLiteral("<exit %1, no refusal>").arg(typer->exitCode());
    return QString::fromUtf8(QByteArray::fromHex(line.mid(8)));
}

// The fields of /proc/PID/stat after the command's name, the state letter
// first ('T' when stopped); empty when the process is gone.
QList<QByteArray> StatFields(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const qsizetype after = line.lastIndexOf(')');
    return after < 0 ? QList<QByteArray>{} : line.mid(after + 2).split(' ');
}

char ProcessState(qint64 pid) {
    const QByteArray state = StatFields(pid).value(0);
    return state.isEmpty() ? '?' : state.at(0);
}

qint64 ParentOf(qint64 pid) { return StatFields(pid).value(1).toLongLong(); }

// The children of a process started as keystroke processes.
QList<qint64> KeystrokeProcessesOf(qint64 parent) {
    QList<qint64> found;
    for (const QFileInfo& entry : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const qint64 pid = entry.fileName().toLongLong();
        if (pid <= 0 || ParentOf(pid) != parent)
            continue;
        QFile command(entry.filePath() + QStringLiteral("/cmdline"));
        if (command.open(QIODevice::ReadOnly) &&
            command.readAll().split('\0').value(1) == QByteArray(KeystrokeMode::kArgument))
            found << pid;
    }
    return found;
}

// Asks the X server where the focus is from a client other than the typing
// program, then calls `then` with whether it answered (`then` lets a stopped
// program go on). True when the answer came within the limit (a loaded
// machine answers in far less), before `then`.
bool ServerAnswers(Display* other, const std::function<void(bool answered)>& then,
                   std::chrono::milliseconds limit = std::chrono::seconds(3)) {
    auto answer = std::async(std::launch::async, [other] {
        Window focus = None;
        int revertTo = 0;
        XGetInputFocus(other, &focus, &revertTo);
    });
    const bool answered = answer.wait_for(limit) == std::future_status::ready;
    then(answered);
    answer.get();
    return answered;
}

// The whole keyboard description as the server has it, as text.
QByteArray KeyboardDescription() {
    QProcess xkbcomp;
    xkbcomp.start(QStringLiteral("xkbcomp"),
                  {QStringLiteral("-xkb"), qEnvironmentVariable("DISPLAY"), QStringLiteral("-")});
    if (!xkbcomp.waitForFinished(20000) || xkbcomp.exitCode() != 0)
        return {};
    return xkbcomp.readAllStandardOutput();
}

// A field of /proc/PID/status ("SigIgn", "VmLck"), empty when there is none.
QByteArray StatusField(qint64 pid, const QByteArray& name) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    return {};
}

QByteArray ProcessFile(qint64 pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A mapping of /proc/PID/smaps: its path ("[stack]", "[heap]", a file;
// empty for anonymous memory), permissions ("r-xp"), resident kB, and
// whether its pages are locked. Empty when the process's memory cannot be
// read (a process that is not dumpable, read without the privilege to trace it).
struct MemoryMapping {
    QByteArray path;
    QByteArray perms;
    qint64 resident = 0;
    bool locked = false;
};

QList<MemoryMapping> MemoryMappings(qint64 pid) {
    QList<MemoryMapping> mappings;
    for (const QByteArray& line : ProcessFile(pid, "smaps").split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && !fields[0].endsWith(':'))
            mappings.append({fields.value(5), fields[1]});
        else if (!mappings.isEmpty() && fields[0] == "Rss:")
            mappings.last().resident = fields.value(1).toLongLong();
        else if (!mappings.isEmpty() && fields[0] == "VmFlags:")
            mappings.last().locked = fields.contains("lo");
    }
    return mappings;
}

bool Gone(qint64 pid) {
    const char state = ProcessState(pid);
    return state == '?' || state == 'Z';
}

// Kills the typer and waits until its helpers are gone too: a key one had in
// hand still goes out, and the next test's recorder must not get it.
void EndTyper(QProcess* typer, const QList<qint64>& helpers) {
    typer->kill();
    typer->waitForFinished(10000);
    for (qint64 helper : helpers)
        (void)QTest::qWaitFor([helper] { return Gone(helper); }, 10000);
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
    void capsLockMidRunStopsTheRun();
    void groupChangedInAPauseIsHonoured_data();
    void groupChangedInAPauseIsHonoured();
    void mapLoadedInAPauseIsHonoured_data();
    void mapLoadedInAPauseIsHonoured();
    void mapLoadedMidRunIsHonoured();
    void neverTypesIntoTheProgramsOwnWindow();
    void stoppedTyperLeavesTheServerAnswering_data();
    void stoppedTyperLeavesTheServerAnswering();
    void killedTyperTakesItsKeystrokeProcessAlong();
    void helperIsTheProgramsOwn();
    void helperLocksWhatItsGrabsGoThroughUnderAnOrdinaryLimit();
    void helperSaysOnceWhenTheLimitLeavesItUnlocked_data();
    void helperSaysOnceWhenTheLimitLeavesItUnlocked();
    void stoppedHelperIsEndedAndTheRunSaysWhy();
    void killedProgramLeavesTheKeyboardAsItWas_data();
    void killedProgramLeavesTheKeyboardAsItWas();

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
    xtst::AddLayoutRows(texts);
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

// Caps Lock switched on by another client in the middle of a run: the key
// after it is not sent, the run says why, and the target holds exactly the
// characters typed before, in their right case.
void TestKeySynth::capsLockMidRunStopsTheRun() {
    UseLayout(QStringLiteral("us"), 0);
    recorder_.Clear();
    QVERIFY(recorder_.Focus());
    const QString text = QStringLiteral("abcDEFghiJKL-").repeated(5);
    XTestKeySynth keys;
    QString why;
    QVERIFY2(keys.Begin(&why), qPrintable(why));
    bool locked = false;
    bool refused = false;
    for (char32_t character : text.toUcs4()) {
        if (!keys.TypeCharacter(character, false)) {
            refused = true;
            break;
        }
        QCoreApplication::processEvents();
        if (!locked && recorder_.Text().size() >= 10) {
            xtst::LockCaps(true);
            locked = true;
        }
    }
    keys.End();
    xtst::LockCaps(false);
    QVERIFY(locked);
    QVERIFY(refused);
    QCOMPARE(keys.Refusal(), KeySynth::CapsLockText());
    const QString typed = recorder_.WaitForText(text, 500);
    QVERIFY2(typed.size() >= 10 && typed.size() < text.size(), qPrintable(typed));
    QCOMPARE(typed, text.left(typed.size()));
}

// The user switches the layout group while the run waits (a pause): the
// rest comes out right in the group now in force, and that group is still
// the user's after the run. "zy" swap places on the German layout.
void TestKeySynth::groupChangedInAPauseIsHonoured_data() {
    QTest::addColumn<QString>("layouts");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("us,ru: to Russian") << QStringLiteral("us,ru") << 0 << 1;
    QTest::newRow("us,ru: to Latin") << QStringLiteral("us,ru") << 1 << 0;
    QTest::newRow("us,de,ru: to the third group") << QStringLiteral("us,de,ru") << 1 << 2;
    QTest::newRow("us,de,ru: to German") << QStringLiteral("us,de,ru") << 2 << 1;
}

void TestKeySynth::groupChangedInAPauseIsHonoured() {
    QFETCH(QString, layouts);
    QFETCH(int, before);
    QFETCH(int, after);
    UseLayout(layouts, before);
    recorder_.Clear();
    QVERIFY(recorder_.Focus());
    const QString first = QStringLiteral("zy@Ж "), second = QStringLiteral("Zy#жé");
    XTestKeySynth keys;
    QString why;
    QVERIFY2(keys.Begin(&why), qPrintable(why));
    for (char32_t character : first.toUcs4())
        QVERIFY(keys.TypeCharacter(character, false));
    QCOMPARE(recorder_.WaitForText(first), first);
    Display* display = xtst::TestDisplay();
    XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(after));
    XSync(display, False);
    for (char32_t character : second.toUcs4())
        QVERIFY(keys.TypeCharacter(character, false));
    keys.End();
    QCOMPARE(recorder_.WaitForText(first + second), first + second);
    XkbStateRec state{};
    XkbGetState(display, XkbUseCoreKbd, &state);
    QCOMPARE(static_cast<int>(state.locked_group), after);
    group_ = after;
}

// Another keyboard map loaded while the run waits (setxkbmap, as an input
// method does when it switches layouts): the rest comes out exactly, in the
// new map. "zy" swap places on the German layout; the Greek letter was lent
// a spare key code on the old map, which the new one owns.
void TestKeySynth::mapLoadedInAPauseIsHonoured_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("after");
    QTest::newRow("us to de") << QStringLiteral("us") << 0 << QStringLiteral("de");
    QTest::newRow("de to fr") << QStringLiteral("de") << 0 << QStringLiteral("fr");
    QTest::newRow("us,ru in Russian to de") << QStringLiteral("us,ru") << 1 << QStringLiteral("de");
}

void TestKeySynth::mapLoadedInAPauseIsHonoured() {
    QFETCH(QString, before);
    QFETCH(int, group);
    QFETCH(QString, after);
    UseLayout(before, group);
    recorder_.Clear();
    QVERIFY(recorder_.Focus());
    const QString first = QStringLiteral("zy@\u03a9 "), second = QStringLiteral("Zy#\u03a9\u2713\u00e9 aq");
    XTestKeySynth keys;
    QString why;
    QVERIFY2(keys.Begin(&why), qPrintable(why));
    for (char32_t character : first.toUcs4())
        QVERIFY(keys.TypeCharacter(character, false));
    QCOMPARE(recorder_.WaitForText(first), first);
    UseLayout(after, 0);
    const QList<KeySym> loaded = KeyboardMapping();
    for (char32_t character : second.toUcs4())
        QVERIFY2(keys.TypeCharacter(character, false), qPrintable(keys.Refusal()));
    keys.End();
    QCOMPARE(recorder_.WaitForText(first + second), first + second);
    QCOMPARE(KeyboardMapping(), loaded);
}

// Other maps loaded while another process types, between any two of its
// keys: every character arrives as it was given, and the last map loaded
// (the first again) is as it was after the run.
void TestKeySynth::mapLoadedMidRunIsHonoured() {
    UseLayout(QStringLiteral("us"), 0);
    const QList<KeySym> loaded = KeyboardMapping();
    recorder_.Clear();
    QVERIFY(recorder_.Focus());
    const QString text = QStringLiteral("zyZY@#\u00e9\u03a9q-").repeated(24);
    QProcess typer;
    QVERIFY(StartTyper(&typer, text));
    const QStringList layouts = {QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("us")};
    for (int i = 0; i < layouts.size(); ++i) {
        const int arrived = (i + 1) * 50;
        QVERIFY(QTest::qWaitFor([&] { return recorder_.Text().size() >= arrived; }, 30000));
        QVERIFY(xtst::SetLayout(layouts.at(i), 0));
    }
    layouts_ = layouts.back();
    group_ = 0;
    QVERIFY(typer.waitForFinished(60000));
    QCOMPARE(typer.exitCode(), 0);
    QCOMPARE(recorder_.WaitForText(text), text);
    QCOMPARE(KeyboardMapping(), loaded);
}

// With one of the program's own windows holding the keyboard a run does not
// begin: it says so, and nothing is typed anywhere.
void TestKeySynth::neverTypesIntoTheProgramsOwnWindow() {
    UseLayout(QStringLiteral("us"), 0);
    recorder_.Clear();
    QLineEdit own;
    own.setWindowTitle(QStringLiteral("Own window"));
    own.setGeometry(680, 80, 400, 60);
    own.show();
    QVERIFY(QTest::qWaitForWindowExposed(&own, 30000));
    for (int attempt = 0; attempt < 3 && !own.isActiveWindow(); ++attempt) {
        xtst::Click(own.mapToGlobal(own.rect().center()));
        (void)QTest::qWaitFor([&] { return own.isActiveWindow(); }, 2000);
    }
    QVERIFY(own.isActiveWindow());
    XTestKeySynth keys;
    QString why;
    QVERIFY(!keys.Begin(&why));
    QCOMPARE(why, KeySynth::OwnWindowText());
    QVERIFY(!keys.TypeCharacter(U'x', false));
    own.close();
    QVERIFY(recorder_.Focus());
    QCOMPARE(own.text(), QString());
    QCOMPARE(recorder_.Text(), QString());
}

// The typing program stopped at a random moment of its run, 16 times: by
// SIGSTOP, which nothing can hold back, to it alone or to its whole process
// group (a debugger's, kill -STOP -PGID), or by Ctrl+Z's signal or the
// terminal's, sent to its whole process group as a terminal does. Its
// keystroke process holds the grab and is not stopped (it is in no group
// of the program's), so the server answers another client within a second
// every time; the program really stops, and once continued (as it was
// stopped) it finishes the text exactly.
void TestKeySynth::stoppedTyperLeavesTheServerAnswering_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("toGroup");
    QTest::newRow("SIGSTOP") << SIGSTOP << false;
    QTest::newRow("SIGSTOP to the group") << SIGSTOP << true;
    QTest::newRow("SIGTSTP to the group") << SIGTSTP << true;
    QTest::newRow("SIGTTIN to the group") << SIGTTIN << true;
}

void TestKeySynth::stoppedTyperLeavesTheServerAnswering() {
    QFETCH(int, signalNumber);
    QFETCH(bool, toGroup);
    constexpr int kTries = 16;
    constexpr int kStretch = 24;  // characters between two stops
    UseLayout(QStringLiteral("us"), 0);
    recorder_.Clear();
    QVERIFY(recorder_.Focus());
    const QString text = QStringLiteral("abcdefghijklmnopqrstuvwx").repeated(kTries + 1);
    Display* other = XOpenDisplay(nullptr);
    QVERIFY(other);
    const auto closeOther = qScopeGuard([other] { XCloseDisplay(other); });
    QProcess typer;
    typer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A process group of its own, whose parent is in the session: the
    // terminal's stop signals stop it as they would a program started from a
    // shell.
    typer.setChildProcessModifier([] { setpgid(0, 0); });
    typer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--typer"), text});
    QVERIFY(typer.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return typer.canReadLine() || typer.state() != QProcess::Running; }, 20000));
    QCOMPARE(typer.readLine().trimmed(), QByteArray("ready"));
    const auto pid = static_cast<pid_t>(typer.processId());
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    int answered = 0;
    for (int i = 0; i < kTries; ++i) {
        // Some character of this stretch has arrived, then a moment at
        // random within a key's time.
        const int arrived = i * kStretch + random.bounded(1, kStretch);
        QVERIFY2(QTest::qWaitFor([&] { return recorder_.Text().size() >= arrived; }, 20000),
                 qPrintable(QStringLiteral("seed %1").arg(seed)));
        usleep(random.bounded(10000u));
        const pid_t stopped = toGroup ? -pid : pid;
        QVERIFY(::kill(stopped, signalNumber) == 0);
        QVERIFY(QTest::qWaitFor([&] { return ProcessState(pid) == 'T'; }, 5000));
        if (ServerAnswers(
                other, [stopped](bool) { ::kill(stopped, SIGCONT); }, std::chrono::seconds(1)))
            ++answered;
    }
    qInfo("the server answered after %d of %d stops", answered, kTries);
    QVERIFY(typer.waitForFinished(60000));
    QCOMPARE(typer.exitCode(), 0);
    QVERIFY2(
        answered == kTries,
        qPrintable(
            QStringLiteral("the server answered after %1 of %2 stops (seed %3)").arg(answered).arg(kTries).arg(seed)));
    QCOMPARE(recorder_.WaitForText(text), text);
}

// The typing program killed in the middle of its run: its keystroke process
// goes too (also when the kill lands inside a key, the server lets go of the
// grab of a client that is gone), and the server answers.
void TestKeySynth::killedTyperTakesItsKeystrokeProcessAlong() {
    UseLayout(QStringLiteral("us"), 0);
    recorder_.Clear();
    QVERIFY(recorder_.Focus());
    QProcess typer;
    typer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    typer.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--typer"), QStringLiteral("abcdefghijklmnopqrstuvwxyz").repeated(20)});
    QVERIFY(typer.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return typer.canReadLine() || typer.state() != QProcess::Running; }, 20000));
    QCOMPARE(typer.readLine().trimmed(), QByteArray("ready"));
    const QList<qint64> helpers = KeystrokeProcessesOf(typer.processId());
    QCOMPARE(helpers.size(), 1);
    // Of the program's open files it has only the standard ones; its own are
    // the run's socket and its X connection. (It is not dumpable: only the
    // superuser may list its files.)
    if (geteuid() == 0) {
        const QFileInfoList open =
            QDir(QStringLiteral("/proc/%1/fd").arg(helpers.front())).entryInfoList(QDir::Files | QDir::System);
        for (const QFileInfo& file : open)
            if (file.fileName().toInt() > 2)
                QVERIFY2(file.symLinkTarget().contains(QStringLiteral("socket:")), qPrintable(file.symLinkTarget()));
        QCOMPARE(open.size(), 5);
    }
    QVERIFY(QTest::qWaitFor([&] { return recorder_.Text().size() >= 30; }, 20000));
    QVERIFY(::kill(static_cast<pid_t>(typer.processId()), SIGKILL) == 0);
    QVERIFY(typer.waitForFinished(10000));
    QVERIFY(QTest::qWaitFor(
        [&] {
            const char state = ProcessState(helpers.front());
            return state == '?' || state == 'Z';
        },
        10000));
    Display* other = XOpenDisplay(nullptr);
    QVERIFY(other);
    const auto closeOther = qScopeGuard([other] { XCloseDisplay(other); });
    QVERIFY(ServerAnswers(other, [](bool) {}));
    const QString typed = recorder_.WaitForText(QStringLiteral("-"), 200);
    QCOMPARE(typed, QStringLiteral("abcdefghijklmnopqrstuvwxyz").repeated(20).left(typed.size()));
}

// The typing helper is the program's: named as it in ps, top and pgrep from
// the first moment it runs the program (long before it answers), in a
// session and process group of its own, the terminal's stop signals ignored
// from its start, its memory locked.
void TestKeySynth::helperIsTheProgramsOwn() {
    UseLayout(QStringLiteral("us"), 0);
    recorder_.Clear();
    QVERIFY(recorder_.Focus());
    QProcess typer;
    typer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    typer.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--typer"), QStringLiteral("abcdefghijklmnopqrstuvwxyz").repeated(20)});
    QVERIFY(typer.waitForStarted(10000));
    QList<qint64> helpers;
    const auto stopTyper = qScopeGuard([&typer, &helpers] { EndTyper(&typer, helpers); });
    // The helper as soon as it runs the program (its arguments are the
    // helper's), and its name then.
    QByteArray firstName;
    QVERIFY(QTest::qWaitFor(
        [&] {
            helpers = KeystrokeProcessesOf(typer.processId());
            if (!helpers.isEmpty())
                firstName = ProcessFile(helpers.front(), "comm");
            return !helpers.isEmpty() || typer.canReadLine() || typer.state() != QProcess::Running;
        },
        20000));
    QCOMPARE(helpers.size(), 1);
    const qint64 helper = helpers.front();
    const QByteArray programName = ProcessFile(typer.processId(), "comm");
    QCOMPARE(firstName, programName);
    QVERIFY(QTest::qWaitFor([&] { return typer.canReadLine() || typer.state() != QProcess::Running; }, 20000));
    QCOMPARE(typer.readLine().trimmed(), QByteArray("ready"));
    QCOMPARE(ProcessFile(helper, "comm"), programName);
    // A stop sent to the program's process group does not reach it.
    QCOMPARE(getsid(static_cast<pid_t>(helper)), static_cast<pid_t>(helper));
    QCOMPARE(getpgid(static_cast<pid_t>(helper)), static_cast<pid_t>(helper));
    QVERIFY(getsid(static_cast<pid_t>(helper)) != getsid(static_cast<pid_t>(typer.processId())));
    QCOMPARE(ProcessFile(helper, "cmdline").split('\0').value(0),
             ProcessFile(typer.processId(), "cmdline").split('\0').value(0));
    const quint64 ignored = StatusField(helper, "SigIgn").toULongLong(nullptr, 16);
    for (int signalNumber : {SIGTSTP, SIGTTIN, SIGTTOU})
        QVERIFY2(ignored & (quint64{1} << (signalNumber - 1)), qPrintable(QString::number(signalNumber)));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const QByteArray locked = StatusField(helper, "VmLck");
    QVERIFY2(locked.split(' ').value(0).toLongLong() > 0, locked.constData());
#endif
}

// An ordinary user's limit on locked memory (8 MB, where the hard limit
// allows) is far below all the helper maps, so it cannot lock all of
// itself; it locks what its grabs and the keys go through: every page of
// its stack, where it receives the key steps, its heap, and the code of the
// program, Xlib, XCB and XTest.
void TestKeySynth::helperLocksWhatItsGrabsGoThroughUnderAnOrdinaryLimit() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("a sanitizer's shadow memory cannot be locked: the helper locks nothing");
#endif
    rlimit limit{};
    QVERIFY(getrlimit(RLIMIT_MEMLOCK, &limit) == 0);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, rlim_t{8} << 20);
    UseLayout(QStringLiteral("us"), 0);
    recorder_.Clear();
    QVERIFY(recorder_.Focus());
    QProcess typer;
    // The limit, and not the privilege to pass it (root's), as an ordinary
    // user's program has them.
    typer.setChildProcessModifier([limit] {
        setrlimit(RLIMIT_MEMLOCK, &limit);
        prctl(PR_CAPBSET_DROP, CAP_IPC_LOCK, 0, 0, 0);
    });
    QVERIFY(StartTyper(&typer, QStringLiteral("abcdefghijklmnopqrstuvwxyz").repeated(40)));
    const QList<qint64> helpers = KeystrokeProcessesOf(typer.processId());
    const auto stopTyper = qScopeGuard([&typer, &helpers] { EndTyper(&typer, helpers); });
    QCOMPARE(helpers.size(), 1);
    const qint64 helper = helpers.front();
    // Its grabs have run.
    QVERIFY(QTest::qWaitFor([&] { return recorder_.Text().size() >= 20; }, 20000));
    if (StatusField(helper, "CapEff").toULongLong(nullptr, 16) & (quint64{1} << CAP_IPC_LOCK))
        QSKIP("the privilege to lock memory cannot be given up here");
    const qint64 lockedKb = StatusField(helper, "VmLck").split(' ').value(0).toLongLong();
    QVERIFY2(lockedKb > 0 && static_cast<rlim_t>(lockedKb) * 1024 <= limit.rlim_cur,
             qPrintable(QStringLiteral("%1 kB locked").arg(lockedKb)));
    const QList<MemoryMapping> mappings = MemoryMappings(helper);
    if (mappings.isEmpty())
        QSKIP("the helper's memory map is not readable without the privilege to trace it");
    const QByteArray program = QCoreApplication::applicationFilePath().toUtf8();
    const auto isCode = [&](const MemoryMapping& mapping, const QByteArray& object) {
        return mapping.perms == "r-xp" &&
               (mapping.path == object || mapping.path.mid(mapping.path.lastIndexOf('/') + 1).startsWith(object));
    };
    int stacks = 0, lockedHeaps = 0;
    QStringList codeLocked;
    for (const MemoryMapping& mapping : mappings) {
        if (mapping.path == "[stack]") {
            ++stacks;
            QVERIFY2(mapping.locked && mapping.resident > 0, "the stack is not locked");
        }
        if (mapping.path == "[heap]" && mapping.locked)
            ++lockedHeaps;
        for (const QByteArray& object :
             {program, QByteArray("libX11.so"), QByteArray("libxcb.so"), QByteArray("libXtst.so")})
            if (isCode(mapping, object)) {
                QVERIFY2(mapping.locked, mapping.path.constData());
                codeLocked << QString::fromUtf8(object);
            }
    }
    QCOMPARE(stacks, 1);
    QVERIFY(lockedHeaps > 0);
    QCOMPARE(codeLocked.size(), 4);
    // Its library calls were bound as it started: a first call bound under
    // a grab would read symbol tables the lock cannot hold.
    QVERIFY(ProcessFile(helper, "environ").split('\0').contains("LD_BIND_NOW=1"));
}

// The limit on locked memory is what the helper's memory lock has room in:
// an ordinary one holds what its grabs and the keys go through, and the
// program says nothing; one that leaves part of that out (64 KiB, a
// system's default) is said to the user, once in the program's run however
// many runs find it.
void TestKeySynth::helperSaysOnceWhenTheLimitLeavesItUnlocked_data() {
    QTest::addColumn<rlim_t>("limit");
    QTest::addColumn<QStringList>("notes");
    QTest::newRow("an ordinary limit") << rlim_t{8} * 1024 * 1024 << QStringList{QString(), QString()};
    QTest::newRow("64 KiB") << rlim_t{64} * 1024 << QStringList{KeySynth::MemoryUnlockedText(), QString()};
}

void TestKeySynth::helperSaysOnceWhenTheLimitLeavesItUnlocked() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("a sanitizer's shadow memory cannot be locked: the helper locks nothing");
#endif
    QFETCH(rlim_t, limit);
    QFETCH(QStringList, notes);
    rlimit memlock{};
    QVERIFY(getrlimit(RLIMIT_MEMLOCK, &memlock) == 0);
    memlock.rlim_cur = std::min(memlock.rlim_max, limit);
    UseLayout(QStringLiteral("us"), 0);
    recorder_.Settle();
    recorder_.Clear();
    QVERIFY(recorder_.Focus());
    QProcess typer;
    // Without the privilege to pass the limit (root's), as an ordinary user.
    typer.setChildProcessModifier([memlock] {
        setrlimit(RLIMIT_MEMLOCK, &memlock);
        prctl(PR_CAPBSET_DROP, CAP_IPC_LOCK, 0, 0, 0);
    });
    const QString text = QStringLiteral("abcdefgh");
    QVERIFY(StartTyper(&typer, text, notes.size()));
    if (StatusField(typer.processId(), "CapEff").toULongLong(nullptr, 16) & (quint64{1} << CAP_IPC_LOCK))
        QSKIP("the privilege to lock memory cannot be given up here");
    QVERIFY(typer.waitForFinished(60000));
    QCOMPARE(typer.exitCode(), 0);
    QStringList told;
    while (typer.canReadLine()) {
        const QByteArray line = typer.readLine().trimmed();
        QVERIFY2(line.startsWith("note"), line.constData());
        told << QString::fromUtf8(QByteArray::fromHex(line.mid(4).trimmed()));
    }
    QCOMPARE(told, notes);
    QCOMPARE(recorder_.WaitForText(text.repeated(notes.size())), text.repeated(notes.size()));
}

// The typing helper stopped (SIGSTOP, which it cannot ignore) at a random
// moment of 16 long runs, inside a key or between two: the program ends it
// at once, so another client gets its answer within 2 s every time; the run
// stops and says why, and the key codes it had lent are empty again.
void TestKeySynth::stoppedHelperIsEndedAndTheRunSaysWhy() {
    constexpr int kTries = 16;
    UseLayout(QStringLiteral("us"), 0);
    const QList<KeySym> before = KeyboardMapping();
    Display* other = XOpenDisplay(nullptr);
    QVERIFY(other);
    const auto closeOther = qScopeGuard([other] { XCloseDisplay(other); });
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    const QString seedText = QStringLiteral("seed %1").arg(seed);
    int answered = 0;
    for (int i = 0; i < kTries; ++i) {
        recorder_.Clear();
        QVERIFY(recorder_.Focus());
        QProcess typer;
        QVERIFY(StartTyper(&typer, QStringLiteral("\u03a9abcdefghijklmnopqrstuvwx").repeated(20)));
        const QList<qint64> helpers = KeystrokeProcessesOf(typer.processId());
        QCOMPARE(helpers.size(), 1);
        const auto helper = static_cast<pid_t>(helpers.front());
        const auto endHelper = qScopeGuard([helper] {
            if (!Gone(helper))
                ::kill(helper, SIGKILL);
        });
        const int arrived = random.bounded(1, 40);
        QVERIFY2(QTest::qWaitFor([&] { return recorder_.Text().size() >= arrived; }, 20000), qPrintable(seedText));
        usleep(random.bounded(10000u));
        QVERIFY(::kill(helper, SIGSTOP) == 0);
        // Continued when the server did not answer, so that the test goes on.
        const auto unanswered = [helper](bool answer) {
            if (!answer)
                ::kill(helper, SIGCONT);
        };
        if (ServerAnswers(other, unanswered, std::chrono::seconds(2)))
            ++answered;
        QCOMPARE(TyperRefusal(&typer), KeySynth::HelperStoppedText());
        QVERIFY(Gone(helper));
        QCOMPARE(KeyboardMapping(), before);
    }
    QVERIFY2(answered == kTries,
             qPrintable(QStringLiteral("answered after %1 of %2 stops (%3)").arg(answered).arg(kTries).arg(seedText)));
}

// The program killed (SIGKILL, nothing of it runs again) while key codes
// are lent, in the middle of typing or while it waits: its helper gives
// them back, and the keyboard description is what it was, byte for byte.
void TestKeySynth::killedProgramLeavesTheKeyboardAsItWas_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("typing") << QStringLiteral("typing");
    QTest::newRow("waiting") << QStringLiteral("waiting");
}

void TestKeySynth::killedProgramLeavesTheKeyboardAsItWas() {
    QFETCH(QString, mode);
    UseLayout(QStringLiteral("us"), 0);
    recorder_.Clear();
    QVERIFY(recorder_.Focus());
    const QByteArray before = KeyboardDescription();
    QVERIFY(!before.isEmpty());
    QProcess lender;
    lender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    lender.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--lender"), mode});
    QVERIFY(lender.waitForStarted(10000));
    QVERIFY(QTest::qWaitFor([&] { return lender.canReadLine() || lender.state() != QProcess::Running; }, 20000));
    QCOMPARE(lender.readLine().trimmed(), QByteArray("lent"));
    QVERIFY(KeyboardDescription() != before);
    const QList<qint64> helpers = KeystrokeProcessesOf(lender.processId());
    QCOMPARE(helpers.size(), 1);
    QVERIFY(::kill(static_cast<pid_t>(lender.processId()), SIGKILL) == 0);
    QVERIFY(lender.waitForFinished(10000));
    QVERIFY(QTest::qWaitFor([&] { return Gone(helpers.front()); }, 10000));
    QCOMPARE(KeyboardDescription(), before);
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--recorder") == 0)
        return xtst::RecorderMain(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--lender") == 0)
        return LenderMain(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--typer") == 0)
        return TyperMain(argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestKeySynth test;
    return QTest::qExec(&test, argc, argv);
}

#include "xtst_keysynth.moc"
