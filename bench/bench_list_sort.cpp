// Speed of a list's sort alone: the entry names of the largest category of a
// million entries (170,125 rows, the benchmark databases' descriptions: words
// with text beyond ASCII and a number), sorted as the main lists sort them,
// under the locale of the environment (LANG) or the one given. Each run sorts
// a list that came in the databases' order. Prints the first run (fresh
// memory, as at a start), the median and the fastest of all (wall time), and
// the first and median processor time.
//
//   bench_list_sort [--rows N] [--runs N] [--locale NAME]

#include "BenchDatabase.h"
#include "BenchFigures.h"
#include "lists/ListBoxModel.h"
#include "platform/HeapReuse.h"

#include <QCollator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

// Descriptions made as the benchmark databases make them.
QStringList Descriptions(int rows) {
    QRandomGenerator random(20261212);
    QStringList texts;
    texts.reserve(rows);
    for (int i = 0; i < rows; ++i)
        texts << bench::Words(random, 1 + random.bounded(3)) + u' ' + QString::number(random.bounded(500));
    return texts;
}

}  // namespace

int main(int argc, char** argv) {
    // Freed memory is kept as the program itself keeps it.
    HeapReuse::Apply();
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const auto option = [&arguments](const QString& name, const QString& fallback) {
        const qsizetype at = arguments.indexOf(name);
        return at >= 0 ? arguments.value(at + 1, fallback) : fallback;
    };
    const int rows = option(u"--rows"_s, u"170125"_s).toInt();
    const int runs = std::max(1, option(u"--runs"_s, u"5"_s).toInt());
    const QString locale = option(u"--locale"_s, QString());
    if (!locale.isEmpty())
        QLocale::setDefault(QLocale(locale));

    const QStringList texts = Descriptions(rows);
    QList<double> walls;
    QList<double> cpus;
    for (int run = 0; run < runs; ++run) {
        ListBoxModel model(2);
        model.AppendColumns({TextColumn::FromList(texts)}, QList<int>(rows, -1), {});
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        collator.setNumericMode(true);
        QElapsedTimer timer;
        const double cpuStart = bench::CpuMilliseconds();
        timer.start();
        model.Sort(0, collator);
        walls << bench::Milliseconds(timer);
        cpus << bench::CpuMilliseconds() - cpuStart;
    }
    bench::Print(
        u"sort of %1 rows, locale %2 (load average %8): first %3 ms, median %4 ms, fastest %5 ms wall; processor "
        "time first %6 ms, median %7 ms"_s.arg(rows)
            .arg(QLocale().name())
            .arg(walls.first(), 0, 'f', 1)
            .arg(bench::Median(walls), 0, 'f', 1)
            .arg(*std::min_element(walls.begin(), walls.end()), 0, 'f', 1)
            .arg(cpus.first(), 0, 'f', 1)
            .arg(bench::Median(cpus), 0, 'f', 1)
            .arg(bench::LoadAverage()));
    return 0;
}
