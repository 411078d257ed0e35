#pragma once

#include <QTemporaryDir>

#include <memory>

class App;

// A throw-away home for one test: the preferences folder points into a
// temporary directory, so no test touches the user's own files. Optionally
// makes an App that only records a quit.
class TestHome {
public:
    TestHome();
    ~TestHome();

    QString PrefsFolder() const;              // ends with "/"
    QString PrefsFile() const;                // the preferences file inside it
    QString Path(const QString& name) const;  // a path inside the temporary directory
    QString DatabasePath() const;             // the default database file

    App* MakeApp();  // the App for this test (deleted with the home)
    void DestroyApp();

private:
    QTemporaryDir dir_;
    std::unique_ptr<App> app_;
};
