#pragma once

#include <QStringList>

#include <memory>

class MainWindow;
class ModalDriver;
namespace Desktop {
struct Recorder;
}

// What a main-window command visibly did, for tests that check that a menu
// item, toolbar button, shortcut or double-click reaches its command. From
// its making on it notes, in this order in Seen():
// - each dialog the command opens, by class (the editors with the name they
//   opened with, e.g. `CategoryWindow "Banking"`, the secure-code prompt with
//   its line), closed at once as Cancel would;
// - each question ("question: …", answered No unless the test queued an
//   answer) and message ("message: …");
// - each web address ("url: …") and file ("launch: …") handed to the desktop,
//   and each beep;
// - the entry list ("entries: …", coded ones marked "(locked)") when it changed.
class CommandEffects {
public:
    // The test installs the recorder, if any; `dialogs` is how many dialogs to close.
    CommandEffects(ModalDriver& driver, MainWindow* window, const Desktop::Recorder* recorder = nullptr,
                   int dialogs = 2);

    QStringList Seen() const;

    // The entry list as Seen() shows it.
    static QString EntryRows(const MainWindow* window);

private:
    ModalDriver& driver_;
    const MainWindow* window_;
    const Desktop::Recorder* recorder_;
    std::shared_ptr<QStringList> dialogs_;
    qsizetype questions_ = 0;
    qsizetype messages_ = 0;
    qsizetype urls_ = 0;
    qsizetype launches_ = 0;
    int beeps_ = 0;
    QString entries_;
};
