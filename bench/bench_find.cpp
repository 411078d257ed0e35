// Find speed and memory on a large database.
//
//   bench_find [--entries N] [--cache DIR] [--runs N]
//
// Works on N entries (100,000 unless told; 1,000,000 is the large case) in
// 200 categories of uneven size with long notes and text beyond ASCII, once
// plain and once encrypted, built in a temporary home or taken from (and
// left in) the cache folder DIR. Each kind runs in a process of its own that
// starts the program on the database as a user would, then repeats rounds
// of: the raw one-pass limit (the engine alone reading every searched column
// of every entry once), a search for a rare word (in three entries) and one
// for a word in a quarter of the entries, each as the one pass over the
// entries the find window runs and as the window's whole search with its
// results list filled. Reports the first round apart (repeated searches
// should be no slower), medians of the others (wall clock and processor
// time of every thread), each beside the raw limit (one thread: a search
// on a large file reads parts of it on several at once, so it may beat it),
// how many connections a search read on, the load average (the machine may
// be shared) and the process's memory after the quarter word's results are
// listed.
// QT_QPA_PLATFORM defaults to offscreen.

#include "BenchDatabase.h"
#include "BenchFigures.h"
#include "BenchHome.h"
#include "BenchModal.h"
#include "browse/FindWindow.h"
#include "core/App.h"
#include "data/SupPrefs.h"
#include "data/find/EntrySearch.h"
#include "database/Database.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/ThreadCount.h"
#include "security/LogInWindow.h"
#include "security/SecurityDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using bench::CpuMilliseconds;
using bench::Median;
using bench::Milliseconds;
using bench::Print;
using bench::StatusMegabytes;

// The engine alone reading every column a search looks at, of every entry.
std::optional<double> RawPass(Database& db, QList<double>& cpu) {
    const double cpuStart = CpuMilliseconds();
    QElapsedTimer timer;
    timer.start();
    qsizetype bytes = 0;
    const bool ok = db.SQLSelectEach(
        u"SELECT ID, CategoryID, Description, FieldName, FieldValue, FieldMask, File, Notes, SecureCode "
        "FROM Passwords ORDER BY ID"_s,
        {}, [&bytes](const QueryRow& row) {
            for (int column = 0; column < 9; ++column)
                bytes += row.Bytes(column).size();
        });
    if (!ok || bytes == 0)
        return std::nullopt;
    cpu << CpuMilliseconds() - cpuStart;
    return Milliseconds(timer);
}

struct Search {
    QString word;
    QList<double> pass;
    QList<double> window;
    QList<double> passCpu;
    QList<double> windowCpu;
    qsizetype hits = 0;
    int rows = 0;
    int threads = 0;
};

bool RunSearch(Database& db, Search& search) {
    // As the find window runs it: the hits' texts are read when shown.
    double cpu = CpuMilliseconds();
    QElapsedTimer timer;
    timer.start();
    EntrySearch entries(db);
    const auto found = entries.FindWithoutTexts(search.word, {});
    search.pass << Milliseconds(timer);
    search.passCpu << CpuMilliseconds() - cpu;
    if (!found)
        return false;
    search.hits = found->Size();
    search.threads = entries.ThreadsUsed();

    FindWindow* find = FindWindow::Instance();
    find->show();
    QApplication::processEvents();
    find->cbWhole->setChecked(false);
    find->cbCase->setChecked(false);
    find->edFind->setText(search.word);
    cpu = CpuMilliseconds();
    timer.restart();
    find->btnFind_Action();
    QApplication::processEvents();
    search.window << Milliseconds(timer);
    search.windowCpu << CpuMilliseconds() - cpu;
    search.rows = find->Listbox1->ListCount();
    return search.rows > 0;
}

void CloseFind() {
    if (FindWindow::Exists())
        FindWindow::Instance()->close();
    QApplication::processEvents();
}

QString Figure(const QList<double>& values, double raw) {
    const double median = Median(values.mid(1));
    return u"first %1 ms, then median %2 ms (%3 x the raw limit)"_s.arg(values.first(), 0, 'f', 1)
        .arg(median, 0, 'f', 1)
        .arg(median / raw, 0, 'f', 2);
}

QString Figures(const QList<double>& wall, double rawWall, const QList<double>& cpu, double rawCpu) {
    return Figure(wall, rawWall) + u"; processor time "_s + Figure(cpu, rawCpu);
}

int RunChild(const QString& prefsFolder, int rounds, bool keyed) {
    QString key;
    if (keyed)
        key = QTextStream(stdin).readLine();
    SupPrefs::SetLocationOverride(prefsFolder, u"brindlecove-passwords"_s);
    auto app = bench::MakeApp();
    if (keyed)
        bench::AnswerPasswordPrompt(key);
    app->Event_Open();
    key.fill(u' ');
    QApplication::processEvents();
    Database* db = App::ConnectedDatabase();
    if (!db)
        return 2;
    const double startMemory = StatusMegabytes("VmRSS");

    QList<double> raw;
    QList<double> rawCpu;
    Search rare;
    rare.word = bench::kRareWord;
    Search quarter;
    quarter.word = bench::kQuarterWord;
    double afterQuarter = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::optional<double> pass = RawPass(*db, rawCpu);
        if (!pass || !RunSearch(*db, rare))
            return 3;
        CloseFind();
        raw << *pass;
        if (!RunSearch(*db, quarter))
            return 4;
        afterQuarter = std::max(afterQuarter, StatusMegabytes("VmRSS"));
        CloseFind();
    }
    const double rawMedian = Median(raw.mid(1));
    const double rawCpuMedian = Median(rawCpu.mid(1));
    Print(
        u"  raw one pass over every searched column: first %1 ms, then median %2 ms; processor time first %3 ms, "
        "then median %4 ms"_s.arg(raw.first(), 0, 'f', 1)
            .arg(rawMedian, 0, 'f', 1)
            .arg(rawCpu.first(), 0, 'f', 1)
            .arg(rawCpuMedian, 0, 'f', 1));
    for (const Search* search : {&rare, &quarter}) {
        Print(u"  \"%1\" (any case): %2 hits, %3 rows listed; read on %4 connections at once"_s.arg(search->word)
                  .arg(search->hits)
                  .arg(search->rows)
                  .arg(search->threads));
        Print(u"    one pass over the entries: %1"_s.arg(
            Figures(search->pass, rawMedian, search->passCpu, rawCpuMedian)));
        Print(u"    find window, list filled:  %1"_s.arg(
            Figures(search->window, rawMedian, search->windowCpu, rawCpuMedian)));
    }
    Print(
        u"  memory: %1 MB after the start; %2 MB with the quarter word's results listed (largest of the "
        "rounds); peak %3 MB"_s.arg(startMemory, 0, 'f', 1)
            .arg(afterQuarter, 0, 'f', 1)
            .arg(StatusMegabytes("VmHWM"), 0, 'f', 1));
    if (MainWindow::Exists())
        delete MainWindow::Instance();
    app.reset();
    return 0;
}

// Copies a built database into a home of its own, the first category remembered.
bool PrepareHome(const QString& folder, const QString& source) {
    if (!bench::CopyIntoHome(folder, source))
        return false;
    bench::RememberInHome(folder, 0);
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: bench_find [--entries N] [--cache DIR] [--runs N]\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    bench::ApplyHeap();
    bench::DefaultToOffscreen();
    if (argc > 1 && QByteArray(argv[1]) == "--child") {
        QApplication qtApp(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        const QStringList arguments = QApplication::arguments();
        return RunChild(arguments.value(2), arguments.value(3).toInt(), arguments.contains(u"--key-from-input"_s));
    }

    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    bench::RuntimeDirIn(home);
    QCoreApplication coreApp(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    QString cache;
    int entries = 100000;
    int runs = 5;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == u"--cache"_s && i + 1 < arguments.size())
            cache = QDir(arguments.at(++i)).absolutePath();
        else if (arguments.at(i) == u"--entries"_s && i + 1 < arguments.size())
            entries = std::max(bench::kCategories, arguments.at(++i).toInt());
        else if (arguments.at(i) == u"--runs"_s && i + 1 < arguments.size())
            runs = std::max(1, arguments.at(++i).toInt());
        else
            return Usage();
    }
    bench::BuiltDatabases built;
    if (!bench::BuildOrReuse(cache.isEmpty() ? home.filePath(u"built"_s) : cache, entries, built)) {
        std::fprintf(stderr, "could not build the database\n");
        return 1;
    }
    const struct {
        QString title;
        QString source;
        QString key;
    } kinds[] = {{u"plain"_s, built.plain, QString()}, {u"encrypted"_s, built.encrypted, bench::kBuiltKey}};
    for (const auto& kind : kinds) {
        const QString folder = home.filePath(kind.title);
        if (!PrepareHome(folder, kind.source))
            return 1;
        Print(u"%1, %2 entries (%3 rounds, the first apart; %4 processors; load average %5):"_s.arg(kind.title)
                  .arg(entries)
                  .arg(runs + 1)
                  .arg(ThreadCount::Usable())
                  .arg(bench::LoadAverage()));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList childArguments{u"--child"_s, folder + u'/', QString::number(runs + 1)};
        if (!kind.key.isEmpty())
            childArguments << u"--key-from-input"_s;
        child.start(QCoreApplication::applicationFilePath(), childArguments);
        if (!child.waitForStarted())
            return 1;
        if (!kind.key.isEmpty())
            child.write(kind.key.toUtf8() + '\n');
        child.closeWriteChannel();
        if (!child.waitForFinished(3600000) || child.exitCode() != 0) {
            Print(u"  failed (exit code %1)"_s.arg(child.exitCode()));
            return 1;
        }
        Print(u"  load average at the end: %1"_s.arg(bench::LoadAverage()));
        QDir(folder).removeRecursively();
    }
    if (cache.isEmpty())
        QDir(home.filePath(u"built"_s)).removeRecursively();
    return 0;
}
