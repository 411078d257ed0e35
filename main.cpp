#include "controls/AccessibleApplication.h"
#include "core/App.h"
#include "core/FileTypes1.h"
#include "core/Pictures.h"
#include "data/SupPrefs.h"
#include "keystrokes/KeySynthSignals.h"
#include "keystrokes/KeystrokeMode.h"
#include "mainwindow/MainWindow.h"
#include "platform/HeapReuse.h"
#include "platform/InstanceChannel.h"
#include "platform/ProcessHardening.h"
#include "security/SecurityDialogs.h"
#include "settings/ConvertOldDBWindow.h"

#include <QIcon>
#include <QTimer>

namespace {

// How long a second start waits for a busy running copy to answer, after
// the first request has gone unanswered.
constexpr int kWaitForRunningCopyMs = 10000;

}  // namespace

int main(int argc, char* argv[]) {
    // The executable is also the typing helper of an auto-complete run,
    // started by the run with its own arguments; as that, it ends here.
    KeystrokeMode::ServeIfAsked(argc, argv);
    ProcessHardening::Apply();
    HeapReuse::Apply();
    // A desktop scale between whole steps (a font DPI of 144 is 1.5) scales
    // the text alone: Qt Widgets drawn at a fractional scale lose a pixel
    // at some edges (a list's right border), and the layouts already grow
    // with their text. From three quarters up the next whole step is taken.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
    AccessibleApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brindlecove Passwords"));
    QApplication::setApplicationVersion(QStringLiteral(BRINDLECOVE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("brindlecove-passwords"));
    QApplication::setWindowIcon(QIcon(App48()));
    // Closing the main window only hides it; the program ends through Quit.
    QApplication::setQuitOnLastWindowClosed(false);
    // SIGTERM, SIGINT or SIGHUP during an auto-complete run undo its keyboard changes first.
    KeySynthSignals::Install();

    // A second start with the same preferences shows the running copy instead.
    InstanceChannel channel(InstanceChannel::NameFor(SupPrefs::PrefsFolder()));
    if (channel.SendReopen())
        return 0;

    FileTypes1::Register();
    App app;
    MainWindow::RegisterHooks();
    SecurityDialogs::Register();
    ConvertOldDBWindow::RegisterPrompt();
    // A copy that holds the database but is busy gets more time to answer;
    // one that never does keeps the database to itself.
    bool holdsLock = true;
    switch (app.ClaimDatabase([&channel] { return channel.SendReopen(); }, kWaitForRunningCopyMs)) {
    case App::Claim::Claimed:
        break;
    case App::Claim::Unguarded:
        holdsLock = false;
        break;
    case App::Claim::Answered:
        return 0;
    case App::Claim::Refused:
        return 1;
    }
    MainWindow::Instance();
    // Only the holder of the database's lock may take over a socket at the
    // name: it is a dead copy's. Without the channel the program still runs;
    // a second start then waits for the lock and quits.
    if (channel.Listen(holdsLock))
        QObject::connect(&channel, &InstanceChannel::ReopenRequested, &app,
                         [&app] { app.Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")); });
    // The session manager's request to save (at log-out, which may still be
    // cancelled) needs nothing: every change is in the database the moment
    // it is made. Quitting comes, if at all, with the session's end.

    QTimer::singleShot(0, &app, [&app] { app.Event_Open(); });
    const int result = QApplication::exec();
    if (!app.IsQuitting())
        app.Quit();
    return result;
}
