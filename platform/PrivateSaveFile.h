#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// A file written whole: owner-only from its creation, in place only once
// written in full and flushed, and never written through a symbolic link at
// its name. The text goes to a work file beside it; Commit renames that over
// the name. Anything not committed is removed. The work file is locked
// (flock) from its creation to its rename, so that a start's clean-up in a
// second copy of the program leaves it alone, and whenever it has a name,
// that name is the target's with ".work-" and 16 hexadecimal digits, the
// form every work file of the program has and the clean-up looks for.
class PrivateSaveFile {
public:
    enum class Outcome { Done, Link, Failed };

    // Where tests stop a save: the work file has just taken its work name,
    // and the rename over the target is next. The hook gets the target's path.
    enum class Step { Named };
    static void SetStepHook(std::function<void(Step, const QString& target)> hook);

    explicit PrivateSaveFile(const QString& path);
    PrivateSaveFile(const PrivateSaveFile&) = delete;
    PrivateSaveFile& operator=(const PrivateSaveFile&) = delete;
    ~PrivateSaveFile();

    // For a file in a folder the next start does not look through (a name
    // the user chose): `note` runs with the work name before a file takes
    // it (false stops the save), `forget` once the name is gone or renamed
    // over the target. Set before Open.
    void NoteWorkFile(std::function<bool(const QString& work)> note, std::function<void(const QString& work)> forget);

    // Link when a symbolic link is at the name; nothing is created then.
    [[nodiscard]] Outcome Open();
    [[nodiscard]] bool Write(const QByteArray& bytes);
    // Link when one was put at the name meanwhile: the work file goes and
    // the link stays as it is.
    [[nodiscard]] Outcome Commit();

    static bool IsLink(const QString& path);

    // A fresh work name beside `target`.
    static QString WorkNameFor(const QString& target);
    // `path` is a work name of `target`'s (both absolute, or both bare names).
    static bool IsWorkNameOf(const QString& path, const QString& target);
    // `path` is absolute and ends in a work name of some file.
    static bool HasWorkNameForm(const QString& path);

private:
    bool giveName();
    bool noteName(const QString& work);
    void discard();

    QString path_;
    QString work_;
    int fd_ = -1;
    std::function<bool(const QString&)> note_;
    std::function<void(const QString&)> forget_;
};
