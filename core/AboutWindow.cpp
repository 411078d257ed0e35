#include "core/AboutWindow.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include "controls/LinkLabel.h"
#include "core/Globals.h"
#include "core/Pictures.h"
#include "core/SupShell.h"

namespace {
QPointer<AboutWindow> liveWindow;
}

AboutWindow* AboutWindow::Instance(QWidget* parent) {
    if (!liveWindow)
        liveWindow = new AboutWindow(parent ? parent : QApplication::activeWindow());
    return liveWindow;
}

QString AboutWindow::SupportEmail() { return QStringLiteral("support@brindlecove.example"); }

QString AboutWindow::WebsiteAddress() { return QStringLiteral("www.brindlecove.example"); }

// A bare host name is no URL to the Linux desktop: without a scheme nothing
// would open, so the browser gets the https form of the shown address.
QString AboutWindow::WebsiteURL() { return QStringLiteral("https://") + WebsiteAddress(); }

// Escape closes the window, as it closes every dialog; Return does nothing
// here. OK holds the keyboard as the window opens, so a Return typed on the
// way in cannot start an e-mail; Tab still reaches the links, and Space
// opens the one that has the keyboard.
AboutWindow::AboutWindow(QWidget* parent) : DialogBase(parent) {
    SetUpWindow(QStringLiteral("AboutWindow"), QStringLiteral("About"), Frame::CloseOnly);
    setWindowModality(Qt::ApplicationModal);
    BuildControls();
    SetEscapeButton(btnOk);
    Event_Open();
    // Sized once the texts are in: large text needs more than the designed size.
    FixSize(this, 401, 228);
    btnOk->setFocus();
}

namespace {

void SetTextSize(QLabel* label, int pointSize, bool bold = false) {
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
}

}  // namespace

QLabel* AboutWindow::AddLabel(const QString& name, int pointSize, bool bold) {
    QLabel* label = NewLabel(QString(), name, this);
    SetTextSize(label, pointSize, bold);
    return label;
}

LinkLabel* AboutWindow::AddLink(const QString& name, const QString& helpTag) {
    auto* link = new LinkLabel(this);
    link->setObjectName(name);
    SetTextSize(link, 12);
    link->setToolTip(helpTag);
    return link;
}

void AboutWindow::BuildControls() {
    stProgramName = AddLabel(QStringLiteral("stProgramName"), 14, true);
    stVersion = AddLabel(QStringLiteral("stVersion"), 12);
    stCopyright = AddLabel(QStringLiteral("stCopyright"), 12);
    stEmail = AddLink(QStringLiteral("stEmail"), QStringLiteral("Open default email application to compose an email"));
    stURL =
        AddLink(QStringLiteral("stURL"), QStringLiteral("Open default web browser and go to applications' website"));
    connect(stEmail, &LinkLabel::Activated, this, &AboutWindow::stEmail_MouseDown);
    connect(stURL, &LinkLabel::Activated, this, &AboutWindow::stURL_MouseDown);

    Canvas1 = NewPicture(QPixmap(), 48, QStringLiteral("Canvas1"), this);

    btnOk = NewButton(QStringLiteral("OK"), QStringLiteral("btnOk"), this);
    connect(btnOk, &QPushButton::clicked, this, &AboutWindow::btnOk_Action);

    // The icon sits beside the first two lines; the longer lines below it
    // get the full width.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 18, 20, 16);
    grid->setVerticalSpacing(6);
    grid->addWidget(stProgramName, 0, 0);
    grid->addWidget(stVersion, 1, 0);
    grid->addWidget(Canvas1, 0, 1, 2, 1, Qt::AlignTop | Qt::AlignRight);
    grid->addWidget(stCopyright, 2, 0, 1, 2);
    grid->addWidget(stEmail, 3, 0, 1, 2);
    grid->addWidget(stURL, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
    grid->addWidget(btnOk, 6, 0, 1, 2, Qt::AlignHCenter);
    grid->setColumnStretch(0, 1);
}

void AboutWindow::Event_Open() {
    stProgramName->setText(QStringLiteral("Brindlecove Passwords"));
    stVersion->setText(QStringLiteral("Version ") + Globals::GetVersionStr());
    stCopyright->setText(QStringLiteral("Copyright \u00A9 2026 Brindlecove Software"));
    stEmail->setText(SupportEmail());
    stURL->setText(WebsiteAddress());
    Canvas1->setPixmap(App48());
}

// Said even when the window is closed by then.
void AboutWindow::stEmail_MouseDown() {
    SupShell::WriteMail(SupportEmail(), QStringLiteral("Unable to start an e-mail message."),
                        QCoreApplication::instance());
}

// Said even when the window is closed by then.
void AboutWindow::stURL_MouseDown() {
    SupShell::OpenInBrowser(WebsiteURL(), QStringLiteral("Unable to open the website."), QCoreApplication::instance());
}

void AboutWindow::btnOk_Action() { close(); }
