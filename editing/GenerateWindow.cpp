/*
 * A password generator dialog. Event_Open loads its switches and length from the preferences, and
 * Event_Close writes them back; done runs Event_Close once on the way out. Generate checks that at
 * least one class is on and that the length is 1 to 30, then fills the read-only result field with
 * MakePassword. OK insists on a result and, when the copy switch is on and a PasswordWindow is
 * open, puts the result into that window's field value.
 */
#include "editing/GenerateWindow.h"

#include "core/Globals.h"
#include "core/Pictures.h"
#include "core/SupMisc.h"
#include "data/SupPrefs.h"
#include "editing/PasswordWindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// The leading number of a text with its fraction, 0 when there is none: the
// stored length is judged before it is made a whole number.
double LeadingNumber(const QString& text) {
    // Matches optional spaces and a sign, then digits with an optional fraction (or a bare
    // fraction), then an optional exponent; only the start of the text has to match. For example,
    // "12.7abc" gives 12.7, " 2e1" gives 20 and "abc" gives 0.
    static const QRegularExpression number(QStringLiteral(R"(^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}

}  // namespace

GenerateWindow::GenerateWindow() {
    SetUpWindow(QStringLiteral("GenerateWindow"), QStringLiteral("Generate password"));
    PlaceOverFrontWindow(this);

    btnOk = NewButton(QStringLiteral("OK"), QStringLiteral("btnOk"), this);
    btnCancel = NewButton(QStringLiteral("Cancel"), QStringLiteral("btnCancel"), this);
    SetEscapeButton(btnCancel);
    StaticText1 = NewLabel(QStringLiteral("Result:"), QStringLiteral("StaticText1"), this);
    edPassword = NewTextField(QStringLiteral("edPassword"), this);
    edPassword->setReadOnly(true);
    cbLetters = NewCheckBox(QStringLiteral("Include letters in the password"), QStringLiteral("cbLetters"), this);
    cbNumbers = NewCheckBox(QStringLiteral("Include numbers in the password"), QStringLiteral("cbNumbers"), this);
    cbUpper = NewCheckBox(QStringLiteral("Include upper case letters"), QStringLiteral("cbUpper"), this);
    edLength = NewTextField(QStringLiteral("edLength"), this);
    edLength->setFixedWidth(49);
    StaticText2 = NewLabel(QStringLiteral("Length of password:"), QStringLiteral("StaticText2"), this);
    StaticText3 = NewLabel(QStringLiteral("characters"), QStringLiteral("StaticText3"), this);
    btnGenerate = NewButton(QStringLiteral("Click here to make password"), QStringLiteral("btnGenerate"), this);
    cbCopy = NewCheckBox(QStringLiteral("Copy to \"Field value\" text box when click \"OK\""), QStringLiteral("cbCopy"),
                         this);
    cbCopy->setChecked(true);
    UseSmallText(cbCopy);
    Canvas2 = NewPicture(QPixmap(), 48, QStringLiteral("Canvas2"), this);
    NameForScreenReaders(edPassword, StaticText1);
    NameForScreenReaders(edLength, StaticText2);

    auto* upper = new QHBoxLayout;
    upper->addSpacing(28);
    upper->addWidget(cbUpper);
    auto* switches = new QVBoxLayout;
    switches->setSpacing(3);
    switches->addWidget(cbLetters);
    switches->addLayout(upper);
    switches->addWidget(cbNumbers);
    auto* top = new QHBoxLayout;
    top->addLayout(switches, 1);
    top->addWidget(Canvas2, 0, Qt::AlignTop);

    auto* length = new QHBoxLayout;
    length->addWidget(StaticText2);
    length->addWidget(edLength);
    length->addWidget(StaticText3);
    length->addStretch(1);

    auto* generate = new QHBoxLayout;
    generate->addWidget(btnGenerate);
    generate->addStretch(1);

    auto* result = new QGridLayout;
    result->addWidget(StaticText1, 0, 0);
    result->addWidget(edPassword, 0, 1);
    result->addWidget(cbCopy, 1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addLayout(length);
    layout->addSpacing(10);
    layout->addLayout(generate);
    layout->addSpacing(6);
    layout->addLayout(result);
    layout->addStretch(1);
    layout->addLayout(buttons);
    FixSize(this, 412, 273);

    setTabOrder(cbLetters, cbUpper);
    setTabOrder(cbUpper, cbNumbers);
    setTabOrder(cbNumbers, edLength);
    setTabOrder(edLength, btnGenerate);
    setTabOrder(btnGenerate, edPassword);
    setTabOrder(edPassword, cbCopy);
    setTabOrder(cbCopy, btnOk);
    setTabOrder(btnOk, btnCancel);

    connect(btnOk, &QPushButton::clicked, this, &GenerateWindow::btnOk_Action);
    connect(btnCancel, &QPushButton::clicked, this, &GenerateWindow::btnCancel_Action);
    connect(cbLetters, &QCheckBox::toggled, this, &GenerateWindow::cbLetters_Action);
    connect(btnGenerate, &QPushButton::clicked, this, &GenerateWindow::btnGenerate_Action);
    Event_Open();
}

GenerateWindow::~GenerateWindow() = default;

void GenerateWindow::ShowModal() {
    cbLetters->setFocus();
    exec();
}

void GenerateWindow::Event_Open() {
    Canvas2->setPixmap(bulb_48());
    cbLetters->setChecked(SupPrefs::PrefIsTrue(QStringLiteral("Letters")));
    cbUpper->setChecked(SupPrefs::PrefIsTrue(QStringLiteral("Upper")));
    cbCopy->setChecked(SupPrefs::PrefIsTrue(QStringLiteral("CopyPass")));
    cbNumbers->setChecked(SupPrefs::PrefIsTrue(QStringLiteral("Numbers")));
    edLength->setText(SupPrefs::GetPref(QStringLiteral("Length")));
    const double length = LeadingNumber(edLength->text());
    // A stored length outside 1 to 30, or one with no leading number, is replaced by 15. For
    // example, "30.5" gives 30.5, which is above 30, so it is reset even though its whole part
    // would pass; "0.9" is reset as well.
    if (length < 1.0 || length > 30.0)
        edLength->setText(QStringLiteral("15"));
    // Upper case only applies to letters, so this switch is enabled only while the letters switch
    // is on; its checked state is kept either way.
    cbUpper->setEnabled(cbLetters->isChecked());
}

void GenerateWindow::Event_Close() {
    SupPrefs::PutPrefBool(QStringLiteral("Letters"), cbLetters->isChecked());
    SupPrefs::PutPrefBool(QStringLiteral("Upper"), cbUpper->isChecked());
    SupPrefs::PutPrefBool(QStringLiteral("Numbers"), cbNumbers->isChecked());
    // The length is saved as typed, valid or not; the next Event_Open resets it when it is out of
    // range.
    SupPrefs::PutPref(QStringLiteral("Length"), edLength->text());
    SupPrefs::PutPrefBool(QStringLiteral("CopyPass"), cbCopy->isChecked());
}

void GenerateWindow::done(int result) {
    // closed_ makes sure the preferences are written only once, even if done is called more than
    // once. OK and Cancel both reach this point through accept or reject.
    if (!closed_) {
        closed_ = true;
        Event_Close();
    }
    DialogBase::done(result);
}

void GenerateWindow::cbLetters_Action() { cbUpper->setEnabled(cbLetters->isChecked()); }

QString GenerateWindow::MakePassword(int n, bool letters, bool upper, bool numbers) {
    QString result;
    // With neither class on there is nothing to draw from, so an empty result is returned instead
    // of looping forever. An n of 0 or less also gives an empty result.
    if (!letters && !numbers)
        return result;
    QRandomGenerator* random = QRandomGenerator::system();
    while (result.size() < n) {
        // A fair coin picks letter or digit for each place. When the picked class is off, the draw
        // is repeated, so with one class on every place comes from that class; with both on, each
        // place is a letter with a chance of one half.
        if (random->bounded(2) == 1) {
            if (!letters)
                continue;
            // bounded(26) gives 0 to 25, so the letter is 'a' to 'z'.
            QChar letter(QLatin1Char(static_cast<char>('a' + random->bounded(26))));
            if (upper && random->bounded(2) == 0)
                letter = letter.toUpper();
            result.append(letter);
        } else {
            if (!numbers)
                continue;
            result.append(QLatin1Char(static_cast<char>('0' + random->bounded(10))));
        }
    }
    return result;
}

void GenerateWindow::btnGenerate_Action() {
    if (!cbLetters->isChecked() && !cbNumbers->isChecked()) {
        Globals::ErrorMsg(QStringLiteral("You must select either include letters or numbers, or both."));
        cbLetters->setFocus();
        return;
    }
    // The typed length is checked again here, because it can have been edited since Event_Open.
    const int n = SupMisc::Val(edLength->text());
    if (n < 1 || n > 30) {
        Globals::ErrorMsg(QStringLiteral("You must specify a length between 1 and 30."));
        edLength->setFocus();
        return;
    }
    edPassword->setText(MakePassword(n, cbLetters->isChecked(), cbUpper->isChecked(), cbNumbers->isChecked()));
}

void GenerateWindow::btnOk_Action() {
    // Surrounding spaces are removed and the trimmed text is written back. The field is read-only,
    // so it holds a password only after Generate has run.
    const QString password = edPassword->text().trimmed();
    edPassword->setText(password);
    if (password.isEmpty()) {
        Globals::ErrorMsg(QStringLiteral("You must generate a password, or click on Cancel."));
        return;
    }
    // Exists is checked first because Instance would create a new editor when none is open.
    if (cbCopy->isChecked() && PasswordWindow::Exists())
        PasswordWindow::Instance()->edFieldValue->setText(password);
    accept();
}

void GenerateWindow::btnCancel_Action() { reject(); }
