// Main-window speed and memory on a large database.
//
//   bench_mainwindow [--database FILE [--key]] [--runs N]
//   bench_mainwindow --build FILE      (only writes the built database to FILE)
//
// Without --database it builds 100,000 entries in 200 categories whose sizes
// fall off as in real collections (the largest holds about 17,000), with long
// notes and text beyond ASCII, once plain and once encrypted. With
// --database it works on a copy of FILE; --key reads that file's key from
// standard input (never from the command line).
//
// Every start runs in a fresh process with the largest category remembered,
// and reports: start to a filled and painted main window (the password prompt
// answered at once for an encrypted file), a category change to the largest
// category and back (each until the entry list is painted), and the process's
// peak memory. Figures are medians over the runs. QT_QPA_PLATFORM defaults
// to offscreen.

#include "core/App.h"
#include "data/Schema.h"
#include "data/SupPrefs.h"
#include "mainwindow/MainWindow.h"
#include "platform/Database.h"
#include "platform/ListBox.h"
#include "platform/RecordSet.h"
#include "security/LogInWindow.h"
#include "security/SecurityDialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCategories = 200;
constexpr int kEntries = 100000;
constexpr int kChangesPerRun = 5;
// The built encrypted copy's key: a fixed test value, not anybody's secret.
const QString kBuiltKey = u"bench key 100k"_s;

void Print(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

double Milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1.0e6; }

double Median(QList<double> values) {
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

// Peak resident memory. A process inherits its parent's peak through fork and
// exec, so the parent keeps itself small before it starts the runs.
double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// The same peak as the kernel keeps it for this program image alone.
double ImagePeakMegabytes() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// ---- building the database --------------------------------------------------

// Category sizes after Zipf's law (size ~ 1/rank), adding up to kEntries.
QList<int> CategorySizes() {
    double harmonic = 0;
    for (int rank = 1; rank <= kCategories; ++rank)
        harmonic += 1.0 / rank;
    QList<int> sizes;
    int total = 0;
    for (int rank = 1; rank <= kCategories; ++rank) {
        sizes << std::max(1, static_cast<int>(std::floor(kEntries / (rank * harmonic))));
        total += sizes.last();
    }
    for (int rank = 0; total < kEntries; rank = (rank + 1) % kCategories, ++total)
        ++sizes[rank];
    return sizes;
}

const QStringList kWords = {
    u"Bank"_s,    u"Café"_s,      u"Zürich"_s, u"Москва"_s,  u"東京"_s,  u"Ørsted"_s, u"naïve"_s,    u"Mail"_s,
    u"mail"_s,    u"Forum"_s,     u"Shop"_s,   u"Straße"_s,  u"École"_s, u"router"_s, u"VPN"_s,      u"Wi-Fi"_s,
    u"Ελλάδα"_s,  u"crème"_s,     u"Server"_s, u"backup"_s,  u"Cloud"_s, u"Ärzte"_s,  u"señal"_s,    u"Kraków"_s,
    u"smörgås"_s, u"Insurance"_s, u"tax"_s,    u"Library"_s, u"gym"_s,   u"Øre"_s,    u"Ångström"_s, u"ISP"_s,
};

QString Words(QRandomGenerator& random, int count) {
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << kWords.at(random.bounded(static_cast<int>(kWords.size())));
    return words.join(u' ');
}

bool BuildDatabase(const QString& path) {
    Database db;
    db.SetDatabaseFile(path);
    if (!db.CreateDatabaseFile() || !Schema(db).Create())
        return false;
    QRandomGenerator random(20261212);
    const QList<int> sizes = CategorySizes();
    QList<int> categoryOfEntry;
    categoryOfEntry.reserve(kEntries);
    for (int c = 0; c < kCategories; ++c) {
        const QString name = Words(random, 1 + random.bounded(2)) + u' ' + QString::number(c + 1);
        if (!db.SQLExecute(u"INSERT INTO Categories (Category) VALUES (?)"_s, {name}))
            return false;
        categoryOfEntry.append(QList<int>(sizes.at(c), static_cast<int>(db.LastRowID())));
    }
    // Entries of all categories interleaved, as years of use leave them.
    std::shuffle(categoryOfEntry.begin(), categoryOfEntry.end(), random);
    const QString insert =
        u"INSERT INTO Passwords (Description, FieldName, FieldValue, FieldMask, File, Notes, "
        "Cmd, SecureCode, CategoryID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
    const QString names = u"Username\nPassword\nEmail\nURL"_s;
    const QString masks = u"False\nTrue\nFalse\nFalse"_s;
    const QString cmd = u"\t<Username>\tTAB\t<Password>\tENTER"_s;
    for (int e = 0; e < kEntries; ++e) {
        const QString description = Words(random, 1 + random.bounded(3)) + u' ' + QString::number(random.bounded(500));
        const QString values = u"user%1\npw-%1-ÿ€ß\nuser%1@example.org\nhttps://site%1.example.org/"_s.arg(e);
        const QString notes = Words(random, 20 + random.bounded(180));
        if (!db.SQLExecute(insert, {description, names, values, masks, QString(), notes, cmd,
                                    e % 10 == 0 ? u"code"_s : QString(), categoryOfEntry.at(e)}))
            return false;
    }
    const bool ok = db.Commit();
    db.Close();
    return ok;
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

// Answers the password prompt as soon as it is up.
void AnswerPrompt(const QString& key) {
    auto* poll = new QTimer;
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, key] {
        auto* prompt = qobject_cast<LogInWindow*>(QApplication::activeModalWidget());
        if (!prompt || !prompt->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        prompt->edPassword->setText(key);
        prompt->btnOk->click();
    });
    poll->start();
}

int RunChild(const QString& prefsFolder, int largestRow, int otherRow, bool keyed) {
    QString key;
    if (keyed)
        key = QTextStream(stdin).readLine();
    SupPrefs::SetLocationOverride(prefsFolder, u"brindlecove-passwords"_s);

    QElapsedTimer timer;
    timer.start();
    auto app = std::make_unique<App>();
    MainWindow::RegisterHooks();
    SecurityDialogs::Register();
    app->SetExitOnQuit(false);
    MainWindow* window = MainWindow::Instance();
    PaintCounter painted;
    window->PasswordListBox->viewport()->installEventFilter(&painted);
    if (keyed)
        AnswerPrompt(key);
    app->Event_Open();
    key.fill(u' ');
    if (!WaitForPaint(painted, 0))
        return 2;
    const double start = Milliseconds(timer);
    if (window->CategoryListBox->ListIndex() != largestRow)
        return 3;
    const int rows = window->PasswordListBox->ListCount();

    QList<double> away;
    QList<double> back;
    for (int i = 0; i < kChangesPerRun; ++i) {
        int before = painted.paints;
        timer.restart();
        window->CategoryListBox->SetListIndex(otherRow);
        if (!WaitForPaint(painted, before))
            return 4;
        away << Milliseconds(timer);
        before = painted.paints;
        timer.restart();
        window->CategoryListBox->SetListIndex(largestRow);
        if (!WaitForPaint(painted, before))
            return 4;
        back << Milliseconds(timer);
        if (window->PasswordListBox->ListCount() != rows)
            return 5;
    }
    Print(u"start %1 largest %2 other %3 rows %4 peak %5 image %6"_s.arg(start)
              .arg(Median(back))
              .arg(Median(away))
              .arg(rows)
              .arg(PeakMegabytes())
              .arg(ImagePeakMegabytes()));
    delete window;
    app.reset();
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
    const QString largest = sizes->IdxField(1).StringValue();
    variant.largestSize = sizes->IdxField(2).IntegerValue();
    ListBox list(2);
    for (; !categories->IsEOF(); categories->MoveNext())
        list.AddRow({categories->IdxField(1).StringValue(), categories->IdxField(2).StringValue()});
    list.Sort();
    for (int row = 0; row < list.ListCount(); ++row)
        if (list.Cell(row, 1) == largest)
            variant.largestRow = row;
    variant.otherRow = variant.largestRow == 0 ? 1 : 0;
    db.Close();
    return variant.largestRow >= 0 && list.ListCount() > 1;
}

bool PrepareVariant(Variant& variant, const QString& folder, const QString& source, const QString& key,
                    bool encryptCopy) {
    variant.prefsFolder = folder + u'/';
    QDir().mkpath(folder);
    const QString path = variant.prefsFolder + App::DatabaseFileName();
    if (!QFile::copy(source, path))
        return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    variant.key = key;
    if (encryptCopy) {
        Database db;
        db.SetDatabaseFile(path);
        if (!db.Connect() || !db.Encrypt(kBuiltKey))
            return false;
        db.Close();
        variant.key = kBuiltKey;
    }
    if (!FindRows(variant))
        return false;
    SupPrefs::SetLocationOverride(variant.prefsFolder, u"brindlecove-passwords"_s);
    SupPrefs::PutPref(u"Location"_s, variant.prefsFolder);
    SupPrefs::PutPref(u"CIdx"_s, QString::number(variant.largestRow));
    SupPrefs::PutPref(u"PIdx"_s, u"0"_s);
    SupPrefs::SetLocationOverride(QString());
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

bool Measure(const Variant& variant, int runs) {
    QList<double> start;
    QList<double> largest;
    QList<double> other;
    QList<double> peak;
    QList<double> imagePeak;
    int rows = 0;
    // The first start adds what the program adds to a database (its indexes)
    // and is not counted.
    for (int run = -1; run < runs; ++run) {
        const std::optional<QString> output = RunSelf(
            {u"--child"_s, variant.prefsFolder, QString::number(variant.largestRow), QString::number(variant.otherRow)},
            variant.key, 120000);
        if (!output)
            return false;
        const QStringList parts = output->simplified().split(u' ');
        if (parts.size() != 12)
            return false;
        if (run < 0)
            continue;
        start << parts.at(1).toDouble();
        largest << parts.at(3).toDouble();
        other << parts.at(5).toDouble();
        rows = parts.at(7).toInt();
        peak << parts.at(9).toDouble();
        imagePeak << parts.at(11).toDouble();
    }
    Print(u"%1 (%2 runs, largest category %3 entries, %4 listed):"_s.arg(variant.title)
              .arg(runs)
              .arg(variant.largestSize)
              .arg(rows));
    Print(u"  start to filled and painted main window, largest category remembered: %1 ms"_s.arg(Median(start), 0, 'f',
                                                                                                 1));
    Print(u"  category change to the largest category, painted: %1 ms"_s.arg(Median(largest), 0, 'f', 1));
    Print(u"  category change back to a small category, painted: %1 ms"_s.arg(Median(other), 0, 'f', 1));
    Print(u"  peak memory (ru_maxrss): %1 MB (largest run %2 MB; VmHWM %3 MB)"_s.arg(Median(peak), 0, 'f', 1)
              .arg(*std::max_element(peak.begin(), peak.end()), 0, 'f', 1)
              .arg(Median(imagePeak), 0, 'f', 1));
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_mainwindow [--database FILE [--key]] [--runs N]\n"
                 "       bench_mainwindow --build FILE\n");
    return 1;
}

// Builds or copies the databases in a process of its own, so that the one
// starting the runs stays small: a run's peak memory counts its parent's.
int RunPrepare(const QString& home, const QString& database, bool keyed) {
    QString key;
    if (keyed)
        key = QTextStream(stdin).readLine();
    QList<Variant> variants;
    if (database.isEmpty()) {
        const QString built = home + u"/built.db"_s;
        QElapsedTimer timer;
        timer.start();
        if (!BuildDatabase(built)) {
            std::fprintf(stderr, "could not build the database\n");
            return 1;
        }
        std::fprintf(stderr, "database: %d entries in %d categories, %.1f MB, built in %.1f s\n", kEntries, kCategories,
                     static_cast<double>(QFile(built).size()) / 1048576.0, timer.elapsed() / 1000.0);
        Variant plain;
        plain.title = u"plain"_s;
        Variant encrypted;
        encrypted.title = u"encrypted"_s;
        if (!PrepareVariant(plain, home + u"/plain"_s, built, QString(), false) ||
            !PrepareVariant(encrypted, home + u"/encrypted"_s, built, QString(), true)) {
            std::fprintf(stderr, "could not prepare the databases\n");
            return 1;
        }
        QFile::remove(built);
        variants << plain << encrypted;
    } else {
        Variant given;
        given.title = keyed ? u"given database (encrypted)"_s : u"given database"_s;
        const bool ok = PrepareVariant(given, home + u"/given"_s, database, key, false);
        key.fill(u' ');
        if (!ok) {
            std::fprintf(stderr, "could not open a copy of %s\n", qPrintable(database));
            return 1;
        }
        variants << given;
    }
    for (const Variant& variant : std::as_const(variants))
        Print(QStringList{variant.title, variant.prefsFolder, QString::number(variant.largestRow),
                          QString::number(variant.otherRow), QString::number(variant.largestSize),
                          variant.key.isEmpty() ? u"plain"_s : u"keyed"_s}
                  .join(u'|'));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--child" || mode == "--prepare") {
        QApplication qtApp(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        const QStringList arguments = QApplication::arguments();
        const bool keyed = arguments.contains(u"--key-from-input"_s);
        if (mode == "--prepare")
            return RunPrepare(arguments.value(2), arguments.value(3), keyed);
        return RunChild(arguments.value(2), arguments.value(3).toInt(), arguments.value(4).toInt(), keyed);
    }

    QCoreApplication coreApp(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    QString database;
    QString buildOnly;
    bool keyed = false;
    int runs = 7;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == u"--database"_s && i + 1 < arguments.size())
            database = arguments.at(++i);
        else if (arguments.at(i) == u"--build"_s && i + 1 < arguments.size())
            buildOnly = arguments.at(++i);
        else if (arguments.at(i) == u"--key"_s)
            keyed = true;
        else if (arguments.at(i) == u"--runs"_s && i + 1 < arguments.size())
            runs = std::max(1, arguments.at(++i).toInt());
        else
            return Usage();
    }
    if (keyed && database.isEmpty())
        return Usage();
    if (!buildOnly.isEmpty())
        return BuildDatabase(buildOnly) ? 0 : 1;

    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QDir().mkdir(home.filePath(u"run"_s));
        QFile::setPermissions(home.filePath(u"run"_s),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath(u"run"_s)));
    }
    QString key;
    if (keyed)
        key = QTextStream(stdin).readLine();
    const std::optional<QString> prepared = RunSelf({u"--prepare"_s, home.path(), database}, key, 600000);
    if (!prepared)
        return 1;
    for (const QString& line : prepared->split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u'|');
        if (parts.size() != 6)
            return 1;
        Variant variant;
        variant.title = parts.at(0);
        variant.prefsFolder = parts.at(1);
        variant.largestRow = parts.at(2).toInt();
        variant.otherRow = parts.at(3).toInt();
        variant.largestSize = parts.at(4).toInt();
        if (parts.at(5) == u"keyed"_s)
            variant.key = database.isEmpty() ? kBuiltKey : key;
        if (!Measure(variant, runs))
            return 1;
    }
    key.fill(u' ');
    return 0;
}
