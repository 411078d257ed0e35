#include "core/YesNoWindow.h"

#include "core/Globals.h"
#include "core/Pictures.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

YesNoWindow::YesNoWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("YesNoWindow"));
    setWindowTitle(QStringLiteral("Brindlecove Passwords"));
    setMinimumSize(411, 142);
    setMaximumWidth(411);

    stMsg = new QLabel(QStringLiteral("Untitled"), this);
    stMsg->setObjectName(QStringLiteral("stMsg"));
    stMsg->setWordWrap(true);
    stMsg->setTextFormat(Qt::PlainText);
    stMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stMsg->setMinimumSize(311, 76);

    Canvas1 = new QLabel(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setFixedSize(48, 48);

    btnYes = new QPushButton(QStringLiteral("Yes"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnYes->setAutoDefault(false);
    btnNo = new QPushButton(QStringLiteral("No"), this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    btnNo->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnYes);
    buttons->addWidget(btnNo);

    auto* layout = new QGridLayout(this);
    layout->addWidget(stMsg, 0, 0);
    layout->addWidget(Canvas1, 0, 1, Qt::AlignTop | Qt::AlignRight);
    layout->addLayout(buttons, 1, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(0, 1);

    connect(btnYes, &QPushButton::clicked, this, &YesNoWindow::btnYes_Action);
    connect(btnNo, &QPushButton::clicked, this, &YesNoWindow::btnNo_Action);
    Event_Open();
}

void YesNoWindow::Event_Open() {
    Canvas1->setPixmap(help_48());
    Globals::Yes = false;
}

void YesNoWindow::btnYes_Action() {
    Globals::Yes = true;
    accept();
}

void YesNoWindow::btnNo_Action() {
    Globals::Yes = false;
    accept();
}

void YesNoWindow::keyPressEvent(QKeyEvent* event) {
    // No cancel button: Escape gives no answer and leaves the question open.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
