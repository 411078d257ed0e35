#pragma once

#include <QString>

// A folder that the test process may read but not write into while this
// object lives, also when the tests run as the superuser: its mode is set to
// read and search only, and the process gives up the capabilities that let
// the superuser write past a folder's mode until the object goes. Child
// processes forked meanwhile inherit the same limits.
class ReadOnlyFolder {
public:
    // Makes the folder when it is missing.
    explicit ReadOnlyFolder(const QString& path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether making a file in it really fails (tried, not assumed).
    [[nodiscard]] bool Refuses() const;

private:
    QString path_;
};
