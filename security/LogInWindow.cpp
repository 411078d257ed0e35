#include "security/LogInWindow.h"

#include "core/App.h"
#include "core/Pictures.h"
#include "platform/SecretText.h"
#include "security/SecurityUi.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {
QPointer<LogInWindow> thePrompt;
}

LogInWindow* LogInWindow::Instance() {
    if (!thePrompt)
        thePrompt = new LogInWindow;
    return thePrompt;
}

bool LogInWindow::Exists() { return !thePrompt.isNull(); }

LogInWindow::LogInWindow() {
    setObjectName(QStringLiteral("LogInWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Master Password"));

    btnOk = SecurityUi::NewButton(QStringLiteral("OK"), QStringLiteral("btnOk"), this);
    btnCancel = SecurityUi::NewButton(QStringLiteral("Quit"), QStringLiteral("btnCancel"), this);
    StaticText1 = SecurityUi::NewLabel(QStringLiteral("Master password:"), QStringLiteral("StaticText1"), this);
    StaticText1->setWordWrap(true);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StaticText1->setMinimumHeight(2 * StaticText1->fontMetrics().lineSpacing());
    edPassword = SecurityUi::NewSecretField(QStringLiteral("edPassword"), this);
    Canvas1 = SecurityUi::NewPicture(App48(), 48, QStringLiteral("Canvas1"), this);
    cbReveal = new QCheckBox(QStringLiteral("Reveal"), this);
    cbReveal->setObjectName(QStringLiteral("cbReveal"));
    cbReveal->setToolTip(QStringLiteral("Reveal (or hide) the password"));
    SecurityUi::UseSmallText(cbReveal);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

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
    SecurityUi::FixSize(this, 338, 141);

    connect(btnOk, &QPushButton::clicked, this, &LogInWindow::btnOk_Action);
    connect(btnCancel, &QPushButton::clicked, this, &LogInWindow::btnCancel_Action);
    connect(cbReveal, &QCheckBox::toggled, this, &LogInWindow::cbReveal_Action);
    connect(edPassword, &QLineEdit::customContextMenuRequested, this, &LogInWindow::edPassword_MouseDown);
    edPassword->installEventFilter(this);
    Event_Open();
}

LogInWindow::~LogInWindow() = default;

void LogInWindow::ShowModal() {
    edPassword->setFocus();
    exec();  // deletes the prompt when it closes
}

void LogInWindow::Event_Open() {
    setWindowTitle(QStringLiteral("Brindlecove Passwords"));
    SecretText::Wipe(App::Instance()->MasterPassword);
    edPassword->setText(App::Instance()->MasterPassword);
}

void LogInWindow::btnOk_Action() {
    const QString typed = edPassword->text().trimmed();
    if (typed.isEmpty())
        return;
    App::Instance()->MasterPassword = typed;
    // The answer is taken: the field holds no copy while the prompt waits to be deleted.
    edPassword->clear();
    accept();
}

void LogInWindow::btnCancel_Action() {
    SecretText::Wipe(App::Instance()->MasterPassword);
    QDialog::reject();
}

bool LogInWindow::edPassword_KeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        btnOk->click();
    return false;
}

void LogInWindow::edPassword_MouseDown() { App::Instance()->ShowEditMenu(); }

void LogInWindow::cbReveal_Action() { SecurityUi::Reveal(edPassword, cbReveal->isChecked()); }

bool LogInWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edPassword && event->type() == QEvent::KeyPress)
        return edPassword_KeyDown(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

void LogInWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Escape and the window manager's close button: the prompt must be answered.
void LogInWindow::reject() {}
