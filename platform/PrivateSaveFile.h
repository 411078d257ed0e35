#pragma once

#include "platform/LockedWorkFile.h"

#include <QByteArray>
#include <QString>

#include <functional>

// A file written whole: owner-only from its creation, in place only once
// written in full and flushed, and never written through a symbolic link at
// its name. The text goes to a work file beside it (a LockedWorkFile, locked
// from before it has a name, so that a start's clean-up in a second copy of
// the program leaves it alone), which has no name while it is written where
// the file system allows; Commit names it and renames it over the name.
// Anything not committed is removed.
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

private:
    bool giveName();
    void discard();

    QString path_;
    LockedWorkFile work_;
    std::function<bool(const QString&)> note_;
    std::function<void(const QString&)> forget_;
};
