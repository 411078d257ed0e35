// Speed of the entry list's context menu on entries with many fields: the
// time from a right-click on the entry to its menu on screen, for entries of
// 10, 1,000 and 10,000 fields (names with text beyond ASCII, long notes).
// Runs in a temporary home; the user's files are not touched.
//
//   bench_contextmenu [runs]      (QT_QPA_PLATFORM defaults to offscreen)

#include "BenchHome.h"
#include "core/App.h"
#include "data/SupPrefs.h"
#include "database/Database.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "security/SecurityDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const int kFieldCounts[] = {10, 1000, 10000};

// Adds an entry with this many fields to the category; false on a database error.
bool AddEntry(Database& db, qint64 category, int fields) {
    QStringList names, values, masks;
    for (int i = 0; i < fields; ++i) {
        names << u"Feld %1 Größe"_s.arg(i);
        values << u"wert-%1-ÿ€ß"_s.arg(i);
        masks << (i % 4 == 1 ? u"True"_s : u"False"_s);
    }
    const QString notes = QString(u"Notizen über das Konto. "_s).repeated(200);
    return db.SQLExecute(
               u"INSERT INTO Passwords (Description, FieldName, FieldValue, FieldMask, File, Notes, "
               "Cmd, SecureCode, CategoryID) VALUES (?, ?, ?, ?, ?, ?, '', '', ?)"_s,
               {u"Entry of %1 fields"_s.arg(fields), names.join(u'\n'), values.join(u'\n'), masks.join(u'\n'),
                u"/usr/bin/true"_s, notes, category}) &&
           db.Commit();
}

// Right-clicks the entry list's row and returns the milliseconds until its
// menu is shown (the menu is closed again unchosen); negative when none came.
double TimeMenu(MainWindow* window, int row) {
    ListBox* list = window->PasswordListBox;
    const QPoint at = list->RowRect(row).center();
    double shownAfter = -1;
    QElapsedTimer timer;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        shownAfter = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        poll.stop();
        menu->close();
    });
    poll.start();
    timer.start();
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, at);
    poll.stop();
    return shownAfter;
}

// The offscreen platform says on every pop-up that it cannot raise or grab.
void QuietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(u"This plugin does not support"_s))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    bench::DefaultToOffscreen();
    QApplication application(argc, argv);
    qInstallMessageHandler(QuietPlatform);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    QTemporaryDir home;
    auto app = bench::OpenNewDatabaseIn(home);
    MainWindow* window = MainWindow::Instance();
    Database& db = *app->DB;
    if (!db.SQLExecute(u"INSERT INTO Categories (Category) VALUES (?)"_s, {u"Menus"_s}) || !db.Commit()) {
        std::fputs("cannot write the test database\n", stderr);
        return 1;
    }
    const qint64 category = db.LastRowID();
    for (const int fields : kFieldCounts)
        if (!AddEntry(db, category, fields)) {
            std::fputs("cannot write the test database\n", stderr);
            return 1;
        }
    bench::ShowFirstCategory(window);
    if (!QTest::qWaitForWindowExposed(window))
        return 1;

    std::printf("right-click to menu shown, median of %d runs\n", runs);
    for (int row = 0; row < window->PasswordListBox->ListCount(); ++row) {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            const double ms = TimeMenu(window, row);
            if (ms < 0) {
                std::fputs("no menu came up\n", stderr);
                return 1;
            }
            times.push_back(ms);
        }
        std::printf("%-26s %8.1f ms (min %.1f, max %.1f)\n", qPrintable(window->PasswordListBox->Cell(row, 0)),
                    Median(times), *std::min_element(times.begin(), times.end()),
                    *std::max_element(times.begin(), times.end()));
    }
    delete window;
    return 0;
}
