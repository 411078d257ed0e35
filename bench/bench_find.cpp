// Find speed on a large database: 100,000 entries in 200 categories of
// uneven size (the largest about 17,000). Reports, over several runs, the
// time of a search for a rare word and for a word in a quarter of the
// entries: the one pass over the entries alone, and the find window's whole
// search with its results list filled. Runs in a temporary home; the user's
// files are not touched.
//
//   bench_find [runs] [master password]      (QT_QPA_PLATFORM=offscreen works)

#include "browse/FindWindow.h"
#include "core/App.h"
#include "data/EntrySearch.h"
#include "data/SupPrefs.h"
#include "mainwindow/MainWindow.h"
#include "platform/ListBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr int kCategories = 200;
constexpr int kEntries = 100000;
constexpr int kLargestCategory = 17000;
const char* const kRareWord = "zephyrine";
const char* const kQuarterWord = "renewal";

// Wall-clock time, and the processor time of this thread, which a busy
// machine disturbs less.
class Stopwatch {
public:
    Stopwatch() {
        wall_.start();
        cpuStart_ = CpuMilliseconds();
    }
    double Wall() const { return double(wall_.nsecsElapsed()) / 1.0e6; }
    double Cpu() const { return CpuMilliseconds() - cpuStart_; }

private:
    static double CpuMilliseconds() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1.0e3 + double(now.tv_nsec) / 1.0e6;
    }
    QElapsedTimer wall_;
    double cpuStart_;
};

struct Figures {
    QList<double> wall;
    QList<double> cpu;

    void Add(const Stopwatch& watch) {
        wall << watch.Wall();
        cpu << watch.Cpu();
    }
    static QString Spread(QList<double> ms) {
        std::sort(ms.begin(), ms.end());
        return QStringLiteral("min %1, median %2, max %3 ms")
            .arg(ms.first(), 0, 'f', 1)
            .arg(ms.at(ms.size() / 2), 0, 'f', 1)
            .arg(ms.last(), 0, 'f', 1);
    }
    QString Summary() const {
        return QStringLiteral("wall %1; cpu %2 (%3 runs)").arg(Spread(wall), Spread(cpu)).arg(wall.size());
    }
};

void Print(const QString& line) { std::printf("%s\n", qPrintable(line)); }

// Category sizes: one of kLargestCategory, the rest falling off as 1/n.
QList<int> CategorySizes() {
    QList<double> weights;
    double total = 0;
    for (int c = 1; c < kCategories; ++c) {
        weights << 1.0 / double(c + 1);
        total += weights.last();
    }
    QList<int> sizes{kLargestCategory};
    int left = kEntries - kLargestCategory;
    for (int c = 1; c < kCategories; ++c) {
        const int size =
            c + 1 == kCategories
                ? left
                : std::max(1, int(std::lround(weights.at(c - 1) / total * double(kEntries - kLargestCategory))));
        sizes << std::min(size, left);
        left -= sizes.last();
    }
    return sizes;
}

bool Fill(Database& db) {
    for (int c = 0; c < kCategories; ++c)
        if (!db.SQLExecute(QStringLiteral("INSERT INTO Categories (Category) VALUES (?)"),
                           {QStringLiteral("Category %1").arg(c, 3, 10, QLatin1Char('0'))}))
            return false;
    QList<int> categoryOfEntry;
    const QList<int> sizes = CategorySizes();
    for (int c = 0; c < kCategories; ++c)
        for (int i = 0; i < sizes.at(c); ++i)
            categoryOfEntry << c + 1;
    QRandomGenerator random(12345);
    std::shuffle(categoryOfEntry.begin(), categoryOfEntry.end(), random);

    const QString insert = QStringLiteral(
        "INSERT INTO Passwords (Description, FieldName, FieldValue, FieldMask, File, Notes, Cmd, SecureCode, "
        "CategoryID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString rare = QString::fromLatin1(kRareWord);
    const QString quarter = QString::fromLatin1(kQuarterWord);
    for (int e = 0; e < kEntries; ++e) {
        QString description = QStringLiteral("Account %1 at shop %2").arg(e).arg(e % 977);
        QString values = QStringLiteral("user%1@example.org\npw%1-%2\nhttps://www.site%3.example.com/login")
                             .arg(e)
                             .arg(random.bounded(1000000))
                             .arg(e % 4099);
        QString notes =
            QStringLiteral("Opened in %1, card ending %2. ").arg(1990 + e % 35).arg(e % 10000, 4, 10, QLatin1Char('0'));
        if (e % 4 == 0)
            notes += QStringLiteral("Yearly %1 in March.").arg(quarter);
        else
            notes += QStringLiteral("Paid monthly.");
        if (e % 50 == 0)
            notes += QStringLiteral(" Grüße an Jürgen, Ärger vermeiden.");
        // The rare word: in a description, a URL and a masked value (never found
        // there); secure codes sit on entries outside the quarter.
        if (e == 4242)
            description += u' ' + rare;
        if (e == 51234)
            values.replace(QStringLiteral("https://"), QStringLiteral("https://") + rare + u'.');
        if (e == 77777)
            values.replace(QStringLiteral("pw"), rare);
        if (!db.SQLExecute(insert, {description, QStringLiteral("Username\nPassword\nURL"), values,
                                    QStringLiteral("False\nTrue\nFalse"), QString(), notes,
                                    QStringLiteral("\t<Username>\tTAB\t<Password>\tENTER"),
                                    e % 20 == 3 ? QStringLiteral("code") : QString(), categoryOfEntry.at(e)}))
            return false;
    }
    return db.Commit();
}

void BenchSearch(Database& db, const char* word, FindOptions options, int runs) {
    Figures pass;
    Figures window;
    qsizetype hits = 0;
    for (int run = 0; run < runs; ++run) {
        const Stopwatch watch;
        const auto found = EntrySearch(db).Find(QString::fromLatin1(word), options);
        pass.Add(watch);
        hits = found ? found->size() : -1;
    }
    int rows = 0;
    for (int run = 0; run < runs; ++run) {
        FindWindow* find = FindWindow::Instance();
        find->cbWhole->setChecked(options.wholeWord);
        find->cbCase->setChecked(options.caseSensitive);
        find->edFind->setText(QString::fromLatin1(word));
        const Stopwatch watch;
        find->btnFind_Action();
        QApplication::processEvents();
        window.Add(watch);
        rows = find->Listbox1->ListCount();
        find->close();
        QApplication::processEvents();
    }
    const QString mode = QStringLiteral("%1%2").arg(
        options.caseSensitive ? QStringLiteral("case-sensitive") : QStringLiteral("any case"),
        options.wholeWord ? QStringLiteral(", whole word") : QString());
    Print(QStringLiteral("\"%1\" (%2): %3 hits").arg(QString::fromLatin1(word), mode).arg(hits));
    Print(QStringLiteral("  one pass over the entries: %1").arg(pass.Summary()));
    Print(QStringLiteral("  find window, list filled (%1 rows): %2").arg(rows).arg(window.Summary()));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
    const QString key = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    QTemporaryDir home;
    SupPrefs::SetLocationOverride(home.path() + QStringLiteral("/config/Brindlecove/"),
                                  QStringLiteral("brindlecove-passwords"));
    auto app = std::make_unique<App>();
    app->SetExitOnQuit(false);
    app->Event_Open();
    Database& db = *app->DB;

    QElapsedTimer timer;
    timer.start();
    if (!Fill(db)) {
        Print(QStringLiteral("Filling the database failed: %1").arg(db.ErrorMessage()));
        return 1;
    }
    if (!key.isEmpty() && !db.Encrypt(key))
        Print(QStringLiteral("Encrypting failed: %1").arg(db.ErrorMessage()));
    Print(QStringLiteral("Filled %1 entries in %2 categories (largest %3)%4 in %5 s")
              .arg(kEntries)
              .arg(kCategories)
              .arg(kLargestCategory)
              .arg(key.isEmpty() ? QString() : QStringLiteral(", encrypted"))
              .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1));
    // The first pass reads the file into the page cache, as the main lists do at start.
    (void)EntrySearch(db).Find(QStringLiteral("warm"), {});

    for (const char* word : {kRareWord, kQuarterWord}) {
        BenchSearch(db, word, {}, runs);
        BenchSearch(db, word, {true, true}, runs);
    }
    if (MainWindow::Exists())
        delete MainWindow::Instance();
    app.reset();
    return 0;
}
