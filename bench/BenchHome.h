#pragma once

// A program run inside a benchmark: its preferences in a temporary home, never
// the user's, and the App wired as main.cpp wires it.

#include "core/App.h"
#include "data/SupPrefs.h"
#include "mainwindow/MainWindow.h"
#include "platform/HeapReuse.h"
#include "security/SecurityDialogs.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <malloc.h>

#include <memory>

namespace bench {

// First thing in main: the heap set up as the program sets it up, so that
// freed memory is kept as the program keeps it. To weigh other settings,
// BRINDLECOVE_BENCH_ARENAS=N (given to the parent, it reaches every child)
// then lets the threads allocate from N heaps at most (0: the C library's
// own limit, eight per processor).
inline void ApplyHeap() {
    HeapReuse::Apply();
    bool given = false;
    const int arenas = qEnvironmentVariableIntValue("BRINDLECOVE_BENCH_ARENAS", &given);
    if (given)
        mallopt(M_ARENA_MAX, arenas);
}

// Before the QApplication: the offscreen platform unless the environment names one.
inline void DefaultToOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The preferences (and so the database) in `home`'s own configuration
// folder, as a first start would make them; that folder, or none when the
// home could not be made.
inline QString PrefsFolderIn(const QTemporaryDir& home) {
    if (!home.isValid())
        return QString();
    SupPrefs::SetLocationOverride(home.path() + QStringLiteral("/config/Brindlecove/"),
                                  QStringLiteral("brindlecove-passwords"));
    return SupPrefs::PrefsFolder();
}

// The runtime folder (the instance socket's) in `home` when the
// environment names none: owner-only, as the session's own is.
inline void RuntimeDirIn(const QTemporaryDir& home) {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QString run = home.filePath(QStringLiteral("run"));
    QDir().mkdir(run);
    QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
}

// The App with the main window's and the prompts' hooks, which leaves the
// process running when it quits.
inline std::unique_ptr<App> MakeApp() {
    auto app = std::make_unique<App>();
    MainWindow::RegisterHooks();
    SecurityDialogs::Register();
    app->SetExitOnQuit(false);
    return app;
}

// The program started with its preferences and a new, empty database in
// `home` itself, its main window made.
inline std::unique_ptr<App> OpenNewDatabaseIn(const QTemporaryDir& home) {
    SupPrefs::SetLocationOverride(home.path(), QStringLiteral("brindlecove-passwords"));
    auto app = MakeApp();
    MainWindow::Instance();
    app->Event_Open();
    return app;
}

// The main window with the first category's entries, shown.
inline void ShowFirstCategory(MainWindow* window) {
    window->UpdateCategoryList(0);
    window->UpdatePasswordList(0);
    window->show();
}

}  // namespace bench
