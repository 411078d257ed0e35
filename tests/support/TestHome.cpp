/*
 * Gives a test a home that owns an App set up with the program's hooks and dialogs. StartApp also
 * builds the main window and opens the database; the App is destroyed with the home.
 */
#include "support/TestHome.h"

#include "core/App.h"
#include "mainwindow/MainWindow.h"
#include "security/SecurityDialogs.h"
#include "settings/ConvertOldDBWindow.h"

TestHome::TestHome() = default;

// The App goes before the PrefsHome base is torn down.
TestHome::~TestHome() { DestroyApp(); }

QString TestHome::DatabasePath() const { return PrefsFolder() + App::DatabaseFileName(); }

App* TestHome::MakeApp() {
    app_ = std::make_unique<App>();
    MainWindow::RegisterHooks();
    SecurityDialogs::Register();
    ConvertOldDBWindow::RegisterPrompt();
    // Quit then only records, so it does not end the test process.
    app_->SetExitOnQuit(false);
    return app_.get();
}

App* TestHome::StartApp() {
    App* app = MakeApp();
    // The main window exists before Event_Open opens or makes the database.
    MainWindow::Instance();
    app->Event_Open();
    return app;
}

void TestHome::DestroyApp() { app_.reset(); }
