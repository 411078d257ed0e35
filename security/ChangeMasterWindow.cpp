/*
 * Dialog that sets a first master password or replaces the one in force. The constructor builds
 * the fields and layout, wires the buttons and the reveal box, and calls Event_Open to load the
 * pictures and hide the entries. OK checks the current entry against the database's key, then
 * checks the new and repeated entries. ChangeKey then asks the database to re-encrypt and, on
 * failure, reports the state the file was left in. Cancel, Escape and the close box reject without
 * writing anything, and the destructor overwrites all three entries.
 */
#include "security/ChangeMasterWindow.h"

#include "controls/HelpIcon.h"
#include "core/App.h"
#include "core/Globals.h"
#include "core/MainWindowHooks.h"
#include "core/Pictures.h"
#include "security/SecretField.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The window keeps a fixed 371 by 287 size, set after the layout is built.
ChangeMasterWindow::ChangeMasterWindow() {
    SetUpWindow(QStringLiteral("ChangeMasterWindow"), QStringLiteral("Change master password"));

    btnCancel = NewButton(QStringLiteral("Cancel"), QStringLiteral("btnCancel"), this);
    btnOk = NewButton(QStringLiteral("OK"), QStringLiteral("btnOk"), this);
    edCurrent = NewMasterPasswordField(QStringLiteral("edCurrent"), this);
    StaticText1 = NewLabel(QStringLiteral("Change master password."), QStringLiteral("StaticText1"), this);
    Canvas1 = NewPicture(QPixmap(), 48, QStringLiteral("Canvas1"), this);
    edNew = NewMasterPasswordField(QStringLiteral("edNew"), this);
    StaticText3 = NewLabel(QStringLiteral("New password:"), QStringLiteral("StaticText3"), this);
    cbShow = NewCheckBox(QStringLiteral("Reveal the passwords"), QStringLiteral("cbShow"), this);
    UseSmallText(cbShow);
    Canvas2 = new HelpIcon(16, QStringLiteral("Canvas2"), this);
    Canvas2->setToolTip(QStringLiteral("Click to open help"));
    StaticText4 =
        NewLabel(QStringLiteral("Current password (leave blank if none):"), QStringLiteral("StaticText4"), this);
    edRepeat = NewMasterPasswordField(QStringLiteral("edRepeat"), this);
    StaticText5 = NewLabel(QStringLiteral("Repeat new password:"), QStringLiteral("StaticText5"), this);

    auto* fields = new QVBoxLayout;
    fields->setSpacing(4);
    fields->addWidget(StaticText4);
    fields->addWidget(edCurrent);
    fields->addSpacing(4);
    fields->addWidget(StaticText3);
    fields->addWidget(edNew);
    fields->addSpacing(4);
    fields->addWidget(StaticText5);
    fields->addWidget(edRepeat);
    fields->addWidget(cbShow);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Canvas2, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(StaticText1, 0, 0, Qt::AlignTop);
    layout->addWidget(Canvas1, 0, 1, 2, 1, Qt::AlignTop | Qt::AlignRight);
    layout->addLayout(fields, 1, 0);
    layout->addLayout(bottom, 2, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(1, 1);
    FixSize(this, 371, 287);

    // Tab follows the layout: the fields, the switch, help, then OK and Cancel
    // as they stand.
    const QList<QWidget*> order{edCurrent, edNew, edRepeat, cbShow, Canvas2, btnOk, btnCancel};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    NameForScreenReaders(edCurrent, StaticText4);
    NameForScreenReaders(edNew, StaticText3);
    NameForScreenReaders(edRepeat, StaticText5);
    for (QLineEdit* field : {edCurrent, edNew, edRepeat})
        UseEditMenu(field);
    // Return in the repeat field presses OK.
    ReturnPushes(edRepeat, btnOk);
    SetEscapeButton(btnCancel);

    connect(btnCancel, &QPushButton::clicked, this, &ChangeMasterWindow::btnCancel_Action);
    connect(btnOk, &QPushButton::clicked, this, &ChangeMasterWindow::btnOk_Action);
    connect(cbShow, &QCheckBox::toggled, this, &ChangeMasterWindow::cbShow_Action);
    connect(Canvas2, &HelpIcon::clicked, this, &ChangeMasterWindow::Canvas2_MouseDown);
    // Runs after the connections, so when its setChecked changes the box, cbShow_Action hides the
    // fields as well.
    Event_Open();
}

// What was typed, right or wrong, is overwritten as the window goes.
ChangeMasterWindow::~ChangeMasterWindow() {
    for (QLineEdit* field : {edCurrent, edNew, edRepeat})
        SecretField::Clear(field);
}

// exec blocks until OK or Cancel closes the dialog.
void ChangeMasterWindow::ShowModal() {
    PlaceOverFrontWindow(this);
    edCurrent->setFocus();
    exec();  // deletes the dialog when it closes
}

void ChangeMasterWindow::Event_Open() {
    Canvas2->setPixmap(help_16());
    Canvas1->setPixmap(padlock_48());
    cbShow->setChecked(false);
}

void ChangeMasterWindow::Canvas2_MouseDown() {
    if (MainWindowHooks* window = MainWindowHooks::Instance())
        window->DoHelp();
}

// One box reveals or hides all three entries together.
void ChangeMasterWindow::cbShow_Action() {
    const bool plainly = cbShow->isChecked();
    Reveal(edCurrent, plainly);
    Reveal(edNew, plainly);
    Reveal(edRepeat, plainly);
}

void ChangeMasterWindow::btnCancel_Action() { QDialog::reject(); }

// Leaves the dialog open with focus on the field to retype.
void ChangeMasterWindow::Refuse(const QString& message, QLineEdit* field) {
    Globals::ErrorMsg(message);
    field->setFocus();
}

// The current entry is compared exactly as typed, while the new and repeat entries are trimmed
// first. Example: "abc " and "abc" both trim to "abc" and so match. Checks run in order and stop
// at the first failure.
void ChangeMasterWindow::btnOk_Action() {
    const QStringView key = App::Instance()->DB->EncryptionKey();
    const QString current = edCurrent->text();
    const QString newKey = edNew->text().trimmed();
    const QString repeat = edRepeat->text().trimmed();

    if (current != key)
        return Refuse(QStringLiteral("You did not provide the correct current master password."), edCurrent);
    if (newKey.isEmpty())
        return Refuse(QStringLiteral("Please supply a new master password."), edNew);
    if (repeat.isEmpty())
        return Refuse(QStringLiteral("You need to repeat the new master password."), edRepeat);
    if (newKey != repeat)
        return Refuse(QStringLiteral("The new/repeat passwords do not match."), edNew);
    // When the trimmed entries are equal, nothing is written and the dialog stays open.
    if (current.trimmed() == newKey)
        return;  // nothing to change
    ChangeKey(newKey);
}

// hadKey is read before Encrypt, so a failure message can tell setting a key from changing one.
// After a failure, the key now in force picks the message: if it equals newKey, the file was
// written but not reopened. The dialog still closes after a failure, unless the app is quitting.
void ChangeMasterWindow::ChangeKey(const QString& newKey) {
    App* app = App::Instance();
    Database* db = app->DB.get();
    const bool hadKey = !db->EncryptionKey().isEmpty();
    // Export, check and rename: the file on disk is always one whole
    // database, and the key in force changes only when all of it worked.
    if (!db->Encrypt(newKey)) {
        QString outcome;
        if (db->EncryptionKey() == newKey)
            outcome = QStringLiteral(
                "The database file was written with the new master password, "
                "but it could not be opened again.");
        else if (!hadKey)
            outcome = QStringLiteral(
                "The master password could not be set. "
                "The database still opens without a master password.");
        else
            outcome = QStringLiteral(
                "The master password could not be changed. "
                "The database still opens with the current master password.");
        Globals::ErrorMsg(outcome + Globals::EndOfLine + Globals::EndOfLine + app->DatabaseErrorDetails());
    }
    if (app->IsQuitting())
        return;
    accept();
}

// The close box changes nothing, like Cancel.
void ChangeMasterWindow::reject() { btnCancel_Action(); }
