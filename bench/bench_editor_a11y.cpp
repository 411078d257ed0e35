// The entry editor on an entry of 5,000 fields, without accessibility and
// with an accessibility client listening: the time to open it filled and the
// time to save it (OK pushed until the main window has its list back), and
// the events the client heard meanwhile. Screen readers learn of every change
// of a list through the accessibility bus, so a list filled or changed row by
// row costs a message per row; saving must stay under a second with a client
// listening. A last round has the client read the open editor's objects for
// a few seconds first, as a screen reader's review of a window does (reading
// all of them takes minutes: each is a call over the bus), and saves after.
//
// The program runs itself again on a private X server (xvfb-run) inside a
// private session bus (dbus-run-session), starts the accessibility bus there
// (at-spi2-core) and switches Qt's bridge on, as a desktop with a screen
// reader has it; the user's files, display and session are not touched. When
// one of these tools is missing it says so and stops without measuring.
//
//   bench_editor_a11y [runs]      (3 unless told)

#include "BenchFigures.h"
#include "BenchHome.h"
#include "BenchModal.h"
#include "core/App.h"
#include "data/SupPrefs.h"
#include "database/Database.h"
#include "editing/PasswordWindow.h"
#include "mainwindow/MainWindow.h"
#include "security/SecurityDialogs.h"
#include "support/AtspiClient.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using bench::Median;
using bench::Milliseconds;
using bench::Print;

constexpr int kFields = 5000;
constexpr double kTargetMs = 1000;
constexpr int kReadForMs = 5000;
constexpr char kInsideSession[] = "BRINDLECOVE_BENCH_A11Y_SESSION";
const QString kBusLauncher = u"/usr/libexec/at-spi-bus-launcher"_s;
const QString kListenArgument = u"--listen"_s;

// The stand-in for a screen reader is a second process on the accessibility
// bus that hears every object, window and focus event and counts them.

// Lists the children of the objects on the bus, depth first, until all are
// read or the time is up; returns how many it read.
int ReadObjects(AtspiClient& client, int forMs, bool* all) {
    QList<AtspiObject> open{AtspiClient::Desktop()};
    QElapsedTimer clock;
    clock.start();
    int read = 0;
    while (!open.isEmpty() && clock.elapsed() < forMs) {
        const AtspiObject object = open.takeLast();
        ++read;
        open << client.Children(object);
    }
    *all = open.isEmpty();
    return read;
}

// The listener's side: answers commands on its standard input, one a line,
// until the input closes. "count" answers "count N" (events heard so far);
// "read MS" reads objects for MS milliseconds and answers "read N all" or
// "read N stopped".
int Listen(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    AtspiClient listener;
    QString why;
    if (!listener.Connect(&why) || !listener.HearAll(&why)) {
        std::printf("failed: %s\n", qPrintable(why));
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    QByteArray line;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte = 0;
        if (read(STDIN_FILENO, &byte, 1) <= 0) {
            input.setEnabled(false);
            application.quit();
            return;
        }
        if (byte != '\n') {
            line += byte;
            return;
        }
        if (line == "count") {
            std::printf("count %d\n", listener.heard);
        } else if (line.startsWith("read ")) {
            bool all = false;
            const int read = ReadObjects(listener, line.mid(5).toInt(), &all);
            std::printf("read %d %s\n", read, all ? "all" : "stopped");
        }
        std::fflush(stdout);
        line.clear();
    });
    return application.exec();
}

// Starts this program again on a private X server inside a private session
// bus; returns its exit code, or 0 after saying what is missing.
int RunInsidePrivateSession(int argc, char** argv) {
    const struct {
        QString path;
        const char* package;
    } needed[] = {{QStandardPaths::findExecutable(u"xvfb-run"_s), "xvfb"},
                  {QStandardPaths::findExecutable(u"dbus-run-session"_s), "dbus-daemon"},
                  {QFileInfo::exists(kBusLauncher) ? kBusLauncher : QString(), "at-spi2-core"}};
    for (const auto& tool : needed)
        if (tool.path.isEmpty()) {
            std::printf(
                "bench_editor_a11y: skipped, nothing measured: package %s is not installed "
                "(scripts/install-deps.sh installs it)\n",
                tool.package);
            return 0;
        }
    QStringList arguments{u"-a"_s,        u"-s"_s, u"-screen 0 1280x1024x24"_s,
                          needed[1].path, u"--"_s, QCoreApplication::applicationFilePath()};
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The session's sockets (the accessibility bus's among them) go in a folder of its own.
    const QTemporaryDir runtime;
    QProcess session;
    session.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    environment.insert(QString::fromLatin1(kInsideSession), u"1"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
    environment.remove(u"AT_SPI_BUS_ADDRESS"_s);
    session.setProcessEnvironment(environment);
    session.start(needed[0].path, arguments);
    if (!session.waitForStarted()) {
        std::fputs("cannot start xvfb-run\n", stderr);
        return 2;
    }
    session.waitForFinished(-1);
    return session.exitStatus() == QProcess::NormalExit ? session.exitCode() : 2;
}

// The listener process, spoken to through its standard input and output.
class Client {
public:
    bool Start() {
        process_.start(QCoreApplication::applicationFilePath(), {kListenArgument});
        return process_.waitForReadyRead(20000) && process_.readLine().startsWith("ready");
    }

    // Sends a command and returns the answer's words, empty when none came.
    QList<QByteArray> Ask(const QByteArray& command, int waitMs = 20000) {
        process_.write(command + '\n');
        QElapsedTimer waited;
        waited.start();
        while (!process_.canReadLine() && waited.elapsed() < waitMs)
            QTest::qWait(5);
        return process_.readLine().trimmed().split(' ');
    }

    // The events heard once the bus has delivered what the program sent:
    // the count is taken until it stays the same for a while.
    int SettledCount() {
        int last = -1;
        for (int same = 0; same < 3;) {
            QTest::qWait(100);
            const int now = Ask("count").value(1).toInt();
            same = now == last ? same + 1 : 0;
            last = now;
        }
        return last;
    }

    void Stop() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(20000))
            process_.kill();
    }

private:
    QProcess process_;
};

using bench::AnswerNextModal;

bool AddEntry(Database& db, qint64 category) {
    QStringList names, values, masks;
    for (int i = 0; i < kFields; ++i) {
        names << u"Field %1"_s.arg(i);
        values << u"value %1"_s.arg(i);
        masks << (i % 3 == 0 ? u"True"_s : u"False"_s);
    }
    return db.SQLExecute(
               u"INSERT INTO Passwords (Description, FieldName, FieldValue, FieldMask, File, Notes, "
               "Cmd, SecureCode, CategoryID) VALUES (?, ?, ?, ?, '', '', '', '', ?)"_s,
               {u"Entry of %1 fields"_s.arg(kFields), names.join(u'\n'), values.join(u'\n'), masks.join(u'\n'),
                category}) &&
           db.Commit();
}

struct Run {
    double open = -1;
    double save = -1;
    int openEvents = 0;
    int saveEvents = 0;
    int read = 0;  // objects the client read in the open editor
    bool readAll = false;
};

// Opens the editor on the selected entry and saves it unchanged. With a
// client, counts the events it heard during each and, when `readForMs` is
// set, has it read the open editor's objects first.
Run OpenAndSave(MainWindow* window, Client* client, int readForMs) {
    Run run;
    int before = client ? client->SettledCount() : 0;
    QElapsedTimer clock;
    AnswerNextModal([&](QWidget* modal) {
        auto* editor = qobject_cast<PasswordWindow*>(modal);
        if (!editor || !QTest::qWaitForWindowExposed(editor))
            return;
        run.open = Milliseconds(clock);
        if (client) {
            const int opened = client->SettledCount();
            run.openEvents = opened - before;
            if (readForMs > 0) {
                const QList<QByteArray> answer = client->Ask("read " + QByteArray::number(readForMs), readForMs * 4);
                run.read = answer.value(1).toInt();
                run.readAll = answer.value(2) == "all";
            }
            before = client->SettledCount();
        }
        clock.restart();
        editor->btnOk->click();
    });
    clock.start();
    const bool saved = window->EditPassword(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor goes here
    QCoreApplication::processEvents();
    if (!saved)
        return run;
    run.save = Milliseconds(clock);
    if (client)
        run.saveEvents = client->SettledCount() - before;
    return run;
}

// Runs `runs` rounds; false (after saying why) when an entry was not saved.
bool Rounds(MainWindow* window, Client* client, int runs, int readForMs, QList<Run>& done) {
    for (int i = 0; i < runs; ++i) {
        const Run run = OpenAndSave(window, client, readForMs);
        if (run.save < 0) {
            std::fputs("the entry was not saved\n", stderr);
            return false;
        }
        done << run;
    }
    return true;
}

template <typename T>
QList<double> Column(const QList<Run>& runs, T Run::*figure) {
    QList<double> values;
    for (const Run& run : runs)
        values << run.*figure;
    return values;
}

double Max(const QList<double>& values) { return *std::max_element(values.begin(), values.end()); }

QString Ms(double ms) { return u"%1 ms"_s.arg(ms, 0, 'f', 1); }

// One line of figures: medians, the slowest in brackets, events heard.
void PrintRounds(const QString& title, const QList<Run>& runs, bool withClient) {
    const QList<double> opens = Column(runs, &Run::open);
    const QList<double> saves = Column(runs, &Run::save);
    QString line = u"%1 open %2 (%3), save %4 (%5)"_s.arg(title.leftJustified(34), Ms(Median(opens)), Ms(Max(opens)),
                                                          Ms(Median(saves)), Ms(Max(saves)));
    if (withClient)
        line += u", events heard: open %1, save %2"_s.arg(Median(Column(runs, &Run::openEvents)))
                    .arg(Median(Column(runs, &Run::saveEvents)));
    Print(line);
}

int Measure(int runs) {
    QTemporaryDir home;
    auto app = bench::OpenNewDatabaseIn(home);
    MainWindow* window = MainWindow::Instance();
    Database& db = *app->DB;
    if (!db.SQLExecute(u"INSERT INTO Categories (Category) VALUES (?)"_s, {u"Bench"_s}) || !db.Commit() ||
        !AddEntry(db, db.LastRowID())) {
        std::fputs("cannot write the test database\n", stderr);
        return 1;
    }
    bench::ShowFirstCategory(window);
    if (!QTest::qWaitForWindowExposed(window))
        return 1;

    // Without accessibility first: once the bridge is on, it stays on.
    if (QAccessible::isActive()) {
        std::fputs("accessibility is on before the accessibility bus was started\n", stderr);
        return 1;
    }
    QList<Run> off, listening, reading;
    if (!Rounds(window, nullptr, runs, 0, off))
        return 1;

    AccessibilityBus bus;
    QString why;
    if (!bus.Start(&why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 20000)) {
        std::fputs("the accessibility bridge did not come up\n", stderr);
        return 1;
    }
    Client client;
    if (!client.Start()) {
        std::fputs("the listening client did not come up\n", stderr);
        return 1;
    }
    QTest::qWait(500);  // the bridge learns of the client's events
    if (!Rounds(window, &client, runs, 0, listening) || !Rounds(window, &client, 1, kReadForMs, reading))
        return 1;
    client.Stop();
    for (const Run& run : listening + reading)
        if (run.openEvents == 0 || run.saveEvents == 0) {
            std::fputs("the client heard no event in a round: its figures would be those of a dead client\n", stderr);
            return 1;
        }

    Print(
        u"entry editor, %1 fields, %2 runs each (the reading round once); machine load %3"_s.arg(kFields).arg(runs).arg(
            bench::LoadAverage()));
    Print(u"open: until shown filled; save: OK until the main window has its list back; median (slowest)"_s);
    PrintRounds(u"no accessibility"_s, off, false);
    PrintRounds(u"a client listening"_s, listening, true);
    PrintRounds(u"reading, then listening"_s, reading, true);
    Print(u"  the client read %1 objects of the open editor in %2 s (%3) before that save"_s.arg(reading[0].read)
              .arg(kReadForMs / 1000)
              .arg(reading[0].readAll ? u"all of them"_s : u"time up"_s));
    const double worst = std::max(Max(Column(listening, &Run::save)), Max(Column(reading, &Run::save)));
    Print(u"save with a client listening %1 (slowest %2), without accessibility %3; target under %4: %5"_s.arg(
        Ms(Median(Column(listening, &Run::save))), Ms(worst), Ms(Median(Column(off, &Run::save))), Ms(kTargetMs),
        worst < kTargetMs ? u"met"_s : u"NOT met"_s));
    delete window;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == kListenArgument)
        return Listen(argc, argv);
    if (qEnvironmentVariableIsEmpty(kInsideSession)) {
        QCoreApplication launcher(argc, argv);
        return RunInsidePrivateSession(argc, argv);
    }
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    return Measure(runs);
}
