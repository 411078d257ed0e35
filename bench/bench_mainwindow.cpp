// Main-window speed and memory on a large database.
//
//   bench_mainwindow [--entries N] [--cache DIR] [--runs N]
//   bench_mainwindow --database FILE [--key] [--runs N]
//   bench_mainwindow --build FILE [--entries N]   (only writes the built database to FILE)
//
// Without --database it works on N entries (100,000 unless told; 1,000,000
// is the large case) in 200 categories whose sizes fall off as in real
// collections, with long notes and text beyond ASCII, once plain and once
// encrypted. The databases are built in the temporary home, or taken from
// (and left in) the cache folder DIR, so that the large case is built once.
// With --database it works on a copy of FILE; --key reads that file's key
// from standard input (never from the command line).
//
// Every start runs in a fresh process and reports: start to a filled and
// painted main window with the largest and with a small category remembered
// (the password prompt answered at once for an encrypted file), a category
// change to the largest category and back (each until the entry list is
// painted; the first change to it after a start on a small category apart,
// as the list keeps the order of its last long sorts), and the process's peak
// memory. Beside them stands the raw limit:
// opening the file and reading the largest category's list with the engine
// alone. Rounds interleave the kinds of start; figures are medians. The
// lists sort for the locale the environment gives (LANG): the C locale's
// order and a language's order take different paths, so measure both.
// QT_QPA_PLATFORM defaults to offscreen.

#include "BenchDatabase.h"
#include "BenchFigures.h"
#include "BenchHome.h"
#include "BenchModal.h"
#include "core/App.h"
#include "data/EntryListing.h"
#include "data/SupPrefs.h"
#include "database/Database.h"
#include "database/RecordSet.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "security/LogInWindow.h"
#include "security/SecurityDialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

#include <ctime>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kChangesPerRun = 5;
using bench::CpuMilliseconds;
using bench::Median;
using bench::Milliseconds;
using bench::Print;

// Peak resident memory. A process inherits its parent's peak through fork and
// exec, so the parent keeps itself small before it starts the runs.
double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// ---- one start, in a child process -------------------------------------------

// Counts paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Runs the event loop until the watched widget has been painted again.
bool WaitForPaint(const PaintCounter& counter, int before) {
    QElapsedTimer timeout;
    timeout.start();
    while (counter.paints == before) {
        if (timeout.elapsed() > 10000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

// One start with the category at `rememberedRow` remembered, then category
// changes between the largest and a small one.
int RunChild(const QString& prefsFolder, int rememberedRow, int largestRow, int otherRow, bool keyed) {
    QString key;
    if (keyed)
        key = QTextStream(stdin).readLine();
    SupPrefs::SetLocationOverride(prefsFolder, u"brindlecove-passwords"_s);
    SupPrefs::PutPref(u"CIdx"_s, QString::number(rememberedRow));

    QElapsedTimer timer;
    timer.start();
    auto app = bench::MakeApp();
    MainWindow* window = MainWindow::Instance();
    PaintCounter painted;
    window->PasswordListBox->viewport()->installEventFilter(&painted);
    if (keyed)
        bench::AnswerPasswordPrompt(key);
    app->Event_Open();
    key.fill(u' ');
    if (!WaitForPaint(painted, 0))
        return 2;
    const double start = Milliseconds(timer);
    const double startCpu = CpuMilliseconds();
    if (window->CategoryListBox->ListIndex() != rememberedRow)
        return 3;
    const double startPeak = PeakMegabytes();

    QList<double> away;
    QList<double> awayCpu;
    QList<double> back;
    QList<double> backCpu;
    int rows = 0;
    for (int i = 0; i < 2 * kChangesPerRun; ++i) {
        const bool toLargest = window->CategoryListBox->ListIndex() != largestRow;
        const int before = painted.paints;
        const double cpu = CpuMilliseconds();
        timer.restart();
        window->CategoryListBox->SetListIndex(toLargest ? largestRow : otherRow);
        if (!WaitForPaint(painted, before))
            return 4;
        (toLargest ? back : away) << Milliseconds(timer);
        (toLargest ? backCpu : awayCpu) << CpuMilliseconds() - cpu;
        if (toLargest) {
            if (rows && window->PasswordListBox->ListCount() != rows)
                return 5;
            rows = window->PasswordListBox->ListCount();
        }
    }
    Print(
        u"start %1 largest %2 other %3 rows %4 peak %5 image %6 startpeak %7 startcpu %8 largestcpu %9 othercpu %10 "
        "firstlargest %11 firstlargestcpu %12"_s.arg(start)
            .arg(Median(back))
            .arg(Median(away))
            .arg(rows)
            .arg(PeakMegabytes())
            .arg(bench::StatusMegabytes("VmHWM"))
            .arg(startPeak)
            .arg(startCpu)
            .arg(Median(backCpu))
            .arg(Median(awayCpu))
            .arg(back.first())
            .arg(backCpu.first()));
    delete window;
    app.reset();
    return 0;
}

// The engine alone: opening the file (key included) and reading the largest
// category's list as the main window asks for it, every row stepped through.
int RunRaw(const QString& prefsFolder, const QString& largestId, bool keyed) {
    QString key;
    if (keyed)
        key = QTextStream(stdin).readLine();
    QElapsedTimer timer;
    const double openStartCpu = CpuMilliseconds();
    timer.start();
    Database db;
    db.SetDatabaseFile(prefsFolder + App::DatabaseFileName());
    db.SetEncryptionKey(key);
    key.fill(u' ');
    if (!db.Connect())
        return 2;
    const double open = Milliseconds(timer);
    const double openCpu = CpuMilliseconds() - openStartCpu;
    QList<double> reads;
    QList<double> readsCpu;
    qint64 rows = 0;
    for (int i = 0; i < kChangesPerRun; ++i) {
        const double cpu = CpuMilliseconds();
        timer.restart();
        rows = 0;
        qsizetype bytes = 0;
        const bool ok = db.SQLSelectEach(EntryListing::CategoryQuery(), {largestId}, [&](const QueryRow& row) {
            ++rows;
            bytes += row.Bytes(0).size() + row.Bytes(1).size() + row.Bytes(2).size();
        });
        if (!ok || bytes == 0)
            return 3;
        reads << Milliseconds(timer);
        readsCpu << CpuMilliseconds() - cpu;
    }
    Print(u"open %1 first %2 query %3 rows %4 querycpu %5 opencpu %6 firstcpu %7"_s.arg(open)
              .arg(reads.first())
              .arg(Median(reads))
              .arg(rows)
              .arg(Median(readsCpu))
              .arg(openCpu)
              .arg(readsCpu.first()));
    db.Close();
    return 0;
}

// ---- the parent ----------------------------------------------------------------

struct Variant {
    QString title;
    QString prefsFolder;  // holds the preferences and the database
    QString key;
    int largestRow = -1;
    int otherRow = -1;
    int largestSize = 0;
    QString largestId;
};

// Finds the largest category's row in the sorted category list, and a small
// category's row to switch to and back from.
bool FindRows(Variant& variant) {
    Database db;
    db.SetDatabaseFile(variant.prefsFolder + App::DatabaseFileName());
    db.SetEncryptionKey(variant.key);
    if (!db.Connect())
        return false;
    auto sizes = db.SQLSelect(
        u"SELECT CategoryID, count(*) FROM Passwords GROUP BY CategoryID ORDER BY count(*) DESC, CategoryID"_s);
    auto categories = db.SQLSelect(u"SELECT Category, ID FROM Categories"_s);
    if (!sizes || sizes->IsEOF() || !categories)
        return false;
    variant.largestId = sizes->IdxField(1).StringValue();
    variant.largestSize = sizes->IdxField(2).IntegerValue();
    ListBox list(2);
    for (; !categories->IsEOF(); categories->MoveNext())
        list.AddRow({categories->IdxField(1).StringValue(), categories->IdxField(2).StringValue()});
    list.Sort();
    for (int row = 0; row < list.ListCount(); ++row)
        if (list.Cell(row, 1) == variant.largestId)
            variant.largestRow = row;
    variant.otherRow = variant.largestRow == 0 ? 1 : 0;
    db.Close();
    return variant.largestRow >= 0 && list.ListCount() > 1;
}

bool PrepareVariant(Variant& variant, const QString& folder, const QString& source, const QString& key) {
    variant.prefsFolder = folder + u'/';
    variant.key = key;
    if (!bench::CopyIntoHome(folder, source) || !FindRows(variant))
        return false;
    bench::RememberInHome(folder, variant.largestRow);
    return true;
}

// Runs this program again with the arguments, giving it the key (if any) on
// standard input; its standard output, or nullopt when it failed.
std::optional<QString> RunSelf(const QStringList& arguments, const QString& key, int timeoutMs) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList all = arguments;
    if (!key.isEmpty())
        all << u"--key-from-input"_s;
    child.start(QCoreApplication::applicationFilePath(), all);
    if (!child.waitForStarted())
        return std::nullopt;
    if (!key.isEmpty())
        child.write(key.toUtf8() + '\n');
    child.closeWriteChannel();
    if (!child.waitForFinished(timeoutMs) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        Print(u"%1 failed (exit code %2)"_s.arg(arguments.value(0)).arg(child.exitCode()));
        return std::nullopt;
    }
    return QString::fromUtf8(child.readAllStandardOutput());
}

// The numbers of a child's "name value name value ..." line.
std::optional<QHash<QString, double>> Figures(const std::optional<QString>& output) {
    if (!output)
        return std::nullopt;
    const QStringList parts = output->simplified().split(u' ');
    if (parts.size() % 2)
        return std::nullopt;
    QHash<QString, double> figures;
    for (qsizetype i = 0; i < parts.size(); i += 2)
        figures.insert(parts.at(i), parts.at(i + 1).toDouble());
    return figures;
}

double Max(const QList<double>& values) {
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

QString Ms(double value) { return QString::number(value, 'f', 1) + u" ms"_s; }

bool Measure(const Variant& variant, int runs) {
    QList<double> start;
    QList<double> smallStart;
    QList<double> startCpu;
    QList<double> smallStartCpu;
    QList<double> largestCpu;
    QList<double> largest;
    QList<double> other;
    QList<double> otherCpu;
    QList<double> firstLargest;
    QList<double> firstLargestCpu;
    QList<double> peak;
    QList<double> imagePeak;
    QList<double> smallPeak;
    QList<double> rawOpen;
    QList<double> rawOpenCpu;
    QList<double> rawQuery;
    QList<double> rawQueryCpu;
    QList<double> rawFirstCpu;
    int rows = 0;
    const QStringList common{variant.prefsFolder, QString::number(variant.largestRow),
                             QString::number(variant.otherRow)};
    // The first round warms the file cache and is not counted.
    for (int run = -1; run < runs; ++run) {
        const auto big = Figures(
            RunSelf(QStringList{u"--child"_s, QString::number(variant.largestRow)} + common, variant.key, 300000));
        const auto small = Figures(
            RunSelf(QStringList{u"--child"_s, QString::number(variant.otherRow)} + common, variant.key, 300000));
        const auto raw = Figures(RunSelf({u"--raw"_s, variant.prefsFolder, variant.largestId}, variant.key, 300000));
        if (!big || !small || !raw)
            return false;
        if (run < 0)
            continue;
        start << big->value(u"start"_s);
        smallStart << small->value(u"start"_s);
        startCpu << big->value(u"startcpu"_s);
        smallStartCpu << small->value(u"startcpu"_s);
        largestCpu << big->value(u"largestcpu"_s) << small->value(u"largestcpu"_s);
        largest << big->value(u"largest"_s) << small->value(u"largest"_s);
        other << big->value(u"other"_s) << small->value(u"other"_s);
        otherCpu << big->value(u"othercpu"_s) << small->value(u"othercpu"_s);
        // Started on a small category, the process lists the largest for the first time.
        firstLargest << small->value(u"firstlargest"_s);
        firstLargestCpu << small->value(u"firstlargestcpu"_s);
        rows = int(big->value(u"rows"_s));
        peak << big->value(u"startpeak"_s);
        imagePeak << big->value(u"peak"_s);
        smallPeak << small->value(u"startpeak"_s);
        rawOpen << raw->value(u"open"_s);
        rawOpenCpu << raw->value(u"opencpu"_s);
        rawQuery << raw->value(u"query"_s);
        rawQueryCpu << raw->value(u"querycpu"_s);
        rawFirstCpu << raw->value(u"firstcpu"_s);
    }
    Print(u"%1 (%2 rounds, largest category %3 entries, %4 listed; sorted for locale %5; load average %6):"_s
              .arg(variant.title)
              .arg(runs)
              .arg(variant.largestSize)
              .arg(rows)
              .arg(QLocale::system().name(), bench::LoadAverage()));
    const double largeStart = Median(start);
    const double small = Median(smallStart);
    Print(
        u"  start to filled and painted main window, largest category remembered: %1 "
        "(raw limit: open %2 + read the list %3)"_s.arg(Ms(largeStart), Ms(Median(rawOpen)), Ms(Median(rawQuery))));
    Print(u"  start, small category remembered: %1; largest / small: %2"_s.arg(Ms(small)).arg(largeStart / small, 0,
                                                                                              'f', 2));
    Print(u"    processor time of the starts: largest %1, small %2; largest / small: %3 (raw limit: open %4)"_s
              .arg(Ms(Median(startCpu)), Ms(Median(smallStartCpu)))
              .arg(Median(startCpu) / Median(smallStartCpu), 0, 'f', 2)
              .arg(Ms(Median(rawOpenCpu))));
    Print(u"  category change to the largest category, painted: %1 (raw limit: read the list %2)"_s.arg(
        Ms(Median(largest)), Ms(Median(rawQuery))));
    Print(u"    processor time: %1 (raw limit %2); change / raw: %3"_s
              .arg(Ms(Median(largestCpu)), Ms(Median(rawQueryCpu)))
              .arg(Median(largestCpu) / Median(rawQueryCpu), 0, 'f', 2));
    // Its pages not yet read by the process: beside the engine's first read of the list.
    Print(
        u"  first change to it after a start on a small category: %1; processor time %2 "
        "(raw limit: first read of the list %3); change / raw: %4"_s
            .arg(Ms(Median(firstLargest)), Ms(Median(firstLargestCpu)), Ms(Median(rawFirstCpu)))
            .arg(Median(firstLargestCpu) / Median(rawFirstCpu), 0, 'f', 2));
    Print(u"  category change back to a small category, painted: %1; processor time %2"_s.arg(Ms(Median(other)),
                                                                                              Ms(Median(otherCpu))));
    Print(
        u"  peak memory after the start, largest category: %1 MB (largest run %2 MB); small category %3 MB; "
        "after the changes %4 MB"_s.arg(Median(peak), 0, 'f', 1)
            .arg(Max(peak), 0, 'f', 1)
            .arg(Median(smallPeak), 0, 'f', 1)
            .arg(Median(imagePeak), 0, 'f', 1));
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_mainwindow [--entries N] [--cache DIR] [--runs N]\n"
                 "       bench_mainwindow --database FILE [--key] [--runs N]\n"
                 "       bench_mainwindow --build FILE [--entries N]\n");
    return 1;
}

// Builds or copies the databases in a process of its own, so that the one
// starting the runs stays small: a run's peak memory counts its parent's.
int RunPrepare(const QString& home, const QString& database, const QString& cache, int entries, bool keyed) {
    QString key;
    if (keyed)
        key = QTextStream(stdin).readLine();
    QList<Variant> variants;
    if (database.isEmpty()) {
        bench::BuiltDatabases built;
        if (!bench::BuildOrReuse(cache.isEmpty() ? home + u"/built"_s : cache, entries, built)) {
            std::fprintf(stderr, "could not build the database\n");
            return 1;
        }
        Variant plain;
        plain.title = u"plain"_s;
        Variant encrypted;
        encrypted.title = u"encrypted"_s;
        if (!PrepareVariant(plain, home + u"/plain"_s, built.plain, QString()) ||
            !PrepareVariant(encrypted, home + u"/encrypted"_s, built.encrypted, bench::kBuiltKey)) {
            std::fprintf(stderr, "could not prepare the databases\n");
            return 1;
        }
        if (cache.isEmpty())
            QDir(home + u"/built"_s).removeRecursively();
        variants << plain << encrypted;
    } else {
        Variant given;
        given.title = keyed ? u"given database (encrypted)"_s : u"given database"_s;
        const bool ok = PrepareVariant(given, home + u"/given"_s, database, key);
        key.fill(u' ');
        if (!ok) {
            std::fprintf(stderr, "could not open a copy of %s\n", qPrintable(database));
            return 1;
        }
        variants << given;
    }
    for (const Variant& variant : std::as_const(variants))
        Print(QStringList{variant.title, variant.prefsFolder, QString::number(variant.largestRow),
                          QString::number(variant.otherRow), QString::number(variant.largestSize), variant.largestId,
                          variant.key.isEmpty() ? u"plain"_s : u"keyed"_s}
                  .join(u'|'));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bench::ApplyHeap();
    bench::DefaultToOffscreen();
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--child" || mode == "--prepare" || mode == "--raw") {
        QApplication qtApp(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        const QStringList arguments = QApplication::arguments();
        const bool keyed = arguments.contains(u"--key-from-input"_s);
        if (mode == "--prepare")
            return RunPrepare(arguments.value(2), arguments.value(3), arguments.value(4), arguments.value(5).toInt(),
                              keyed);
        if (mode == "--raw")
            return RunRaw(arguments.value(2), arguments.value(3), keyed);
        return RunChild(arguments.value(3), arguments.value(2).toInt(), arguments.value(4).toInt(),
                        arguments.value(5).toInt(), keyed);
    }

    QCoreApplication coreApp(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    QString database;
    QString buildOnly;
    QString cache;
    bool keyed = false;
    int runs = 7;
    int entries = 100000;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == u"--database"_s && i + 1 < arguments.size())
            database = arguments.at(++i);
        else if (arguments.at(i) == u"--build"_s && i + 1 < arguments.size())
            buildOnly = arguments.at(++i);
        else if (arguments.at(i) == u"--cache"_s && i + 1 < arguments.size())
            cache = QDir(arguments.at(++i)).absolutePath();
        else if (arguments.at(i) == u"--key"_s)
            keyed = true;
        else if (arguments.at(i) == u"--runs"_s && i + 1 < arguments.size())
            runs = std::max(1, arguments.at(++i).toInt());
        else if (arguments.at(i) == u"--entries"_s && i + 1 < arguments.size())
            entries = std::max(bench::kCategories, arguments.at(++i).toInt());
        else
            return Usage();
    }
    if (keyed && database.isEmpty())
        return Usage();
    if (!buildOnly.isEmpty())
        return bench::BuildDatabase(buildOnly, entries) ? 0 : 1;

    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    bench::RuntimeDirIn(home);
    QString key;
    if (keyed)
        key = QTextStream(stdin).readLine();
    const std::optional<QString> prepared =
        RunSelf({u"--prepare"_s, home.path(), database, cache, QString::number(entries)}, key, 3600000);
    if (!prepared)
        return 1;
    for (const QString& line : prepared->split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u'|');
        if (parts.size() != 7)
            return 1;
        Variant variant;
        variant.title = parts.at(0);
        variant.prefsFolder = parts.at(1);
        variant.largestRow = parts.at(2).toInt();
        variant.otherRow = parts.at(3).toInt();
        variant.largestSize = parts.at(4).toInt();
        variant.largestId = parts.at(5);
        if (parts.at(6) == u"keyed"_s)
            variant.key = database.isEmpty() ? bench::kBuiltKey : key;
        if (!Measure(variant, runs))
            return 1;
    }
    key.fill(u' ');
    return 0;
}
