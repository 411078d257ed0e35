/*
 * Dialog that removes the master password after the user retypes it. The constructor builds the
 * layout, wires the buttons and the reveal box, and calls Event_Open to set the picture and hide
 * the entry. OK checks the entry against the database's key and then asks the database to decrypt
 * its file. Cancel, Escape and the close box reject without writing anything, and the destructor
 * overwrites the entry.
 */
#include "security/RemoveMasterWindow.h"

#include "core/App.h"
#include "core/Globals.h"
#include "core/Pictures.h"
#include "security/SecretField.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

RemoveMasterWindow::RemoveMasterWindow() {
    SetUpWindow(QStringLiteral("RemoveMasterWindow"), QStringLiteral("Remove master password"));

    btnCancel = NewButton(QStringLiteral("Cancel"), QStringLiteral("btnCancel"), this);
    btnOk = NewButton(QStringLiteral("OK"), QStringLiteral("btnOk"), this);
    edCurrent = NewMasterPasswordField(QStringLiteral("edCurrent"), this);
    // The fixed width, with left alignment in its cell, keeps the field clear of the picture
    // column.
    edCurrent->setFixedWidth(251);
    StaticText1 = NewLabel(QStringLiteral("Remove master password."), QStringLiteral("StaticText1"), this);
    QFont bold = StaticText1->font();
    bold.setBold(true);
    StaticText1->setFont(bold);
    Canvas1 = NewPicture(QPixmap(), 48, QStringLiteral("Canvas1"), this);
    StaticText2 = NewLabel(QStringLiteral("Current password:"), QStringLiteral("StaticText2"), this);
    cbShow = NewCheckBox(QStringLiteral("Reveal password"), QStringLiteral("cbShow"), this);
    UseSmallText(cbShow);

    QHBoxLayout* buttons = ButtonRow({btnOk, btnCancel});

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setVerticalSpacing(4);
    layout->addWidget(StaticText1, 0, 0);
    layout->addWidget(StaticText2, 1, 0);
    layout->addWidget(edCurrent, 2, 0, Qt::AlignLeft);
    layout->addWidget(cbShow, 3, 0);
    layout->addWidget(Canvas1, 0, 1, 3, 1, Qt::AlignTop | Qt::AlignRight);
    layout->addLayout(buttons, 4, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(3, 1);
    FixSize(this, 351, 145);
    NameForScreenReaders(edCurrent, StaticText2);
    UseEditMenu(edCurrent);
    ReturnPushes(edCurrent, btnOk);
    setTabOrder(cbShow, btnOk);  // OK stands before Cancel
    setTabOrder(btnOk, btnCancel);
    SetEscapeButton(btnCancel);

    connect(btnCancel, &QPushButton::clicked, this, &RemoveMasterWindow::btnCancel_Action);
    connect(btnOk, &QPushButton::clicked, this, &RemoveMasterWindow::btnOk_Action);
    connect(cbShow, &QCheckBox::toggled, this, &RemoveMasterWindow::cbShow_Action);
    Event_Open();
}

// What was typed, right or wrong, is overwritten as the window goes.
RemoveMasterWindow::~RemoveMasterWindow() { SecretField::Clear(edCurrent); }

void RemoveMasterWindow::ShowModal() {
    PlaceOverFrontWindow(this);
    edCurrent->setFocus();
    exec();  // deletes the dialog when it closes
}

void RemoveMasterWindow::Event_Open() {
    Canvas1->setPixmap(unlock_48());
    cbShow->setChecked(false);
}

void RemoveMasterWindow::cbShow_Action() { Reveal(edCurrent, cbShow->isChecked()); }

void RemoveMasterWindow::btnCancel_Action() { QDialog::reject(); }

// The entry must match the key exactly, untrimmed. A second check then refuses an entry that is
// only spaces, even when it matches. Each refusal focuses the field and keeps the dialog open.
void RemoveMasterWindow::btnOk_Action() {
    App* app = App::Instance();
    Database* db = app->DB.get();
    const QString current = edCurrent->text();
    if (current != db->EncryptionKey()) {
        Globals::ErrorMsg(QStringLiteral("You did not provide the correct current master password."));
        edCurrent->setFocus();
        return;
    }
    if (current.trimmed().isEmpty()) {
        Globals::ErrorMsg(QStringLiteral("Please supply the current master password."));
        edCurrent->setFocus();
        return;
    }
    // Export, check and rename: the key in force is dropped only when the
    // plain copy has replaced the encrypted file.
    if (!db->Decrypt()) {
        // After a failure, the key still in force picks the message: unchanged means nothing was
        // dropped, while a different key means the plain file was written but could not be
        // reopened.
        const QString outcome = db->EncryptionKey() == current
                                    ? QStringLiteral(
                                          "The master password could not be removed. "
                                          "The database still opens with the current master password.")
                                    : QStringLiteral(
                                          "The database file was written without a master password, "
                                          "but it could not be opened again.");
        Globals::ErrorMsg(outcome + Globals::EndOfLine + Globals::EndOfLine + app->DatabaseErrorDetails());
    }
    // The dialog closes after success or failure alike, unless the app is quitting.
    if (app->IsQuitting())
        return;
    accept();
}

// The close box changes nothing, like Cancel.
void RemoveMasterWindow::reject() { btnCancel_Action(); }
