// What a screen reader hears while a secret is typed, over the accessibility
// bus: a client of the bus (as Orca is) keeps every object event the program
// sends while digits are typed on the keyboard into a field that hides its
// text, one is taken back, and the program writes and empties the field as
// its own steps do. No event carries a digit; each key typed is still heard,
// as a mask character. A field that shows its text is the control: there
// the digits arrive. Runs under openbox, in a session bus of its own.
#include "editing/PasswordWindow.h"
#include "security/ChangeMasterWindow.h"
#include "security/LogInWindow.h"
#include "security/RemoveMasterWindow.h"
#include "security/SecretField.h"
#include "security/SecureCodeWindow.h"
#include "support/AtspiClient.h"
#include "support/MainWindowHarness.h"

#include <QAccessible>
#include <QApplication>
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
Q_DECLARE_METATYPE(FieldBuilder)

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

}  // namespace

class TestHiddenTextOverAtspi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void typedCharactersAsHeard_data();
    void typedCharactersAsHeard();

private:
    AtspiObject Application() { return client_.Application(QCoreApplication::applicationPid()); }
    // Returns once every event the program sent before the call has come
    // in: a call and its answer follow them.
    void Settle() { client_.Name(Application()); }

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
    QVERIFY(QTest::qWaitFor([this] { return !Application().IsNull(); }, 30000));
}

void TestHiddenTextOverAtspi::typedCharactersAsHeard_data() {
    QTest::addColumn<FieldBuilder>("build");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("master password at log-in")
        << FieldBuilder([] { return LogInWindow::Instance()->edPassword; }) << true;
    QTest::newRow("current master password")
        << FieldBuilder([] { return ChangeMasterWindow::Instance()->edCurrent; }) << true;
    QTest::newRow("new master password") << FieldBuilder([] { return ChangeMasterWindow::Instance()->edNew; }) << true;
    QTest::newRow("master password repeated")
        << FieldBuilder([] { return ChangeMasterWindow::Instance()->edRepeat; }) << true;
    QTest::newRow("master password to remove")
        << FieldBuilder([] { return RemoveMasterWindow::Instance()->edCurrent; }) << true;
    QTest::newRow("secure-code prompt") << FieldBuilder([] { return (new SecureCodeWindow)->edSecureCode; }) << true;
    QTest::newRow("entry's secure code") << FieldBuilder([] {
        PasswordWindow::Instance()->cbReveal->setChecked(false);
        return PasswordWindow::Instance()->edSecureCode;
    }) << true;
    QTest::newRow("masked field value") << FieldBuilder([] {
        PasswordWindow::Instance()->cbMask->setChecked(true);
        return PasswordWindow::Instance()->edFieldValue;
    }) << true;
    QTest::newRow("field value shown (control)") << FieldBuilder([] {
        PasswordWindow::Instance()->cbMask->setChecked(false);
        return PasswordWindow::Instance()->edFieldValue;
    }) << false;
}

void TestHiddenTextOverAtspi::typedCharactersAsHeard() {
    QFETCH(FieldBuilder, build);
    QFETCH(bool, hidden);
    MainWindowHarness harness;
    harness.Start();
    QPointer<QLineEdit> field(build());
    QPointer<QWidget> window(field->window());
    QCOMPARE(field->echoMode() != QLineEdit::Normal, hidden);
    const QChar mask(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, field));
    field->clear();
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    field->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return field->hasFocus(); }, 10000));
    Settle();
    client_.events.clear();

    for (const QChar digit : kTyped)
        PressKey(XK_0 + digit.digitValue());
    QVERIFY(QTest::qWaitFor([&] { return field->text() == kTyped; }, 10000));
    PressKey(XK_BackSpace);
    QVERIFY(QTest::qWaitFor([&] { return field->text() == kTyped.chopped(1); }, 10000));
    // As the prompts write a trimmed code back, and empty a field when done.
    field->setText(kWritten);
    SecretField::Clear(field);
    Settle();

    QStringList inserted;
    QStringList carried;
    for (const AtspiClient::ObjectEvent& event : std::as_const(client_.events)) {
        if (event.object.service != Application().service)
            continue;
        carried << event.member + QLatin1Char(':') + event.detail + QLatin1Char('=') + event.data;
        if (event.member == QLatin1String("TextChanged") && event.detail.startsWith(QLatin1String("insert")))
            inserted << event.data;
    }
    const QString log = carried.join(QStringLiteral(" | "));
    delete window.data();
    QVERIFY2(inserted.size() >= kTyped.size(), qPrintable(log));
    if (!hidden) {
        QCOMPARE(inserted.mid(0, kTyped.size()).join(QString()), kTyped);
        return;
    }
    for (const QChar digit : kTyped + kWritten)
        QVERIFY2(!log.contains(digit), qPrintable(log));
    // Each key typed is heard, as the character the field shows for it.
    for (qsizetype key = 0; key < kTyped.size(); ++key)
        QCOMPARE(inserted.at(key), QString(mask));
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The test's own windows are read: its bridge joins the accessibility
    // bus the test starts after the application.
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    TestHiddenTextOverAtspi test;
    return QTest::qExec(&test, argc, argv);
}

#include "xtst_a11y_hidden_text.moc"
