#pragma once

#include "support/PrefsHome.h"

#include <memory>

class App;

// A throw-away home for one test (see PrefsHome) that can also make an App
// whose quit only records.
class TestHome : public PrefsHome {
public:
    TestHome();
    ~TestHome();

    QString DatabasePath() const;  // the default database file

    App* MakeApp();  // the App for this test (deleted with the home)
    // The App, the main window and the program's start in this home (the
    // database opened, or made at a first start).
    App* StartApp();
    void DestroyApp();

private:
    std::unique_ptr<App> app_;
};
