#pragma once

#include "core/DialogBase.h"

#include <QString>

class ListBox;
class HelpIcon;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;
class SmartColorWell;
struct Entry;

// The auto-complete window: shows one entry and types it into whichever
// application has the keyboard. It floats above every application and never
// takes the keyboard itself, so the form the user brought to the front keeps
// it while "Auto-complete" is clicked.
class LaunchWindow : public DialogBase {
    Q_OBJECT

public:
    explicit LaunchWindow(QWidget* parent = nullptr);
    ~LaunchWindow() override;
    static LaunchWindow* Instance() { return ImplicitInstance<LaunchWindow>::Get(); }
    static bool Exists() { return ImplicitInstance<LaunchWindow>::Exists(); }

    // Heights of the two forms.
    static constexpr int kSmallHeight = 82;
    static constexpr int kLargeHeight = 433;

    QString CmdStr;            // the entry's command script
    qint32 RecordNumber = -1;  // ID of the entry shown
    bool DontClose = false;    // a DONTCLOSE was played in the last run
    // The secure code the user gave for this entry before the window opened
    // ("" when it had none). A run checks the entry's code again against it.
    QString AcceptedSecureCode;

    QLabel* StaticText2 = nullptr;
    QLineEdit* edFile = nullptr;
    QLabel* Canvas1 = nullptr;
    QLabel* stInfo = nullptr;
    HelpIcon* Canvas2 = nullptr;
    SmartColorWell* CW = nullptr;
    QPushButton* btnAutoFill = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnDetails = nullptr;
    QTimer* Timer1 = nullptr;
    ListBox* Listbox1 = nullptr;
    QToolButton* btnOpen = nullptr;
    QPlainTextEdit* edNotes = nullptr;

    void btnAutoFill_Action();
    void btnClose_Action();
    void btnDetails_Action();
    void btnOpen_Action();
    void Timer1_Action();
    void SmallWindow();
    void LargeWindow();
    void InfoStr();
    // Puts a text over the list (the hint or the keyboard warning).
    void ShowInfo(const QString& text);
    void Parse(const QString& token);

    // A run is going on (its keystrokes are being sent).
    bool Running() const { return running_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Every way out (Close, Escape, the run's own close, a rejected dialog)
    // ends here.
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    void Event_Open();
    void Event_Close();
    void Event_Activate();
    void PlaceOnScreen();
    void PlaceFileRow();
    void ApplyBackground();
    void Listbox1_ContextualMenu(const QPoint& position);
    void TextContextualMenu(QWidget* field, const QPoint& position);
    [[nodiscard]] bool Play(const Entry& row);
    [[nodiscard]] bool SecureCodeStillAccepted(const QString& description, const QString& secureCode);

    bool running_ = false;
    bool closeAfterRun_ = false;
    bool closedByRun_ = false;  // the run's own close, after a run that went to its end
    bool closed_ = false;
};
