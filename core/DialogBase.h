#pragma once

#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <initializer_list>

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPixmap;
class QWidget;

// The habits every dialog of the program shares: buttons that never answer
// Return on their own, Escape pushing Cancel (or Close), Return pushing OK
// only where a dialog asks for it, labelled rows whose label is also the
// field's name for screen readers, and a size that grows when fonts need it.
class DialogBase : public QDialog {
    Q_OBJECT

public:
    explicit DialogBase(QWidget* parent = nullptr);
    // Overwrites what the window's text inputs hold (see WipeInputs).
    ~DialogBase() override;

    // The frames the program's windows wear.
    enum class Frame {
        Standard,   // a title bar with close and minimise buttons
        CloseOnly,  // a title bar with a close button
        TitleOnly,  // a bare title bar: only the dialog's own buttons answer it
        // A tool window that stays on top and never takes the keyboard, not
        // when shown nor when clicked, so keystrokes reach the application
        // the user chose. A border without title bar or buttons; dragging
        // its background moves it.
        Floating,
    };

    // The button Escape pushes (usually Cancel or Close); null: Escape does nothing.
    void SetEscapeButton(QPushButton* button) { escapeButton_ = button; }
    // The button Return pushes; only one-field dialogs set one.
    void SetReturnButton(QPushButton* button) { returnButton_ = button; }

    // Building blocks, each named (objectName) as the windows name their controls.
    static QPushButton* NewButton(const QString& caption, const QString& name, QWidget* parent);
    // A plain-text label: text typed by the user is never read as markup.
    static QLabel* NewLabel(const QString& text, const QString& name, QWidget* parent);
    // A single-line input (see MakeSingleLine).
    static QLineEdit* NewTextField(const QString& name, QWidget* parent);
    // A masked, empty text field without length limit.
    static QLineEdit* NewSecretField(const QString& name, QWidget* parent);
    // A masked field for the master password. It keeps every character as it
    // comes, line breaks too: a password once set with one must still open
    // the database.
    static QLineEdit* NewMasterPasswordField(const QString& name, QWidget* parent);
    // What every single-line input does (an editable combo box's too): it
    // keeps every character, however long the text, and a line break that
    // comes in, a lone carriage return too, becomes a space.
    static void MakeSingleLine(QLineEdit* field);
    // A picture that only decorates: screen readers pass over it.
    static QLabel* NewPicture(const QPixmap& picture, int size, const QString& name, QWidget* parent);
    static QCheckBox* NewCheckBox(const QString& caption, const QString& name, QWidget* parent);
    // Shows a secret field plainly or masked; screen readers are handed the
    // field anew as it changes (HiddenTextAccessibility::SetHidden).
    static void Reveal(QLineEdit* field, bool plainly);
    // Return (or Enter) in the field pushes the button; elsewhere in the dialog it does not.
    static void ReturnPushes(QLineEdit* field, QPushButton* button);
    // A right-click in the widget pops up the Edit menu instead of the
    // widget's own menu, as in every text field of the program; the Menu key
    // and Shift+F10 pop it up at the text cursor.
    static void UseEditMenu(QWidget* widget);
    // Puts label and field on one row of a grid; the label's text (without its
    // colon) becomes the field's accessible name and the label its buddy.
    static void AddLabelledRow(QGridLayout* grid, int row, QLabel* label, QWidget* field, int fieldColumnSpan = 1);
    // The buttons side by side at the right, 6 pixels apart. The gap is set
    // here because a grid whose two spacings differ hands none down to a row.
    static QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);
    // Names an input for screen readers after the label a sighted user reads.
    static void NameForScreenReaders(QWidget* field, QLabel* label);
    // The small caption size (11 points where the system text is 13).
    static void UseSmallText(QWidget* widget);
    // The designed size, or larger when the fonts need more room; never resizable.
    static void FixSize(QDialog* dialog, int width, int height);
    // Sets the dialog's height to what its layout needs at its present width
    // (text that wraps makes it taller), never below its minimum height, and
    // keeps it there: the user cannot resize the dialog, so no window manager
    // offers to maximise it.
    static void FitHeight(QDialog* dialog);
    // Makes the front window the dialog's parent, so that it shows over it.
    static void PlaceOverFrontWindow(QDialog* dialog);
    // For a window without parent (a message, a question): makes it
    // transient for the window the user came from, so that it shows centred
    // over that window and the window manager minimises and restores the two
    // together; none before any window of the program is up. Only the
    // window handle gets the parent: closing that window while the dialog is
    // up cannot delete the dialog.
    static void StayWithFrontWindow(QDialog* dialog);
    // The window the user came from: the active window (the window of a
    // menu or tool window rather than that window itself), else the active
    // modal window, else the main window when it is in sight; null when
    // none is.
    static QWidget* FrontWindow();

protected:
    // What each window that lives on its own sets first: its name (objectName),
    // its title, its frame, and that closing it destroys it.
    void SetUpWindow(const QString& name, const QString& title, Frame frame = Frame::Standard);

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A modal window with a title bar and no parent belongs to the window
    // the user came from (see StayWithFrontWindow), so that a window
    // manager's minimise never hides it alone and leaves that window in
    // sight but blocked. It is placed first, as it would be without.
    void showEvent(QShowEvent* event) override;

private:
    // Empties every text input of the window and overwrites the text each
    // held, once no other string shares it: Qt frees what a control held
    // without overwriting it, and a window may have shown an entry's masked
    // values and notes. A text another string still shares (the clipboard's,
    // a list's) is only let go of; its last holder overwrites it, if it is one
    // of the program's own (an Entry, a FieldList).
    static void WipeInputs(QWidget* window);

    bool floating_ = false;
    QPointer<QPushButton> escapeButton_;
    QPointer<QPushButton> returnButton_;
};

// The "implicit instance" of a window: the live one, or a new one. A window
// using it sets Qt::WA_DeleteOnClose so that closing destroys it and the next
// call builds it afresh.
template <typename Window>
class ImplicitInstance {
public:
    static Window* Get() {
        if (!live())
            live() = new Window;
        return live();
    }
    static bool Exists() { return !live().isNull(); }

private:
    static QPointer<Window>& live() {
        static QPointer<Window> window;
        return window;
    }
};
