#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// A work file of the program's own: owner-only, and locked (flock) by the
// run that makes it from before it has a name until it is renamed into
// place or given up, so that a start's clean-up in a second copy of the
// program, which passes a locked file by, never takes it for a leftover. A
// killed run's lock dies with it.
//
// It is made without a name (O_TMPFILE) and linked in where nothing is. On a
// file system that cannot make a file without a name it is made at its name
// and locked at once; a clean-up that took the empty file in that instant
// has it, and another name is taken.
//
// Every work name has one form, the target's name followed by ".work-" and
// 16 lower-case hexadecimal digits: the form the start's clean-up looks for.
class LockedWorkFile {
public:
    // Where tests look at a work file: made at its name and not yet locked
    // (only where no file can be made without a name), and given its name
    // (locked). The hook gets the name.
    enum class Step { MadeUnlocked, Named };
    static void SetStepHook(std::function<void(Step, const QString& name)> hook);
    // Tests make every work file as a file system without O_TMPFILE would.
    static void SetUnnamedFilesForTests(bool allowed);

    // `note` runs with each name before the file takes it (false stops);
    // `forget` with each name it did not take after all.
    using NoteName = std::function<bool(const QString& name)>;
    using ForgetName = std::function<void(const QString& name)>;

    LockedWorkFile() = default;
    LockedWorkFile(const LockedWorkFile&) = delete;
    LockedWorkFile& operator=(const LockedWorkFile&) = delete;
    ~LockedWorkFile();

    // A file in `folder` without a name yet. False (errno set) where none
    // can be made: Name then makes one at its name.
    [[nodiscard]] bool CreateUnnamed(const QString& folder);
    // Gives the file a fresh work name beside `target`, where nothing is.
    // False with errno set.
    [[nodiscard]] bool Name(const QString& target, const NoteName& note = {}, const ForgetName& forget = {});
    // Both: a new, empty work file named beside `target`.
    [[nodiscard]] bool Create(const QString& target, const NoteName& note = {}, const ForgetName& forget = {});
    // A new, empty file at exactly `path` (a name of its own that the
    // clean-up knows); false (errno set) when something is there.
    [[nodiscard]] bool CreateAt(const QString& path);

    int Fd() const { return fd_; }
    // "" while it has no name.
    QString Path() const { return path_; }

    // Closes the file, which ends the lock: the name is gone or renamed into
    // place, or the file is left to the clean-up that removes it. False when
    // the close reported an error (a write the disk refused late).
    bool Release();

    // A fresh work name beside `target`.
    static QString WorkNameFor(const QString& target);
    // `path` is a work name of `target`'s (both absolute, or both bare names).
    static bool IsWorkNameOf(const QString& path, const QString& target);
    // `path` is absolute and ends in a work name of some file.
    static bool HasWorkNameForm(const QString& path);

private:
    bool TakeName(const QString& name);
    bool MakeAtName(const QString& name);

    int fd_ = -1;
    QString path_;
};
