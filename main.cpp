#include "core/App.h"
#include "core/FileTypes1.h"
#include "core/Pictures.h"
#include "data/SupPrefs.h"
#include "mainwindow/MainWindow.h"
#include "platform/InstanceChannel.h"
#include "platform/ProcessHardening.h"
#include "security/SecurityDialogs.h"
#include "settings/ConvertOldDBWindow.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

int main(int argc, char* argv[]) {
    ProcessHardening::Apply();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brindlecove Passwords"));
    QApplication::setApplicationVersion(QStringLiteral(BRINDLECOVE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("brindlecove-passwords"));
    QApplication::setWindowIcon(QIcon(App48()));
    // Closing the main window only hides it; the program ends through Quit.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start with the same preferences shows the running copy instead.
    InstanceChannel channel(InstanceChannel::NameFor(SupPrefs::PrefsFolder()));
    if (channel.SendReopen())
        return 0;

    FileTypes1::Register();
    App app;
    MainWindow::RegisterHooks();
    SecurityDialogs::Register();
    ConvertOldDBWindow::RegisterPrompt();
    MainWindow::Instance();
    // Without the channel the program still runs; a second start then opens a second copy.
    if (channel.Listen())
        QObject::connect(&channel, &InstanceChannel::ReopenRequested, &app,
                         [&app] { app.Event_HandleAppleEvent(QStringLiteral("aevt"), QStringLiteral("rapp")); });
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &app, [&app] { app.Quit(); });

    QTimer::singleShot(0, &app, [&app] { app.Event_Open(); });
    const int result = QApplication::exec();
    if (!app.IsQuitting())
        app.Quit();
    return result;
}
