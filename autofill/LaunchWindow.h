#pragma once

#include "core/DialogBase.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class KeyboardOffer;
class QAbstractButton;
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
// application has the keyboard. It floats above every application and takes
// no keyboard when clicked, so the form the user clicked into keeps it while
// "Auto-complete" is clicked. Opened from the main window it holds the
// keyboard, and the user may give it the keyboard again through the window
// manager (Alt+Tab, a task bar): Tab then goes round its controls, Return or
// Space pushes the button that has the keyboard (Auto-complete when none
// has), Escape closes it, and a run types into the window the user came
// from, given the keyboard back first. After a message of a run's (why it
// stopped, or did not start) it holds the keyboard again.
class LaunchWindow : public DialogBase {
    Q_OBJECT

public:
    explicit LaunchWindow(QWidget* parent = nullptr);
    ~LaunchWindow() override;
    static LaunchWindow* Instance() { return ImplicitInstance<LaunchWindow>::Get(); }
    static bool Exists() { return ImplicitInstance<LaunchWindow>::Exists(); }

    // Heights of the two forms at the usual text size.
    static constexpr int kSmallHeight = 82;
    static constexpr int kLargeHeight = 433;

    QString CmdStr;            // the entry's command script
    qint64 RecordNumber = -1;  // ID of the entry shown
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
    // The window has taken the keyboard (the window manager offered it):
    // Tab reaches its controls until it is deactivated, from Auto-complete.
    void TookKeyboard();
    void InfoStr();
    // Puts a text over the list (the hint or the keyboard warning).
    void ShowInfo(const QString& text);
    void Parse(const QString& token);

    // A run is going on (its keystrokes are being sent).
    bool Running() const { return running_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Return (and Space) push the button that has the keyboard, Auto-complete
    // when none has, once let go: no key of the user's is down (nor
    // repeating) while a run types.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Every way out (Close, Escape, the run's own close, a rejected dialog)
    // ends here.
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    void SetKeyboardReachable(bool reachable);
    void Event_Open();
    void Event_Close();
    void Event_Activate();
    void PlaceOnScreen();
    // Places the file row at `top` and returns its height.
    [[nodiscard]] int PlaceFileRow(int top);
    void ApplyBackground();
    void Listbox1_ContextualMenu(const QPoint& position);
    void TextContextualMenu(QWidget* field, const QPoint& position);
    [[nodiscard]] bool Play(const Entry& row);
    [[nodiscard]] bool SecureCodeStillAccepted(const QString& description, const QString& secureCode, bool* asked);
    // Tab reaches the buttons while the window holds the keyboard, and the
    // list, the notes and the file row too in the large form.
    void ReachWithTab();
    // Pushes the button a key pressed in the window was for, once the key
    // is let go; false for every other key.
    bool PushOnRelease(QKeyEvent* event);
    [[nodiscard]] int CaptionGrowth(const QString& text, int room) const;
    // Shows a message of the run's.
    void Tell(const QString& text);

    bool running_ = false;
    bool closeAfterRun_ = false;
    bool closedByRun_ = false;  // the run's own close, after a run that went to its end
    bool closed_ = false;
    // The button a key pressed in the window pushes once it is let go.
    QPointer<QAbstractButton> pushedByKey_;
    int pushKey_ = 0;
    std::unique_ptr<KeyboardOffer> keyboardOffer_;
    // A message of the run's had the keyboard: the window the user came
    // from for the window taking it back.
    std::optional<unsigned long> messageCameFrom_;
    QString note_;               // what a run found for the user (KeySynth::UntoldNote), in place of the hint
    bool keyboardHeld_ = false;  // the window took the keyboard and is active
    bool large_ = false;         // the form shows its details
    // The forms' heights, taller for larger text.
    int smallHeight_ = kSmallHeight;
    int largeHeight_ = kLargeHeight;
    int extraWidth_ = 0;  // the window's extra width for larger text
};
