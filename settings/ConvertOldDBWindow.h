#pragma once

#include "core/DialogBase.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// Shown at start when the database still has the older layout: "Continue"
// converts it once, with a log and a progress bar, and the program then
// quits so that the next start opens the converted file.
class ConvertOldDBWindow : public DialogBase {
    Q_OBJECT

public:
    // The implicit instance: the open window, or a new one.
    static ConvertOldDBWindow* Instance() { return ImplicitInstance<ConvertOldDBWindow>::Get(); }
    static bool Exists() { return ImplicitInstance<ConvertOldDBWindow>::Exists(); }
    // Makes this the window the start-up shows for a database of the older layout.
    static void RegisterPrompt();

    ConvertOldDBWindow();
    ~ConvertOldDBWindow() override;

    void ShowModal();  // closing deletes the window

    QLabel* Canvas1;
    QLabel* StaticText1;
    QPushButton* btnQuit;
    QPushButton* btnContinue;
    QPlainTextEdit* edConvert;
    QPushButton* btnCopy;
    QProgressBar* Progress;

    void btnQuit_Action();
    void btnContinue_Action();
    void btnCopy_Action();
    void AddMsg(const QString& s);

    // The maker's address in the failure text.
    static QString ContactAddress();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool running_ = false;
};
