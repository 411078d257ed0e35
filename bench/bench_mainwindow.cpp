// Main-window speed on a large database: 200 categories, 100,000 entries.
// Reports, over several runs, the time from start-up to a shown and filled
// main window, and the time to refill the entry list when the category
// changes. Runs in a temporary home; the user's files are not touched.
//
//   bench_mainwindow [runs]      (QT_QPA_PLATFORM=offscreen works)

#include "core/App.h"
#include "core/SupPrefs.h"
#include "mainwindow/MainWindow.h"
#include "platform/ListBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kCategories = 200;
constexpr int kEntries = 100000;

struct Figures {
    QList<double> ms;

    void Add(double value) { ms << value; }
    QString Summary() const {
        QList<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted.at(sorted.size() / 2);
        return QStringLiteral("min %1 ms, median %2 ms, max %3 ms (%4 runs)")
            .arg(sorted.first(), 0, 'f', 2)
            .arg(median, 0, 'f', 2)
            .arg(sorted.last(), 0, 'f', 2)
            .arg(sorted.size());
    }
};

double Milliseconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1.0e6; }

std::unique_ptr<App> StartApp() {
    auto app = std::make_unique<App>();
    app->SetExitOnQuit(false);
    app->Event_Open();
    return app;
}

void StopApp(std::unique_ptr<App>& app) {
    if (MainWindow::Exists())
        delete MainWindow::Instance();
    app.reset();
}

void Fill(Database& db) {
    for (int c = 0; c < kCategories; ++c)
        db.SQLExecute(QStringLiteral("INSERT INTO Categories (Category) VALUES (?)"),
                      {QStringLiteral("Category %1").arg(c, 3, 10, QLatin1Char('0'))});
    const QString insert = QStringLiteral(
        "INSERT INTO Passwords (Description, FieldName, FieldValue, FieldMask, File, Notes, Cmd, SecureCode, "
        "CategoryID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (int e = 0; e < kEntries; ++e) {
        // Entries spread over the categories; descriptions out of order so the list sorts.
        const qint64 category = 1 + (qint64(e) * 7919) % kCategories;
        db.SQLExecute(
            insert,
            {QStringLiteral("Entry %1").arg((qint64(e) * 104729) % kEntries), QStringLiteral("Username\nPassword\nURL"),
             QStringLiteral("user%1\nvalue%1\nhttps://site%1.example").arg(e), QStringLiteral("False\nTrue\nFalse"),
             QString(), QStringLiteral("notes"), QStringLiteral("\t<Username>\tTAB\t<Password>\tENTER"),
             e % 10 == 0 ? QStringLiteral("code") : QString(), category});
    }
    db.Commit();
}

void Print(const QString& line) { std::printf("%s\n", qPrintable(line)); }

}  // namespace

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    QTemporaryDir home;
    SupPrefs::SetLocationOverride(home.path() + QStringLiteral("/config/Brindlecove/"),
                                  QStringLiteral("brindlecove-passwords"));

    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<App> app = StartApp();
    Fill(*app->DB);
    Print(QStringLiteral("database: %1 categories, %2 entries, built in %3 s")
              .arg(kCategories)
              .arg(kEntries)
              .arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    StopApp(app);
    // A category in the middle, with an entry selected, as a user would have left it.
    SupPrefs::PutPref(QStringLiteral("CIdx"), QStringLiteral("100"));
    SupPrefs::PutPref(QStringLiteral("PIdx"), QStringLiteral("10"));

    Figures startUp;
    Figures firstPaint;
    Figures categoryChange;
    for (int run = 0; run < runs; ++run) {
        timer.restart();
        app = StartApp();
        startUp.Add(Milliseconds(timer));
        QApplication::processEvents();
        firstPaint.Add(Milliseconds(timer));
        MainWindow* window = MainWindow::Instance();
        if (!window->isVisible() || window->CategoryListBox->ListCount() != kCategories ||
            window->PasswordListBox->ListCount() == 0) {
            Print(QStringLiteral("the main window did not fill"));
            return 1;
        }
        // The user picks other categories: the selection change refills the entry list.
        for (int step = 0; step < 20; ++step) {
            const int row = (run * 37 + step * 13) % kCategories;
            timer.restart();
            window->CategoryListBox->SetListIndex(row);
            categoryChange.Add(Milliseconds(timer));
        }
        StopApp(app);
    }

    Print(QStringLiteral("start-up to a filled main window: %1").arg(startUp.Summary()));
    Print(QStringLiteral("start-up including the first paint: %1").arg(firstPaint.Summary()));
    Print(QStringLiteral("category change (entry list refill, ~%1 rows): %2")
              .arg(kEntries / kCategories)
              .arg(categoryChange.Summary()));
    return 0;
}
