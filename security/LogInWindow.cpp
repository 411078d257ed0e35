/*
 * Master-password prompt. Event_Open empties both the app's stored password and the field. OK
 * stores the trimmed entry and closes with accept; Quit empties the stored password and closes
 * with QDialog::reject. The class's own reject does nothing, so only those two buttons leave the
 * prompt.
 */
#include "security/LogInWindow.h"

#include "core/App.h"
#include "core/Pictures.h"
#include "security/SecretField.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

LogInWindow::LogInWindow() {
    SetUpWindow(QStringLiteral("LogInWindow"), QStringLiteral("Master Password"), Frame::TitleOnly);

    btnOk = NewButton(QStringLiteral("OK"), QStringLiteral("btnOk"), this);
    btnCancel = NewButton(QStringLiteral("Quit"), QStringLiteral("btnCancel"), this);
    StaticText1 = NewLabel(QStringLiteral("Master password:"), QStringLiteral("StaticText1"), this);
    StaticText1->setWordWrap(true);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Keeps room for two wrapped lines of label text within the fixed 338 by 141 size.
    StaticText1->setMinimumHeight(2 * StaticText1->fontMetrics().lineSpacing());
    edPassword = NewMasterPasswordField(QStringLiteral("edPassword"), this);
    Canvas1 = NewPicture(App48(), 48, QStringLiteral("Canvas1"), this);
    cbReveal = NewCheckBox(QStringLiteral("Reveal"), QStringLiteral("cbReveal"), this);
    cbReveal->setToolTip(QStringLiteral("Reveal (or hide) the password"));
    UseSmallText(cbReveal);

    QHBoxLayout* buttons = ButtonRow({btnOk, btnCancel});

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setVerticalSpacing(6);
    layout->addWidget(StaticText1, 0, 0);
    layout->addWidget(edPassword, 1, 0);
    layout->addWidget(cbReveal, 2, 0);
    layout->addWidget(Canvas1, 0, 1, 2, 1, Qt::AlignTop | Qt::AlignRight);
    layout->addLayout(buttons, 3, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(2, 1);
    FixSize(this, 338, 141);
    NameForScreenReaders(edPassword, StaticText1);
    UseEditMenu(edPassword);
    // No Escape button: the prompt must be answered.
    ReturnPushes(edPassword, btnOk);

    connect(btnOk, &QPushButton::clicked, this, &LogInWindow::btnOk_Action);
    connect(btnCancel, &QPushButton::clicked, this, &LogInWindow::btnCancel_Action);
    connect(cbReveal, &QCheckBox::toggled, this, &LogInWindow::cbReveal_Action);
    Event_Open();
}

LogInWindow::~LogInWindow() = default;

void LogInWindow::ShowModal() {
    edPassword->setFocus();
    exec();  // deletes the prompt when it closes
}

void LogInWindow::Event_Open() {
    setWindowTitle(QStringLiteral("Brindlecove Passwords"));
    App::Instance()->MasterPassword.Clear();
    edPassword->clear();
}

// A blank or all-space entry is ignored and the prompt stays open. Only the trimmed text is
// stored. The local string and the field are both cleared before accept, so the closed prompt
// holds no copy of the entry.
void LogInWindow::btnOk_Action() {
    QString typed = edPassword->text();  // shares the field's buffer: no copy is made
    const QStringView answer = QStringView(typed).trimmed();
    if (answer.isEmpty())
        return;
    App::Instance()->MasterPassword.Set(answer);
    typed.clear();
    SecretField::Clear(edPassword);
    accept();
}

// Calls QDialog::reject directly, since this class's reject override does nothing.
void LogInWindow::btnCancel_Action() {
    App::Instance()->MasterPassword.Clear();
    SecretField::Clear(edPassword);
    QDialog::reject();
}

void LogInWindow::cbReveal_Action() { Reveal(edPassword, cbReveal->isChecked()); }

// Escape and the window manager's close button: the prompt must be answered.
void LogInWindow::reject() {}
