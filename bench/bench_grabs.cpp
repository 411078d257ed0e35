// How long auto-complete keeps the X server to itself. While one client holds
// a server grab, every other one (the window manager, terminals, a screen
// locker) waits; a typing program that is stopped or starved inside a grab
// freezes the whole display.
//
// The server's own record (the RECORD extension) of every client's
// GrabServer and UngrabServer requests, timed by this program's clock as the
// records come in, over a 376-character run of the command player through
// the XTest back end into another application under openbox. The typing
// program is a child process, run twice: at normal priority, and pinned to
// one processor that a busy loop keeps busy (its keystroke process, which
// holds the grabs, shares that processor). Prints the holds' median, 99th
// percentile and maximum, and the share of the run's wall time under a grab,
// with the typing program's wall and processor time and its keystroke
// process's processor time.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" bench_grabs [runs]

#include "autofill/CommandPlayer.h"
#include "data/Entry.h"
#include "keystrokes/XTestKeySynth.h"
#include "xtst_support.h"

#include "BenchFigures.h"

#include <QApplication>

#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

double MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1.0e3 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// 376 characters shaped like a whole entry a form takes: an address, a long
// generated password, text beyond the layout (lent key codes), AltGr-free
// punctuation and a line of prose.
QString RunText() {
    const QString piece = QStringLiteral(
        "jane.doe@example.com\tx7#Qm2!vR9@pLw4$Tz8&Kd3*Hb6^Nf1%Gs5+Jc0e\t\u00a3 \u00e9 \u00fc \u00df \u03a9 "
        "\u2713 \u20ac Stra\u00dfe 12, Z\u00fcrich; caf\u00e9 ~ {[]} | \\ `quoted` \"text\" <ok> ");
    QString text;
    while (text.size() < 376)
        text += piece;
    return text.left(376);
}

// The typing program (this binary with --typer): plays "<Password>" holding
// the text into the window that has the keyboard, then prints the run's
// start and end on the monotonic clock, its processor time and that of its
// keystroke process (ended with the run, so counted among its children).
int TyperMain(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Entry entry;
    entry.FieldName = QStringLiteral("Password");
    entry.FieldValue = RunText();
    entry.FieldMask = QStringLiteral("True");
    XTestKeySynth keys;
    CommandPlayer player(keys, {[] {}, [] {}, [] { QCoreApplication::processEvents(); }});
    player.SetEntry(entry);
    const double cpuStart = bench::CpuMilliseconds();
    const double start = MonotonicMs();
    QString why;
    if (!keys.Begin(&why)) {
        std::fprintf(stderr, "typer: %s\n", qPrintable(why));
        return 1;
    }
    player.Play(QStringLiteral("<Password>"));
    keys.End();
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const double childMs = static_cast<double>(children.ru_utime.tv_sec + children.ru_stime.tv_sec) * 1.0e3 +
                           static_cast<double>(children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1.0e3;
    std::printf("run %.3f %.3f %.3f %.3f\n", start, MonotonicMs(), bench::CpuMilliseconds() - cpuStart, childMs);
    std::fflush(stdout);
    return player.StopReason().isEmpty() ? 0 : 1;
}

// The server's record of grabs, on two connections of their own (RECORD
// sends its data on a connection that does nothing else).
class GrabRecord {
public:
    struct Hold {
        double start = 0;
        double end = 0;
    };

    bool Start(QString* why) {
        control_ = XOpenDisplay(nullptr);
        data_ = XOpenDisplay(nullptr);
        int major = 0, minor = 0;
        if (!control_ || !data_ || !XRecordQueryVersion(control_, &major, &minor)) {
            *why = QStringLiteral("the X server has no RECORD extension");
            return false;
        }
        XRecordRange* range = XRecordAllocRange();
        range->core_requests.first = X_GrabServer;
        range->core_requests.last = X_UngrabServer;
        XRecordClientSpec clients = XRecordAllClients;
        context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
        XFree(range);
        XSync(control_, False);
        // The data connection blocks in EnableContext until the context is
        // disabled, so it has a thread of its own, which only timestamps.
        reader_ = std::thread([this] {
            try {
                XRecordEnableContext(data_, context_, &GrabRecord::OnData, reinterpret_cast<XPointer>(this));
            } catch (const std::exception& error) {
                std::fprintf(stderr, "the record reader failed: %s\n", error.what());
            } catch (...) {
                std::fprintf(stderr, "the record reader failed\n");
            }
        });
        // The server sends its records when it next sends anything at all, and
        // its own clock in them moves only with input: a client asking it
        // something every 0.1 ms makes the records come in as they happen,
        // timed well enough by this program's clock.
        ticker_ = std::thread([this] {
            try {
                Display* display = XOpenDisplay(nullptr);
                while (display && !stop_.load()) {
                    XSync(display, False);
                    usleep(100);
                }
                if (display)
                    XCloseDisplay(display);
            } catch (...) {
                std::fprintf(stderr, "the ticker failed\n");
            }
        });
        return true;
    }

    ~GrabRecord() {
        stop_.store(true);
        if (ticker_.joinable())
            ticker_.join();
        if (reader_.joinable()) {
            XRecordDisableContext(control_, context_);
            XSync(control_, False);
            reader_.join();
            XRecordFreeContext(control_, context_);
        }
        if (data_)
            XCloseDisplay(data_);
        if (control_)
            XCloseDisplay(control_);
    }

    // The holds that overlap [from, to], cut to it, of every client.
    std::vector<Hold> HoldsBetween(double from, double to) {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Hold> holds;
        for (const Hold& hold : holds_)
            if (hold.end > from && hold.start < to)
                holds.push_back({std::max(hold.start, from), std::min(hold.end, to)});
        for (const auto& [client, start] : open_)
            if (start < to)
                holds.push_back({std::max(start, from), to});
        return holds;
    }

private:
    static void OnData(XPointer closure, XRecordInterceptData* data) {
        const double now = MonotonicMs();
        auto* self = reinterpret_cast<GrabRecord*>(closure);
        if (data->category == XRecordFromClient && data->data_len > 0) {
            const std::lock_guard<std::mutex> lock(self->mutex_);
            if (data->data[0] == X_GrabServer) {
                self->open_.emplace(data->id_base, now);
            } else if (data->data[0] == X_UngrabServer) {
                const auto open = self->open_.find(data->id_base);
                if (open != self->open_.end()) {
                    self->holds_.push_back({open->second, now});
                    self->open_.erase(open);
                }
            }
        }
        XRecordFreeData(data);
    }

    Display* control_ = nullptr;
    Display* data_ = nullptr;
    XRecordContext context_ = 0;
    std::thread reader_;
    std::thread ticker_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::map<XID, double> open_;  // client → when its grab began
    std::vector<Hold> holds_;
};

struct Scenario {
    const char* label;
    bool busyProcessor;
};

struct RunFigures {
    double wallMs = 0;
    double cpuMs = 0;
    double keystrokeCpuMs = 0;
    std::vector<GrabRecord::Hold> holds;
};

// A process spinning on one processor, so the typing program pinned there
// gets about half of it.
pid_t StartBusyLoop(int processor) {
    const pid_t child = fork();
    if (child == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(processor, &one);
        sched_setaffinity(0, sizeof one, &one);
        volatile unsigned long spin = 0;
        for (;;)
            spin = spin + 1;
    }
    return child;
}

// One run of the typing program into the recorder; false when the text did
// not arrive whole.
bool RunOnce(GrabRecord& record, xtst::Recorder& recorder, const Scenario& scenario, int processor,
             RunFigures* figures) {
    recorder.Clear();
    if (!recorder.Focus())
        return false;
    QProcess typer;
    typer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("--typer")};
    QString program = QCoreApplication::applicationFilePath();
    pid_t busy = 0;
    if (scenario.busyProcessor) {
        busy = StartBusyLoop(processor);
        arguments.prepend(program);
        arguments.prepend(QString::number(processor));
        arguments.prepend(QStringLiteral("-c"));
        program = QStringLiteral("taskset");
    }
    typer.start(program, arguments);
    const bool finished = typer.waitForFinished(120000);
    if (busy > 0) {
        kill(busy, SIGKILL);
        waitpid(busy, nullptr, 0);
    }
    if (!finished || typer.exitCode() != 0)
        return false;
    const QStringList run = QString::fromLatin1(typer.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (run.size() != 5 || run.at(0) != QLatin1String("run"))
        return false;
    const double start = run.at(1).toDouble(), end = run.at(2).toDouble();
    figures->wallMs = end - start;
    figures->cpuMs = run.at(3).toDouble();
    figures->keystrokeCpuMs = run.at(4).toDouble();
    // The last records come in a moment after the run's end.
    QTest::qWait(200);
    figures->holds = record.HoldsBetween(start, end);
    return recorder.WaitForText(RunText(), 3000) == RunText();
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(std::ceil(share * static_cast<double>(values.size()))) - 1;
    return values.at(std::min(index, values.size() - 1));
}

void Report(const Scenario& scenario, const std::vector<RunFigures>& runs) {
    std::vector<double> holds;
    QList<double> walls, cpus, keystrokeCpus;
    double held = 0, wall = 0;
    for (const RunFigures& run : runs) {
        for (const GrabRecord::Hold& hold : run.holds) {
            holds.push_back(hold.end - hold.start);
            held += hold.end - hold.start;
        }
        wall += run.wallMs;
        walls << run.wallMs;
        cpus << run.cpuMs;
        keystrokeCpus << run.keystrokeCpuMs;
    }
    bench::Print(QStringLiteral("%1: %2 runs, %3 grabs; hold median %4 ms, p99 %5 ms, max %6 ms; "
                                "under grab %7 % of the run; run wall %8 ms, processor %9 ms, keystroke process %10 ms "
                                "(medians)")
                     .arg(QLatin1String(scenario.label))
                     .arg(runs.size())
                     .arg(holds.size())
                     .arg(Percentile(holds, 0.5), 0, 'f', 3)
                     .arg(Percentile(holds, 0.99), 0, 'f', 3)
                     .arg(Percentile(holds, 1.0), 0, 'f', 3)
                     .arg(wall > 0 ? 100.0 * held / wall : 0.0, 0, 'f', 2)
                     .arg(bench::Median(walls), 0, 'f', 0)
                     .arg(bench::Median(cpus), 0, 'f', 0)
                     .arg(bench::Median(keystrokeCpus), 0, 'f', 0));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--recorder") == 0)
        return xtst::RecorderMain(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--typer") == 0)
        return TyperMain(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fputs("bench_grabs needs an X display: run it under xvfb-run\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    QString why;
    xtst::WindowManager windowManager;
    xtst::Recorder recorder;
    GrabRecord record;
    if (!windowManager.Start(&why) || !xtst::SetLayout(QStringLiteral("us"), 0) || !recorder.Start(&why) ||
        !record.Start(&why)) {
        std::fprintf(stderr, "cannot set up the desktop: %s\n", qPrintable(why));
        return 1;
    }
    // The last processor this program may use takes the pinned runs.
    cpu_set_t allowed;
    sched_getaffinity(0, sizeof allowed, &allowed);
    int processor = 0;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &allowed))
            processor = i;

    bench::Print(QStringLiteral("%1 characters per run, %2 ms between keys, load average %3; times by this "
                                "program's clock as the server's records come in")
                     .arg(RunText().size())
                     .arg(XTestKeySynth::kDefaultKeyDelayMs)
                     .arg(bench::LoadAverage()));
    const Scenario scenarios[] = {{"normal priority", false}, {"pinned to a busy processor", true}};
    for (const Scenario& scenario : scenarios) {
        std::vector<RunFigures> figures;
        for (int run = 0; run < runs; ++run) {
            RunFigures one;
            if (!RunOnce(record, recorder, scenario, processor, &one)) {
                std::fprintf(stderr, "%s: the other application did not receive the text\n", scenario.label);
                return 1;
            }
            figures.push_back(one);
        }
        Report(scenario, figures);
    }
    return 0;
}
