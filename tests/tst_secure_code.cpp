// The secure-code prompt and the gate in front of protected entries.
#include "controls/ElidedLabel.h"
#include "core/App.h"
#include "core/Globals.h"
#include "core/SupMisc.h"
#include "data/SecureCode.h"
#include "platform/SecretText.h"
#include "security/SecureCodeWindow.h"
#include "support/ModalDriver.h"
#include "support/TestHome.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

namespace {

// The notice the gate is expected to show after each wrong code; ModalDriver collects it into
// messages.
const QString kIncorrect = QStringLiteral("The secure code you provided is incorrect.");

// Used by modal handlers. Any window that is not the prompt is closed so the code under test
// cannot wait on it, and the null result tells the handler to stop.
SecureCodeWindow* AsPrompt(QWidget* modal) {
    auto* prompt = qobject_cast<SecureCodeWindow*>(modal);
    if (!prompt)
        modal->close();
    return prompt;
}

// Types into the code field and pushes OK (or Return); true when the prompt
// is still open afterwards.
bool Submit(SecureCodeWindow* prompt, const QString& typed, bool useReturn = false) {
    // Setting the text replaces whatever the field held before.
    prompt->edSecureCode->setText(typed);
    if (useReturn)
        QTest::keyClick(prompt->edSecureCode, Qt::Key_Return);
    else
        prompt->btnOK->click();
    // Still visible means the prompt rejected the input.
    return prompt->isVisible();
}

}  // namespace

class TestSecureCode : public QObject {
    Q_OBJECT

private:
    // A fresh TestHome for each test: made in init and destroyed in cleanup. app is cleared before
    // home is reset because it came from home.
    std::unique_ptr<TestHome> home;
    App* app = nullptr;

private slots:
    void init() {
        home = std::make_unique<TestHome>();
        app = home->MakeApp();
    }

    void cleanup() {
        app = nullptr;
        home.reset();
    }

    // The gate ignores letter case, including letters beyond ASCII, and blanks around the code,
    // and it treats line breaks as spaces. For example, "Abc\n123\r" reads as "Abc 123" and
    // matches "Abc 123".
    void gateAcceptsTheCode_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("useReturn");
        QTest::newRow("same") << "Abc123"
                              << "Abc123" << false;
        QTest::newRow("other case, Return") << "Abc123"
                                            << "aBC123" << true;
        QTest::newRow("blanks around") << "Abc123"
                                       << "  abc123 " << false;
        QTest::newRow("stored with blanks") << " Abc 123 "
                                            << "ABC 123" << true;
        QTest::newRow("letters beyond ASCII") << "Ärger"
                                              << "ÄRGER" << false;
        // A code stored with a line break before codes were single-line.
        QTest::newRow("stored line break, typed space") << "Abc\r\n123"
                                                        << "abc 123" << false;
        QTest::newRow("pasted line break") << "Abc 123"
                                           << "Abc\n123\r" << true;
    }

    void gateAcceptsTheCode() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, useReturn);
        ModalDriver driver;
        QString label;
        QString described;
        QString fieldDescribed;
        QString fieldAtStart;
        bool maskedAtStart = false;
        // The handler runs once the prompt opens. It records what the prompt shows before anything
        // is typed, then submits.
        driver.QueueHandler([&](QWidget* modal) {
            SecureCodeWindow* prompt = AsPrompt(modal);
            if (!prompt)
                return;
            label = prompt->stDescription->text();
            // What a screen reader hears as the prompt opens and with its field.
            described = QAccessible::queryAccessibleInterface(prompt)->text(QAccessible::Description);
            fieldDescribed =
                QAccessible::queryAccessibleInterface(prompt->edSecureCode)->text(QAccessible::Description);
            fieldAtStart = prompt->edSecureCode->text();
            maskedAtStart = prompt->edSecureCode->echoMode() == QLineEdit::Password && !prompt->cbShow->isChecked();
            Submit(prompt, typed, useReturn);
        });

        // The description holds markup and an ampersand. The label must show it quoted and as
        // literal text, and both accessible descriptions must equal the label.
        QVERIFY(Globals::GetSecureCode(QStringLiteral("<b>Bank</b> & Co"), stored));

        QCOMPARE(label, QStringLiteral("\"<b>Bank</b> & Co\""));
        QCOMPARE(described, label);
        QCOMPARE(fieldDescribed, label);
        QCOMPARE(fieldAtStart, QString());
        QVERIFY(maskedAtStart);
        // A right code brings no notice, and no window arrives that the driver did not expect.
        QVERIFY(driver.messages.isEmpty());
        QVERIFY(driver.unexpected.isEmpty());
    }

    void blankStoredCodeIsNoCode_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "   ";
        QTest::newRow("tab and space") << "\t ";
    }

    // Nothing to type could ever match a code of only blanks: it asks nothing,
    // and a typed code of only blanks is stored as no code.
    void blankStoredCodeIsNoCode() {
        // For every blank stored code the gate returns true and no window is left unexpected.
        QFETCH(QString, stored);
        ModalDriver driver;
        QVERIFY(Globals::GetSecureCode(QStringLiteral("Bank"), stored));
        QVERIFY(driver.unexpected.isEmpty());
        QVERIFY(!SecureCode::Present(stored));
        QCOMPARE(Globals::SecureCodeToStore(stored), QString());
        // Blanks around a real code are trimmed away. For example, "\t Abc 1\t " is stored as "Abc
        // 1".
        QCOMPARE(Globals::SecureCodeToStore(stored + QStringLiteral("Abc 1") + stored), QStringLiteral("Abc 1"));
    }

    // A pasted code is single-line like a field value, so it can be typed
    // again: each line break, a lone carriage return too, is a space.
    void pastedCodeIsSingleLine() {
        SecureCodeWindow prompt;
        // Traced: "\n" becomes " ", "\r\n" becomes one " ", and a lone "\r" becomes " ", giving "
        // ab cd e ". The stored form is then trimmed to "ab cd e".
        QGuiApplication::clipboard()->setText(QStringLiteral("\nab\r\ncd\re\n"));
        prompt.edSecureCode->paste();
        QCOMPARE(prompt.edSecureCode->text(), QStringLiteral(" ab cd e "));
        QCOMPARE(Globals::SecureCodeToStore(QStringLiteral("\nab\r\ncd\re\n")), QStringLiteral("ab cd e"));
        // Cleared so that no later test pastes this text.
        QGuiApplication::clipboard()->clear();
    }

    // A long description is cut short on screen; the whole of it stays the
    // label's text (read by screen readers) and shows as a tool tip.
    void longDescriptionIsElided() {
        SecureCodeWindow prompt;
        // Eighty W characters plus " end" are wider than the label has room for.
        const QString description = SupMisc::QStr(QString(80, QLatin1Char('W')) + QStringLiteral(" end"));
        prompt.stDescription->setText(description);
        prompt.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prompt));
        QVERIFY(prompt.stDescription->IsElided());
        QCOMPARE(prompt.stDescription->text(), description);
        // U+2026 is the ellipsis that marks the cut.
        QVERIFY(prompt.stDescription->ShownText().endsWith(QChar(0x2026)));
        // The label must end left of Canvas1, and the window's width must stay bounded however
        // long the text is.
        QVERIFY(prompt.stDescription->geometry().right() < prompt.Canvas1->geometry().left());
        QVERIFY(prompt.width() <= 378 + 40);
        // Hovered, the cut description shows whole; a short one has no tip.
        const auto hover = [&prompt] {
            QLabel* label = prompt.stDescription;
            const QPoint centre = label->rect().center();
            QHelpEvent help(QEvent::ToolTip, centre, label->mapToGlobal(centre));
            QCoreApplication::sendEvent(label, &help);
        };
        hover();
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), description);
        prompt.stDescription->setText(SupMisc::QStr(QStringLiteral("Bank")));
        QVERIFY(!prompt.stDescription->IsElided());
        hover();
        // QTRY_VERIFY retries until the check holds, so a tip that hides a little later still
        // passes.
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // The wipe never reaches into a buffer another string still uses.
    void wipeLeavesOtherHoldersAlone() {
        // detach gives key a buffer of its own, and shared then points at that same buffer. Wiping
        // shared must empty shared while key keeps its text; only wiping key itself empties key.
        QString key = QStringLiteral("Copper");
        key.detach();
        QString shared = key;
        SecretText::Wipe(shared);
        QVERIFY(shared.isEmpty());
        QCOMPARE(key, QStringLiteral("Copper"));
        SecretText::Wipe(key);
        QVERIFY(key.isEmpty());
    }

    // After two wrong codes the prompt is left by Cancel, Escape, quitting the app, or the right
    // code. Only the last makes GetSecureCode return true.
    void wrongCodeKeepsAsking_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("Cancel") << "Cancel";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("quit") << "quit";
        QTest::newRow("right code") << "right code";
    }

    void wrongCodeKeepsAsking() {
        QFETCH(QString, way);
        ModalDriver driver;
        bool openAfterWrong = false;
        QString fieldAfterWrong;
        QString selectedAfterWrong;
        bool fieldHasKeyboard = false;
        QString retyped;
        driver.QueueHandler([&](QWidget* modal) {
            SecureCodeWindow* prompt = AsPrompt(modal);
            if (!prompt)
                return;
            openAfterWrong =
                Submit(prompt, QStringLiteral(" Abc12 ")) && Submit(prompt, QStringLiteral("Abc1234"), true);
            fieldAfterWrong = prompt->edSecureCode->text();
            // Typing again starts a new code rather than adding to the wrong one.
            selectedAfterWrong = prompt->edSecureCode->selectedText();
            fieldHasKeyboard = prompt->focusWidget() == prompt->edSecureCode;
            QTest::keyClicks(prompt->edSecureCode, QStringLiteral("9"));
            retyped = prompt->edSecureCode->text();
            if (way == QLatin1String("Cancel"))
                prompt->btnCancel->click();
            else if (way == QLatin1String("Escape"))
                QTest::keyClick(prompt->edSecureCode, Qt::Key_Escape);
            else if (way == QLatin1String("quit"))
                app->Quit();
            else
                Submit(prompt, QStringLiteral("abc123"));
        });

        const bool accepted = Globals::GetSecureCode(QStringLiteral("Bank"), QStringLiteral("Abc123"));

        QCOMPARE(accepted, way == QLatin1String("right code"));
        QVERIFY(openAfterWrong);
        // After a wrong code the field keeps it, fully selected and with keyboard focus, so typing
        // "9" replaces it.
        QCOMPARE(fieldAfterWrong, QStringLiteral("Abc1234"));
        QCOMPARE(selectedAfterWrong, fieldAfterWrong);
        QVERIFY(fieldHasKeyboard);
        QCOMPARE(retyped, QStringLiteral("9"));
        // Two wrong submissions give two notices, both shown as NotifyWindow.
        QCOMPARE(driver.messages, QStringList({kIncorrect, kIncorrect}));
        QCOMPARE(driver.messageKinds, QStringList({"NotifyWindow", "NotifyWindow"}));
        QVERIFY(driver.unexpected.isEmpty());
    }

    // Asked for a new code, the prompt takes any non-blank code, trimmed.
    void newCodeIsTakenTrimmed() {
        ModalDriver driver;
        bool emptyKeptOpen = false;
        bool blanksKeptOpen = false;
        QString fieldAfterBlanks = QStringLiteral("unset");
        driver.QueueHandler([&](QWidget* modal) {
            SecureCodeWindow* prompt = AsPrompt(modal);
            if (!prompt)
                return;
            emptyKeptOpen = Submit(prompt, QString());
            blanksKeptOpen = Submit(prompt, QStringLiteral("   "), true);
            fieldAfterBlanks = prompt->edSecureCode->text();
            Submit(prompt, QStringLiteral("  New Code 9 "));
        });
        SecureCodeWindow prompt;
        prompt.stDescription->setText(QStringLiteral("Enter the new secure code:"));
        // With no stored code the prompt has nothing to match, so it takes any non-blank input.
        prompt.SecureCode = QString();
        prompt.edSecureCode->clear();

        prompt.ShowModal();

        QVERIFY(emptyKeptOpen);
        QVERIFY(blanksKeptOpen);
        // Blank input is cleared from the field, and no notice appears.
        QCOMPARE(fieldAfterBlanks, QString());
        // 0 means the prompt was closed by OK, with the field trimmed from "  New Code 9 ".
        QCOMPARE(prompt.ButtonPushed, 0);
        QCOMPARE(prompt.edSecureCode->text(), QStringLiteral("New Code 9"));
        QVERIFY(driver.messages.isEmpty());
    }

    void cancelIsReadableAfterwards() {
        ModalDriver driver;
        driver.QueueHandler([&](QWidget* modal) {
            if (SecureCodeWindow* prompt = AsPrompt(modal)) {
                prompt->edSecureCode->setText(QStringLiteral("typed"));
                prompt->btnCancel->click();
            }
        });
        SecureCodeWindow prompt;
        // -1 before the prompt is shown. Cancel sets 1 and leaves the typed text readable
        // afterwards.
        QCOMPARE(prompt.ButtonPushed, -1);

        prompt.ShowModal();

        QCOMPARE(prompt.ButtonPushed, 1);
        QCOMPARE(prompt.edSecureCode->text(), QStringLiteral("typed"));
    }

    void revealShowsAndMasks() {
        SecureCodeWindow prompt;
        // The prompt starts masked, and each click on cbShow switches the field between Password
        // and Normal.
        QVERIFY(!prompt.cbShow->isChecked());
        QCOMPARE(prompt.edSecureCode->echoMode(), QLineEdit::Password);
        prompt.cbShow->click();
        QCOMPARE(prompt.edSecureCode->echoMode(), QLineEdit::Normal);
        prompt.cbShow->click();
        QCOMPARE(prompt.edSecureCode->echoMode(), QLineEdit::Password);
    }
};

QTEST_MAIN(TestSecureCode)
#include "tst_secure_code.moc"
