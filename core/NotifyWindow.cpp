#include "core/NotifyWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

NotifyWindow::NotifyWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("NotifyWindow"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMinimumSize(387, 146);
    setMaximumWidth(387);

    stMsg = new QLabel(QStringLiteral("Message"), this);
    stMsg->setObjectName(QStringLiteral("stMsg"));
    stMsg->setWordWrap(true);
    stMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stMsg->setMinimumSize(287, 80);
    stMsg->setTextInteractionFlags(Qt::TextSelectableByMouse);

    Canvas1 = new QLabel(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setFixedSize(48, 48);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnOk->setMinimumWidth(80);

    auto* layout = new QGridLayout(this);
    layout->addWidget(stMsg, 0, 0);
    layout->addWidget(Canvas1, 0, 1, Qt::AlignTop | Qt::AlignRight);
    layout->addWidget(btnOk, 1, 0, 1, 2, Qt::AlignHCenter);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(0, 1);

    connect(btnOk, &QPushButton::clicked, this, &NotifyWindow::btnOk_Action);
    Event_Open();
}

void NotifyWindow::Event_Open() { setWindowTitle(QStringLiteral("Brindlecove Passwords")); }

void NotifyWindow::btnOk_Action() { accept(); }

void NotifyWindow::reject() {}

void NotifyWindow::ShowMessage(const QPixmap& icon, const QString& text) {
    Canvas1->setPixmap(icon);
    stMsg->setText(text);
    stMsg->setTextFormat(Qt::PlainText);
    adjustSize();
    exec();
}
