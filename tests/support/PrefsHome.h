#pragma once

#include <QTemporaryDir>

// A throw-away preferences folder for one test: the preferences store points
// into a temporary directory, so no test touches the user's own files. Needs
// only Qt Core, so data-layer tests can use it.
class PrefsHome {
public:
    PrefsHome();
    ~PrefsHome();
    PrefsHome(const PrefsHome&) = delete;
    PrefsHome& operator=(const PrefsHome&) = delete;

    QString PrefsFolder() const;              // ends with "/"
    QString PrefsFile() const;                // the preferences file inside it
    QString Path(const QString& name) const;  // a path inside the temporary directory

private:
    QTemporaryDir dir_;
};
