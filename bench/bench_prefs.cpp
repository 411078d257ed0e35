// A start with a preferences file holding one very long line (1 MB and
// 20 MB, with and without "=" in it), from the open event until the main
// window is filled, and one preference written afterwards.
#include "BenchFigures.h"
#include "BenchHome.h"
#include "core/App.h"
#include "data/SupPrefs.h"
#include "mainwindow/MainWindow.h"
#include "security/SecurityDialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

bool WritePrefs(const QString& path, const QString& dataFolder, qsizetype longLine, bool withEquals) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray text = "Location=" + QFile::encodeName(dataFolder) + "\nMaster=True\n";
    text += withEquals ? QByteArray("Note=") : QByteArray();
    text += QByteArray(longLine, 'x') + "\nCase=False\n";
    return file.write(text) == text.size();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QTemporaryDir home;
    const QString folder = bench::PrefsFolderIn(home);
    if (folder.isEmpty())
        return 1;
    const QString prefs = folder + QStringLiteral("brindlecove-passwords.prefs");
    bench::Print(QStringLiteral("load average %1").arg(bench::LoadAverage()));

    for (const qsizetype megabytes : {1, 20}) {
        for (const bool withEquals : {false, true}) {
            if (!WritePrefs(prefs, folder, megabytes * 1024 * 1024, withEquals))
                return 1;
            auto app = bench::MakeApp();
            MainWindow::Instance();
            QElapsedTimer timer;
            timer.start();
            const double cpuBefore = bench::CpuMilliseconds();
            app->Event_Open();
            const double startMs = bench::Milliseconds(timer);
            const double startCpu = bench::CpuMilliseconds() - cpuBefore;
            if (app->IsQuitting() || !app->DB->IsConnected())
                return 1;
            timer.restart();
            const double cpuBeforeWrite = bench::CpuMilliseconds();
            const bool written =
                SupPrefs::PutPrefBool(QStringLiteral("Case"), true) && SupPrefs::PrefIsTrue(QStringLiteral("Case"));
            const double writeMs = bench::Milliseconds(timer);
            const double writeCpu = bench::CpuMilliseconds() - cpuBeforeWrite;
            bench::Print(QStringLiteral("%1 MB line %2: start %3 ms (processor %4 ms); one preference written "
                                        "and read back %5 ms (processor %6 ms)%7")
                             .arg(megabytes)
                             .arg(withEquals ? QStringLiteral("(a value)") : QStringLiteral("(no \"=\")"))
                             .arg(startMs, 0, 'f', 1)
                             .arg(startCpu, 0, 'f', 1)
                             .arg(writeMs, 0, 'f', 1)
                             .arg(writeCpu, 0, 'f', 1)
                             .arg(written ? QString() : QStringLiteral(" FAILED")));
            app->Quit();
            delete MainWindow::Instance();
        }
    }
    SupPrefs::SetLocationOverride(QString());
    return 0;
}
