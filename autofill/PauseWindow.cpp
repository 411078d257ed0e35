#include "autofill/PauseWindow.h"

#include "autofill/KeyboardOffer.h"
#include "core/Globals.h"
#include "core/Pictures.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

PauseWindow::PauseWindow(QWidget* parent) : DialogBase(parent) {
    SetUpWindow(QStringLiteral("PauseWindow"), QStringLiteral("Brindlecove Passwords"), Frame::Floating);
    setWindowModality(Qt::ApplicationModal);

    StaticText1 = NewLabel(QStringLiteral("Auto-complete has paused, click Continue when ready (for example when a "
                                          "web page has finished loading, place your cursor in the desired location "
                                          "and click Continue). Abort stops the auto-complete routine."),
                           QStringLiteral("StaticText1"), this);
    StaticText1->setWordWrap(true);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    UseSmallText(StaticText1);
    btnContinue = NewButton(QStringLiteral("Continue"), QStringLiteral("btnContinue"), this);
    btnAbort = NewButton(QStringLiteral("Abort"), QStringLiteral("btnAbort"), this);
    btnAbort->setToolTip(QStringLiteral("Stop auto-complete"));
    HoldKeyboard(false);
    for (QPushButton* button : {btnContinue, btnAbort})
        button->installEventFilter(this);
    Canvas1 = NewPicture(wizard_48(), 48, QStringLiteral("Canvas1"), this);

    // The text needs more height than its first layout gave it when fonts
    // are larger; the buttons follow it down.
    const int textHeight = qMax(73, StaticText1->heightForWidth(270));
    StaticText1->setGeometry(20, 14, 270, textHeight);
    const int buttonTop = 14 + textHeight + 6;
    const int buttonHeight = qMax(20, btnContinue->sizeHint().height());
    const int buttonWidth = qMax(80, qMax(btnContinue->sizeHint().width(), btnAbort->sizeHint().width()));
    btnAbort->setGeometry(350 - buttonWidth, buttonTop, buttonWidth, buttonHeight);
    btnContinue->setGeometry(350 - 2 * buttonWidth - 12, buttonTop, buttonWidth, buttonHeight);
    Canvas1->setGeometry(302, 14, 48, 48);
    setFixedSize(370, qMax(133, buttonTop + buttonHeight + 20));

    connect(btnContinue, &QPushButton::clicked, this, &PauseWindow::btnContinue_Action);
    connect(btnAbort, &QPushButton::clicked, this, &PauseWindow::btnAbort_Action);
    keyboardOffer_ = std::make_unique<KeyboardOffer>(this, KeyboardOffer::Opening::LeavesKeyboard, nullptr,
                                                     [this](bool held) { HoldKeyboard(held); });
}

PauseWindow::~PauseWindow() = default;

// A button that has the keyboard while the window does not lets go of a
// click's press when Qt deems the window inactive: the click would be lost.
void PauseWindow::HoldKeyboard(bool held) {
    for (QPushButton* button : {btnContinue, btnAbort})
        button->setFocusPolicy(held ? Qt::TabFocus : Qt::NoFocus);
    if (held)
        btnContinue->setFocus(Qt::TabFocusReason);
}

void PauseWindow::btnContinue_Action() {
    Globals::AbortParsing = false;
    answered_ = true;
    close();
}

void PauseWindow::btnAbort_Action() {
    Globals::AbortParsing = true;
    answered_ = true;
    close();
}

// Neither Return nor Escape answers this dialog: only its two buttons do
// (Space pushes the one that has the keyboard; Tab is handled before this).
void PauseWindow::keyPressEvent(QKeyEvent* event) { event->ignore(); }

// The desktop's platform theme may let Return (and Enter) push the button
// that has the keyboard, before the key reaches the window: the buttons
// keep those keys from themselves.
bool PauseWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return DialogBase::eventFilter(watched, event);
}

// The run goes on in the window the user was filling in: when the user
// brought the keyboard here from it, it gets the keyboard back before the
// run checks that it has it.
void PauseWindow::done(int result) {
    keyboardOffer_->GiveBack();
    DialogBase::done(result);
}

void PauseWindow::closeEvent(QCloseEvent* event) {
    if (answered_)
        DialogBase::closeEvent(event);
    else
        event->ignore();
}
