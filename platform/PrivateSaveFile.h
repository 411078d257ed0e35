#pragma once

#include <QByteArray>
#include <QString>

// A file of secrets written at a name the user chose: owner-only from its
// creation, in place only once written in full, and never written through a
// symbolic link at that name. The text goes to a work file in the chosen
// folder; Commit renames it over the name. Anything not committed is
// removed.
class PrivateSaveFile {
public:
    enum class Outcome { Done, Link, Failed };

    explicit PrivateSaveFile(const QString& path);
    PrivateSaveFile(const PrivateSaveFile&) = delete;
    PrivateSaveFile& operator=(const PrivateSaveFile&) = delete;
    ~PrivateSaveFile();

    // Link when a symbolic link is at the name; nothing is created then.
    [[nodiscard]] Outcome Open();
    [[nodiscard]] bool Write(const QByteArray& bytes);
    // Link when one was put at the name meanwhile: the work file goes and
    // the link stays as it is.
    [[nodiscard]] Outcome Commit();

    static bool IsLink(const QString& path);

private:
    bool giveName();
    void discard();

    QString path_;
    QString work_;
    int fd_ = -1;
};
