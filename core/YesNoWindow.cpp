/*
 * Builds a modal yes/no question: the message label inside a scrolling area, a 48-pixel picture at
 * the top right, and Yes and No buttons below. The answer is left in Globals::Yes rather than in
 * exec's result. The constructor runs Event_Open, which sets the picture and resets Globals::Yes
 * to false, so a window closed by its close box leaves No. Callers set stMsg's text and then call
 * ShowModal, which fits the height to it before running exec.
 */
#include "core/YesNoWindow.h"

#include "controls/AlertAccessible.h"
#include "controls/ScrollingLabel.h"
#include "core/Globals.h"
#include "core/Pictures.h"
#include "platform/WindowFrame.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

YesNoWindow::YesNoWindow(QWidget* parent) : DialogBase(parent) {
    setObjectName(QStringLiteral("YesNoWindow"));
    AlertAccessible::Describe(this);
    setWindowTitle(QStringLiteral("Brindlecove Passwords"));
    // A title bar with its close box alone: a question is answered, or
    // closed unanswered, never put away or made larger.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    WindowFrame::WithoutMinimise(this);
    // Minimum and maximum width are both 411, so only the height can change.
    setMinimumSize(411, 142);
    setMaximumWidth(411);

    stMsg = NewLabel(QStringLiteral("Untitled"), QStringLiteral("stMsg"), this);
    stMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* question = new ScrollingLabel(stMsg, this);
    question->setMinimumSize(311, 76);

    Canvas1 = NewPicture(QPixmap(), 48, QStringLiteral("Canvas1"), this);
    btnYes = NewButton(QStringLiteral("Yes"), QStringLiteral("btnYes"), this);
    btnNo = NewButton(QStringLiteral("No"), QStringLiteral("btnNo"), this);
    btnNo->setDefault(true);
    SetReturnButton(btnNo);
    // No cancel button: Escape gives no answer and leaves the question open.

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnYes);
    buttons->addWidget(btnNo);

    auto* layout = new QGridLayout(this);
    layout->addWidget(question, 0, 0);
    layout->addWidget(Canvas1, 0, 1, Qt::AlignTop | Qt::AlignRight);
    layout->addLayout(buttons, 1, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(0, 1);

    connect(btnYes, &QPushButton::clicked, this, &YesNoWindow::btnYes_Action);
    connect(btnNo, &QPushButton::clicked, this, &YesNoWindow::btnNo_Action);
    Event_Open();
}

void YesNoWindow::ShowModal() {
    // Fitted here, not in the constructor, because the question's text is set between construction
    // and this call.
    FitHeight(this);
    StayWithFrontWindow(this);
    exec();
}

void YesNoWindow::Event_Open() {
    Canvas1->setPixmap(help_48());
    Globals::Yes = false;
}

void YesNoWindow::btnYes_Action() {
    Globals::Yes = true;
    // Both buttons accept, so exec's result is the same for either; only Globals::Yes tells them
    // apart.
    accept();
}

void YesNoWindow::btnNo_Action() {
    Globals::Yes = false;
    accept();
}
