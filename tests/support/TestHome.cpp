#include "support/TestHome.h"

#include "core/App.h"
#include "core/SupPrefs.h"

TestHome::TestHome() {
    SupPrefs::SetLocationOverride(dir_.path() + QStringLiteral("/config/Brindlecove/"),
                                  QStringLiteral("brindlecove-passwords"));
}

TestHome::~TestHome() {
    DestroyApp();
    SupPrefs::SetLocationOverride(QString());
}

QString TestHome::PrefsFolder() const { return dir_.path() + QStringLiteral("/config/Brindlecove/"); }

QString TestHome::PrefsFile() const { return PrefsFolder() + QStringLiteral("brindlecove-passwords.prefs"); }

QString TestHome::Path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

QString TestHome::DatabasePath() const { return PrefsFolder() + App::DatabaseFileName(); }

App* TestHome::MakeApp() {
    app_ = std::make_unique<App>();
    app_->SetExitOnQuit(false);
    return app_.get();
}

void TestHome::DestroyApp() { app_.reset(); }
