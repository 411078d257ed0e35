#include "security/SecureCodeWindow.h"

#include "controls/ElidedLabel.h"
#include "core/Globals.h"
#include "core/Pictures.h"
#include "platform/SecretText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

SecureCodeWindow::SecureCodeWindow(QWidget* parent) : DialogBase(parent) {
    setObjectName(QStringLiteral("SecureCodeWindow"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Secure code"));

    btnOK = NewButton(QStringLiteral("OK"), QStringLiteral("btnOK"), this);
    // A long description is cut short with "…" and shown whole as a tool tip.
    stDescription = new ElidedLabel(this);
    stDescription->setObjectName(QStringLiteral("stDescription"));
    stDescription->setText(QStringLiteral("Description"));
    Canvas1 = NewPicture(QPixmap(), 48, QStringLiteral("Canvas1"), this);
    btnCancel = NewButton(QStringLiteral("Cancel"), QStringLiteral("btnCancel"), this);
    edSecureCode = NewSecretField(QStringLiteral("edSecureCode"), this);
    stMsg1 = NewLabel(QStringLiteral("Secure code:"), QStringLiteral("stMsg1"), this);
    cbShow = NewCheckBox(QStringLiteral("Reveal the code"), QStringLiteral("cbShow"), this);
    UseSmallText(cbShow);

    QHBoxLayout* buttons = ButtonRow({btnOK, btnCancel});

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setVerticalSpacing(4);
    layout->addWidget(stDescription, 0, 0, 1, 2);
    AddLabelledRow(layout, 1, stMsg1, edSecureCode);
    layout->addWidget(cbShow, 2, 1);
    layout->addWidget(Canvas1, 0, 2, 3, 1, Qt::AlignTop | Qt::AlignRight);
    layout->addLayout(buttons, 3, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(2, 1);
    FixSize(this, 378, 123);
    ReturnPushes(edSecureCode, btnOK);
    SetEscapeButton(btnCancel);

    connect(btnOK, &QPushButton::clicked, this, &SecureCodeWindow::btnOK_Action);
    connect(btnCancel, &QPushButton::clicked, this, &SecureCodeWindow::btnCancel_Action);
    connect(cbShow, &QCheckBox::toggled, this, &SecureCodeWindow::cbShow_Action);
    Event_Open();
}

SecureCodeWindow::~SecureCodeWindow() { SecretText::Wipe(SecureCode); }

void SecureCodeWindow::ShowModal() {
    // The label says what is asked for (which entry's code, or a new code).
    // A screen reader hears it as the prompt opens and again with the field,
    // so that two prompts in a row (an export's) can be told apart.
    setAccessibleDescription(stDescription->text());
    edSecureCode->setAccessibleDescription(stDescription->text());
    edSecureCode->setFocus();
    exec();
}

void SecureCodeWindow::Event_Open() {
    Canvas1->setPixmap(padlock_48());
    ButtonPushed = -1;
    cbShow->setChecked(false);
}

void SecureCodeWindow::cbShow_Action() { Reveal(edSecureCode, cbShow->isChecked()); }

void SecureCodeWindow::btnOK_Action() {
    const QString typed = Globals::SecureCodeToStore(edSecureCode->text());
    edSecureCode->setText(typed);
    // Codes are typed, so letter case and surrounding blanks do not count,
    // and a code stored with a line break is typed with a space.
    const QString expected = Globals::SecureCodeToStore(SecureCode);
    if (!expected.isEmpty()) {
        if (typed.compare(expected, Qt::CaseInsensitive) != 0) {
            Globals::ErrorMsg(QStringLiteral("The secure code you provided is incorrect."));
            // The wrong code stays, all selected: what is typed next replaces it.
            edSecureCode->selectAll();
            edSecureCode->setFocus();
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

// A close request from the window manager counts as Cancel.
void SecureCodeWindow::reject() { btnCancel_Action(); }
