/*
 * Builds the modal message window: a scrolling label for the text, a 48-pixel picture and a
 * default OK button on a grid whose width is fixed at 387. ShowMessage fills in the icon and text,
 * fits the height and runs exec. Only OK ends the loop, because reject does nothing.
 */
#include "core/NotifyWindow.h"

#include "controls/AlertAccessible.h"
#include "controls/ScrollingLabel.h"
#include "platform/WindowFrame.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

NotifyWindow::NotifyWindow(QWidget* parent) : DialogBase(parent) {
    setObjectName(QStringLiteral("NotifyWindow"));
    AlertAccessible::Describe(this);
    // A bare title bar: a message is answered with OK alone, never put away.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    WindowFrame::WithoutMinimise(this);
    setMinimumSize(387, 146);
    // With the width fixed, a longer message can change only the window's height.
    setMaximumWidth(387);

    stMsg = NewLabel(QStringLiteral("Message"), QStringLiteral("stMsg"), this);
    stMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stMsg->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* message = new ScrollingLabel(stMsg, this);
    message->setMinimumSize(287, 80);

    Canvas1 = NewPicture(QPixmap(), 48, QStringLiteral("Canvas1"), this);
    btnOk = NewButton(QStringLiteral("OK"), QStringLiteral("btnOk"), this);
    btnOk->setDefault(true);
    SetReturnButton(btnOk);

    auto* layout = new QGridLayout(this);
    layout->addWidget(message, 0, 0);
    layout->addWidget(Canvas1, 0, 1, Qt::AlignTop | Qt::AlignRight);
    layout->addWidget(btnOk, 1, 0, 1, 2, Qt::AlignHCenter);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(0, 1);

    connect(btnOk, &QPushButton::clicked, this, &NotifyWindow::btnOk_Action);
    Event_Open();
}

void NotifyWindow::Event_Open() { setWindowTitle(QStringLiteral("Brindlecove Passwords")); }

void NotifyWindow::btnOk_Action() { accept(); }

// Because this is empty, neither Escape nor closing the window ends exec; the accept behind btnOk
// is the only way out.
void NotifyWindow::reject() {}

void NotifyWindow::ShowMessage(const QPixmap& icon, const QString& text) {
    Canvas1->setPixmap(icon);
    stMsg->setText(text);
    // The icon and text are set first, so the height is fitted to this message.
    FitHeight(this);
    StayWithFrontWindow(this);
    exec();
}
