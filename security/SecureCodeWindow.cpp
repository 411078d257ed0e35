#include "security/SecureCodeWindow.h"

#include "core/Globals.h"
#include "core/Pictures.h"
#include "platform/ElidedLabel.h"
#include "platform/SecretText.h"
#include "security/SecurityUi.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

SecureCodeWindow::SecureCodeWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SecureCodeWindow"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Secure code"));

    btnOK = SecurityUi::NewButton(QStringLiteral("OK"), QStringLiteral("btnOK"), this);
    // A long description is cut short with "…" and shown whole as a tool tip.
    stDescription = new ElidedLabel(this);
    stDescription->setObjectName(QStringLiteral("stDescription"));
    stDescription->setText(QStringLiteral("Description"));
    Canvas1 = SecurityUi::NewPicture(QPixmap(), 48, QStringLiteral("Canvas1"), this);
    btnCancel = SecurityUi::NewButton(QStringLiteral("Cancel"), QStringLiteral("btnCancel"), this);
    edSecureCode = SecurityUi::NewSecretField(QStringLiteral("edSecureCode"), this);
    edSecureCode->setContextMenuPolicy(Qt::DefaultContextMenu);
    stMsg1 = SecurityUi::NewLabel(QStringLiteral("Secure code:"), QStringLiteral("stMsg1"), this);
    cbShow = new QCheckBox(QStringLiteral("Reveal the code"), this);
    cbShow->setObjectName(QStringLiteral("cbShow"));
    SecurityUi::UseSmallText(cbShow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setVerticalSpacing(4);
    layout->addWidget(stDescription, 0, 0, 1, 2);
    layout->addWidget(stMsg1, 1, 0);
    layout->addWidget(edSecureCode, 1, 1);
    layout->addWidget(cbShow, 2, 1);
    layout->addWidget(Canvas1, 0, 2, 3, 1, Qt::AlignTop | Qt::AlignRight);
    layout->addLayout(buttons, 3, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(2, 1);
    SecurityUi::FixSize(this, 378, 123);

    connect(btnOK, &QPushButton::clicked, this, &SecureCodeWindow::btnOK_Action);
    connect(btnCancel, &QPushButton::clicked, this, &SecureCodeWindow::btnCancel_Action);
    connect(cbShow, &QCheckBox::toggled, this, &SecureCodeWindow::cbShow_Action);
    edSecureCode->installEventFilter(this);
    Event_Open();
}

SecureCodeWindow::~SecureCodeWindow() { SecretText::Wipe(SecureCode); }

void SecureCodeWindow::ShowModal() {
    edSecureCode->setFocus();
    exec();
}

void SecureCodeWindow::Event_Open() {
    Canvas1->setPixmap(padlock_48());
    ButtonPushed = -1;
    cbShow->setChecked(false);
}

void SecureCodeWindow::Event_KeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        btnCancel->click();
}

bool SecureCodeWindow::edSecureCode_KeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        btnOK->click();
    return false;
}

void SecureCodeWindow::cbShow_Action() { SecurityUi::Reveal(edSecureCode, cbShow->isChecked()); }

void SecureCodeWindow::btnOK_Action() {
    const QString typed = edSecureCode->text().trimmed();
    edSecureCode->setText(typed);
    // Codes are typed, so letter case and surrounding blanks do not count.
    const QString expected = SecureCode.trimmed();
    if (!expected.isEmpty()) {
        if (typed.compare(expected, Qt::CaseInsensitive) != 0) {
            Globals::ErrorMsg(QStringLiteral("The secure code you provided is incorrect."));
            return;
        }
    } else if (typed.isEmpty()) {
        return;
    }
    ButtonPushed = 0;
    accept();
}

void SecureCodeWindow::btnCancel_Action() {
    ButtonPushed = 1;
    QDialog::reject();
}

bool SecureCodeWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edSecureCode && event->type() == QEvent::KeyPress)
        return edSecureCode_KeyDown(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

void SecureCodeWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Event_KeyDown(event);
        return;
    }
    QDialog::keyPressEvent(event);
}

// A close request from the window manager counts as Cancel.
void SecureCodeWindow::reject() { btnCancel_Action(); }
