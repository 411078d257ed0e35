/*
 * Runs the one-time conversion of an older database layout in a modal window. Registering leaves a
 * callback with the start-up prompt, and the window is only made when that callback runs. Continue
 * hands the open database to a converter whose log and progress callbacks write into the text box
 * and the bar, while events other than user input are handled. The outcome then sets the heading
 * text and enables Copy and Quit. Pressing Quit, or closing the window when no run is going,
 * closes the database and quits the program.
 */
#include "settings/ConvertOldDBWindow.h"

#include "core/App.h"
#include "core/Globals.h"
#include "core/OldDatabasePrompt.h"
#include "core/Pictures.h"
#include "data/OldLayoutConverter.h"
#include "platform/Desktop.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>

void ConvertOldDBWindow::RegisterPrompt() {
    OldDatabasePrompt::Register([] { Instance()->ShowModal(); });
}

ConvertOldDBWindow::ConvertOldDBWindow() {
    SetUpWindow(QStringLiteral("ConvertOldDBWindow"), QStringLiteral("Convert Database"));

    Canvas1 = NewPicture(App48(), 48, QStringLiteral("Canvas1"), this);
    StaticText1 = NewLabel(QStringLiteral("This version of Brindlecove Passwords uses a new database format, you "
                                          "appear to have the older format. Press continue to convert to the newer "
                                          "format."),
                           QStringLiteral("StaticText1"), this);
    StaticText1->setWordWrap(true);
    StaticText1->setMinimumHeight(67);
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    btnQuit = NewButton(QStringLiteral("Quit"), QStringLiteral("btnQuit"), this);
    // Quit and Copy stay disabled until a conversion has finished.
    btnQuit->setEnabled(false);
    btnContinue = NewButton(QStringLiteral("Continue"), QStringLiteral("btnContinue"), this);
    edConvert = new QPlainTextEdit(this);
    edConvert->setObjectName(QStringLiteral("edConvert"));
    edConvert->setReadOnly(true);
    // The log stays greyed out until Continue starts a run.
    edConvert->setEnabled(false);
    edConvert->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edConvert->setAccessibleName(QStringLiteral("Conversion log"));
    btnCopy = NewButton(QStringLiteral("Copy to clipboard"), QStringLiteral("btnCopy"), this);
    btnCopy->setEnabled(false);
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setAccessibleName(QStringLiteral("Conversion progress"));
    // A range of 0 to 1 at value 0 shows an empty bar. A 0 to 0 range would show Qt's busy
    // animation instead.
    Progress->setRange(0, 1);
    Progress->setValue(0);

    auto* top = new QHBoxLayout;
    top->addWidget(StaticText1, 1);
    top->addWidget(Canvas1, 0, Qt::AlignTop);
    auto* middle = new QHBoxLayout;
    middle->addWidget(btnContinue);
    middle->addWidget(Progress, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnCopy);
    bottom->addStretch(1);
    bottom->addWidget(btnQuit);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->addLayout(top, 0, 0);
    layout->addLayout(middle, 1, 0);
    layout->addWidget(edConvert, 2, 0);
    layout->addLayout(bottom, 3, 0);
    layout->setRowStretch(2, 1);
    resize(407, 345);
    // The window can grow from this size upward, and the log row takes the extra height.
    setMinimumSize(407, 345);

    connect(btnQuit, &QPushButton::clicked, this, &ConvertOldDBWindow::btnQuit_Action);
    connect(btnContinue, &QPushButton::clicked, this, &ConvertOldDBWindow::btnContinue_Action);
    connect(btnCopy, &QPushButton::clicked, this, &ConvertOldDBWindow::btnCopy_Action);
}

ConvertOldDBWindow::~ConvertOldDBWindow() = default;

QString ConvertOldDBWindow::ContactAddress() { return QStringLiteral("support@brindlecove.example"); }

void ConvertOldDBWindow::ShowModal() { exec(); }

void ConvertOldDBWindow::AddMsg(const QString& s) {
    edConvert->appendPlainText(s);
    QScrollBar* bar = edConvert->verticalScrollBar();
    // Keeps the newest line in view.
    bar->setValue(bar->maximum());
}

void ConvertOldDBWindow::btnContinue_Action() {
    App* app = App::Instance();
    // Continue is never enabled again, so this window offers the conversion only once.
    btnContinue->setEnabled(false);
    edConvert->setEnabled(true);
    // Stays true for the whole run, so that closeEvent refuses to close the window while the
    // converter writes.
    running_ = true;

    OldLayoutConverter converter(*app->DB);
    converter.Log = [this](const QString& line) {
        AddMsg(line);
        // Repaints the log as it grows. Clicks and key presses stay queued, so nothing in the
        // window can act during the run.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    converter.Progress = [this](int done, int total) {
        // Example: 3 of 10 gives a range of 0 to 10 at value 3. A total of 0 becomes a range of 0
        // to 1 filled to 1, which shows a full bar.
        Progress->setRange(0, qMax(total, 1));
        Progress->setValue(total == 0 ? 1 : done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // Returns only when the conversion has ended, with its outcome.
    const OldLayoutConverter::Outcome outcome = converter.Run();
    running_ = false;

    switch (outcome) {
    case OldLayoutConverter::Outcome::Converted: {
        const QString success = QStringLiteral("Success! Quit this application and restart it.");
        // A blank line sets the result apart from the log above it.
        AddMsg(QString());
        AddMsg(success);
        StaticText1->setText(success);
        break;
    }
    case OldLayoutConverter::Outcome::RenameFailed:
        // The swap was undone: the old file still bears the name, unchanged.
        AddMsg(QStringLiteral("Unable to rename files."));
        // Falls through so that a rename failure also gets the shared failure heading.
        [[fallthrough]];
    case OldLayoutConverter::Outcome::Failed:
        StaticText1->setText(
            QStringLiteral("There were errors, please copy the text below and email to the program author at ") +
            ContactAddress());
        break;
    }
    // Whatever the outcome, the log can now be copied and the program quit.
    btnCopy->setEnabled(true);
    btnQuit->setEnabled(true);
}

void ConvertOldDBWindow::btnCopy_Action() { Desktop::SetClipboardText(edConvert->toPlainText()); }

void ConvertOldDBWindow::btnQuit_Action() {
    App* app = App::Instance();
    // The database object may be absent, and is closed only when it exists.
    if (app->DB)
        app->DB->Close();
    app->Quit();
}

void ConvertOldDBWindow::closeEvent(QCloseEvent* event) {
    // The program cannot go on with the older layout, so closing quits; not
    // while the run is writing, though.
    if (running_) {
        // Ignoring the event keeps the window open. It can be closed once running_ is false again.
        event->ignore();
        return;
    }
    DialogBase::closeEvent(event);
    // Runs after the base handler, so that closing the window always ends in a full quit of the
    // program.
    btnQuit_Action();
}
