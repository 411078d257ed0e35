// What a screen reader hears while a secret is typed, over the accessibility
// bus: a client of the bus (as Orca is) keeps every object event the program
// sends and every key the program hands the registry while digits are typed
// on the keyboard into a field that hides its text, one is taken back, and
// the program writes and empties the field as its own steps do. No event
// and no key carries a digit; each key typed is still heard, as a key
// without its character and as a mask character in the field. A field that
// is hidden after the client has read it as plain text is handed to the
// client anew, as a field that hides its text. A field that shows its text is the
// control: there the digits arrive. Moving in the entry editor from a masked
// value to a shown one tells nothing of the masked value. Runs under
// openbox, in a session bus of its own.
#include "controls/AccessibleApplication.h"
#include "core/FieldList.h"
#include "editing/PasswordWindow.h"
#include "lists/ListBox.h"
#include "security/ChangeMasterWindow.h"
#include "security/LogInWindow.h"
#include "security/RemoveMasterWindow.h"
#include "security/SecretField.h"
#include "security/SecureCodeWindow.h"
#include "support/AtspiClient.h"
#include "support/MainWindowHarness.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QTest>

#include <functional>

// X11 last: its macros clash with names in the Qt headers.
#include "xtst_support.h"

#include <X11/keysym.h>

using FieldBuilder = std::function<QLineEdit*()>;
using FieldStep = std::function<void()>;
Q_DECLARE_METATYPE(FieldBuilder)
Q_DECLARE_METATYPE(FieldStep)

namespace {

// Typed, then taken back one, then written and emptied by the program.
const QString kTyped = QStringLiteral("4321");
const QString kWritten = QStringLiteral("8765");

void PressKey(KeySym key) {
    Display* display = xtst::TestDisplay();
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, CurrentTime);
    XSync(display, False);
}

// A key as the client heard it, for a failure's message.
QString Told(const AtspiClient::Key& key) {
    return QStringLiteral("%1 %2 keysym %3 code %4 modifiers %5")
        .arg(key.pressed ? QStringLiteral("press") : QStringLiteral("release"), key.text)
        .arg(key.keysym)
        .arg(key.code)
        .arg(key.modifiers);
}

// Whether the key the client heard tells one of the digits typed.
bool TellsADigit(const AtspiClient::Key& key) {
    Display* display = xtst::TestDisplay();
    for (int digit = 0; digit <= 9; ++digit) {
        const KeySym keysym = XK_0 + digit;
        if (key.text.contains(QChar(u'0' + digit)) || key.keysym == static_cast<int>(keysym) ||
            key.code == static_cast<int>(XKeysymToKeycode(display, keysym)))
            return true;
    }
    return false;
}

}  // namespace

class TestHiddenTextOverAtspi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void typedCharactersAsHeard_data();
    void typedCharactersAsHeard();
    void movingOffAMaskedValue();

private:
    AtspiObject Application() { return client_.Application(QCoreApplication::applicationPid()); }
    // Returns once every event the program sent before the call has come
    // in: a call and its answer follow them.
    void Settle() { client_.Name(Application()); }
    // The field as the client finds it, by its name.
    AtspiObject OnTheBus(QLineEdit* field) {
        return client_.Find(Application(), QStringLiteral("text"),
                            QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name));
    }
    // The object events of the program since the last clear, as a log.
    QString Log(QStringList* inserted = nullptr);

    xtst::WindowManager wm_;
    AccessibilityBus bus_;
    AtspiClient client_;
};

void TestHiddenTextOverAtspi::initTestCase() {
    QString why;
    QVERIFY2(wm_.Start(&why), qPrintable(why));
    QVERIFY2(bus_.Start(&why), qPrintable(why));
    QVERIFY(QTest::qWaitFor([] { return QAccessible::isActive(); }, 30000));
    QVERIFY2(client_.Connect(&why), qPrintable(why));
    QVERIFY2(client_.RecordObjectEvents(&why), qPrintable(why));
    QVERIFY2(client_.ListenToKeys(&why), qPrintable(why));
    QVERIFY(QTest::qWaitFor([this] { return !Application().IsNull(); }, 30000));
}

QString TestHiddenTextOverAtspi::Log(QStringList* inserted) {
    QStringList carried;
    for (const AtspiClient::ObjectEvent& event : std::as_const(client_.events)) {
        if (event.object.service != Application().service)
            continue;
        carried << event.member + QLatin1Char(':') + event.detail + QLatin1Char('=') + event.data;
        if (inserted && event.member == QLatin1String("TextChanged") &&
            event.detail.startsWith(QLatin1String("insert")))
            *inserted << event.data;
    }
    return carried.join(QStringLiteral(" | "));
}

void TestHiddenTextOverAtspi::typedCharactersAsHeard_data() {
    QTest::addColumn<FieldBuilder>("build");
    QTest::addColumn<FieldStep>("hide");  // after the client has read the field as plain text
    QTest::addColumn<bool>("hidden");
    const FieldStep none;
    QTest::newRow("master password at log-in")
        << FieldBuilder([] { return LogInWindow::Instance()->edPassword; }) << none << true;
    QTest::newRow("current master password")
        << FieldBuilder([] { return ChangeMasterWindow::Instance()->edCurrent; }) << none << true;
    QTest::newRow("new master password") << FieldBuilder([] { return ChangeMasterWindow::Instance()->edNew; }) << none
                                         << true;
    QTest::newRow("master password repeated")
        << FieldBuilder([] { return ChangeMasterWindow::Instance()->edRepeat; }) << none << true;
    QTest::newRow("master password to remove")
        << FieldBuilder([] { return RemoveMasterWindow::Instance()->edCurrent; }) << none << true;
    QTest::newRow("secure-code prompt") << FieldBuilder([] { return (new SecureCodeWindow)->edSecureCode; }) << none
                                        << true;
    QTest::newRow("entry's secure code") << FieldBuilder([] {
        PasswordWindow::Instance()->cbReveal->setChecked(false);
        return PasswordWindow::Instance()->edSecureCode;
    }) << none << true;
    QTest::newRow("masked field value") << FieldBuilder([] {
        PasswordWindow::Instance()->cbMask->setChecked(true);
        return PasswordWindow::Instance()->edFieldValue;
    }) << none << true;
    QTest::newRow("master password at log-in, hidden after it was read") << FieldBuilder([] {
        LogInWindow::Instance()->cbReveal->setChecked(true);
        return LogInWindow::Instance()->edPassword;
    }) << FieldStep([] { LogInWindow::Instance()->cbReveal->setChecked(false); })
                                                                         << true;
    QTest::newRow("field value, masked after it was read") << FieldBuilder([] {
        PasswordWindow::Instance()->cbMask->setChecked(false);
        return PasswordWindow::Instance()->edFieldValue;
    }) << FieldStep([] { PasswordWindow::Instance()->cbMask->setChecked(true); })
                                                           << true;
    QTest::newRow("field value shown (control)") << FieldBuilder([] {
        PasswordWindow::Instance()->cbMask->setChecked(false);
        return PasswordWindow::Instance()->edFieldValue;
    }) << none << false;
}

void TestHiddenTextOverAtspi::typedCharactersAsHeard() {
    QFETCH(FieldBuilder, build);
    QFETCH(FieldStep, hide);
    QFETCH(bool, hidden);
    MainWindowHarness harness;
    harness.Start();
    QPointer<QLineEdit> field(build());
    QPointer<QWidget> window(field->window());
    field->clear();
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    field->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return field->hasFocus(); }, 10000));
    Settle();

    if (hide) {
        const AtspiObject read = OnTheBus(field);
        QCOMPARE(client_.RoleOf(read), int(AtspiClient::TextRole));
        client_.events.clear();
        client_.focused.clear();
        hide();
        Settle();
        // The object read is taken away, and the field comes back as a new
        // one, which has the keyboard.
        const AtspiObject now = OnTheBus(field);
        QCOMPARE(client_.RoleOf(now), int(AtspiClient::PasswordTextRole));
        QVERIFY(!(now == read));
        bool removed = false;
        bool added = false;
        for (const AtspiClient::ObjectEvent& event : std::as_const(client_.events)) {
            removed = removed || (event.detail == QLatin1String("remove") && event.related == read);
            added = added || (event.detail == QLatin1String("add") && event.related == now);
        }
        const QString log = Log();
        QVERIFY2(removed, qPrintable(log));
        QVERIFY2(added, qPrintable(log));
        QVERIFY(client_.focused.contains(now));
    }
    QCOMPARE(field->echoMode() != QLineEdit::Normal, hidden);
    const QChar mask(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field));
    Settle();
    client_.events.clear();
    client_.keys.clear();

    for (const QChar digit : kTyped)
        PressKey(XK_0 + digit.digitValue());
    QVERIFY(QTest::qWaitFor([&] { return field->text() == kTyped; }, 10000));
    PressKey(XK_BackSpace);
    QVERIFY(QTest::qWaitFor([&] { return field->text() == kTyped.chopped(1); }, 10000));
    // As the prompts write a trimmed code back, and empty a field when done.
    field->setText(kWritten);
    SecretField::Clear(field);
    Settle();
    // The registry calls the key listener on a way of its own, not behind
    // the program's events: every key typed is waited for, down and up.
    const qsizetype typed = 2 * (kTyped.size() + 1);
    QVERIFY2(QTest::qWaitFor([&] { return client_.keys.size() >= typed; }, 10000),
             qPrintable(QStringLiteral("the key listener heard %1 keys").arg(client_.keys.size())));

    QStringList inserted;
    const QString log = Log(&inserted);
    QStringList keysTold;
    QString pressedText;
    qsizetype pressed = 0;
    bool digitTold = false;
    for (const AtspiClient::Key& key : std::as_const(client_.keys)) {
        keysTold << Told(key);
        digitTold = digitTold || TellsADigit(key);
        if (key.pressed) {
            ++pressed;
            pressedText += key.text;
        }
    }
    const QString keyLog = keysTold.join(QStringLiteral(" | "));
    delete window.data();
    QVERIFY2(inserted.size() >= kTyped.size(), qPrintable(log));
    QVERIFY2(pressed == kTyped.size() + 1, qPrintable(keyLog));
    if (!hidden) {
        QCOMPARE(inserted.mid(0, kTyped.size()).join(QString()), kTyped);
        QVERIFY2(pressedText.startsWith(kTyped), qPrintable(keyLog));
        return;
    }
    QVERIFY2(!digitTold, qPrintable(keyLog));
    for (const QChar digit : kTyped + kWritten)
        QVERIFY2(!log.contains(digit), qPrintable(log));
    // Each key typed is heard, as the character the field shows for it.
    for (qsizetype key = 0; key < kTyped.size(); ++key)
        QCOMPARE(inserted.at(key), QString(mask));
}

// In the entry editor a click on a field loads its value into the value
// box, masked or not as the field is. Going from a masked value to a shown
// one and back, the client hears the shown value and never the masked one.
void TestHiddenTextOverAtspi::movingOffAMaskedValue() {
    const QString masked = QStringLiteral("XkMask93");
    const QString shown = QStringLiteral("plain name");
    MainWindowHarness harness;
    harness.Start();
    QPointer<PasswordWindow> editor(PasswordWindow::Instance());
    FieldList::Of(editor->Listbox1)->Put(-1, QStringLiteral("PIN"), masked, true);
    FieldList::Of(editor->Listbox1)->Put(-1, QStringLiteral("User"), shown, false);
    editor->show();
    editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(editor));
    Settle();
    client_.events.clear();

    for (const int row : {0, 1, 0, 1}) {
        editor->Listbox1->SetListIndex(row);
        editor->Listbox1_CellClick(row);
    }
    QCOMPARE(editor->edFieldValue->text(), shown);
    QCOMPARE(editor->edFieldValue->echoMode(), QLineEdit::Normal);
    Settle();
    QStringList inserted;
    const QString log = Log(&inserted);
    delete editor.data();
    QVERIFY2(!log.contains(masked), qPrintable(log));
    QVERIFY2(inserted.contains(shown), qPrintable(log));
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The test's own windows are read: its bridge joins the accessibility
    // bus the test starts after the application.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    AccessibleApplication app(argc, argv);
    TestHiddenTextOverAtspi test;
    return QTest::qExec(&test, argc, argv);
}

#include "xtst_a11y_hidden_text.moc"
