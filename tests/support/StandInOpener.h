#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

// A stand-in for the desktop's opener: while it lives, an xdg-open of its
// own is first (and alone) on the PATH, and an answer that comes at once
// counts however busy the machine is. It writes down what it was given and
// its process ID, waits for the test's word when held, then answers as the
// test says. A held stand-in is a desktop that takes as long as the test
// wants, without the test waiting for a clock.
class StandInOpener {
public:
    // `answer`: what the stand-in ends with ("exit 3", "kill -9 $$"); empty:
    // there is no xdg-open at all.
    explicit StandInOpener(const QByteArray& answer, bool held = false);
    ~StandInOpener();
    StandInOpener(const StandInOpener&) = delete;
    StandInOpener& operator=(const StandInOpener&) = delete;

    // The arguments it was given, one a line; empty when it did not run.
    QStringList Given() const;
    // Lets a held stand-in answer (at once if it has not started yet).
    void Release();
    // The same after the user has stopped waiting for the document.
    void ReleaseLate();
    // Waits until every opener the program started has answered and been
    // let go, and what it answered has been handled; false when one is
    // still there after a long guard.
    static bool Done();
    // True once the stand-in's process is gone for good: ended and waited
    // for (no zombie left behind).
    bool Reaped() const;

private:
    QTemporaryDir bin_;
    QByteArray oldPath_;
    int release_ = -1;  // both ends of the stand-in's hold, kept open until the end
};
