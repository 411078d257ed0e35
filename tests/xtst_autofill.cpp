// The auto-complete window for real: another application has the keyboard,
// the user clicks "Auto-complete" in the floating window, and that
// application receives exactly the entry's text on several layouts. The
// window must not take the keyboard, neither when it shows nor when clicked.

#include "core/App.h"
#include "data/SupPrefs.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "platform/ListBox.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"
#include "xtst_support.h"

#include "autofill/LaunchWindow.h"
#include "core/Globals.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstring>

class TestAutofillReal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void typesTheEntry_data();
    void typesTheEntry();
    void warnsWhileShiftOrCapsLock();

private:
    void SetPassword(const QString& value);

    xtst::WindowManager wm_;
    xtst::Recorder recorder_;
    std::unique_ptr<MainWindowHarness> h_;
    qint64 id_ = -1;
    QPointer<LaunchWindow> window_;
    QString layouts_;
    int group_ = -1;
};

void TestAutofillReal::initTestCase() {
    QString why;
    QVERIFY2(wm_.Start(&why), qPrintable(why));
    h_ = std::make_unique<MainWindowHarness>();
    h_->Start();
    // The window stays open between the runs of this test.
    SupPrefs::PutPref(QStringLiteral("CloseAutoComplete"), QStringLiteral("False"));
    const qint64 category = h_->AddCategory(QStringLiteral("Web"));
    MainWindowHarness::Entry entry;
    entry.description = QStringLiteral("Shop");
    entry.names = {QStringLiteral("Password")};
    entry.values = {QString()};
    id_ = h_->AddEntry(category, entry);

    window_ = LaunchWindow::Instance();
    window_->RecordNumber = static_cast<qint32>(id_);
    window_->CmdStr = QStringLiteral("\t<Password>");
    window_->setWindowTitle(QStringLiteral("Brindlecove Passwords - Shop"));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));

    QVERIFY2(recorder_.Start(&why), qPrintable(why));
    QVERIFY(recorder_.Focus());
}

void TestAutofillReal::cleanupTestCase() {
    if (window_)
        window_->btnClose->click();
    QVERIFY(h_->window->isVisible());
    QVERIFY(Globals::LaunchWindowClosePushed);
    h_.reset();
}

void TestAutofillReal::SetPassword(const QString& value) {
    QVERIFY(h_->app->DB->SQLExecute(QStringLiteral("UPDATE Passwords SET FieldValue = ? WHERE ID = ?"), {value, id_}));
    QVERIFY(h_->app->DB->Commit());
}

void TestAutofillReal::typesTheEntry_data() {
    QTest::addColumn<QString>("layouts");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("text");
    const QStringList texts = {
        QStringLiteral("Ab#1 ~"),      QStringLiteral("\u00a3\u00b1\u00e9"), QStringLiteral("user@example.com"),
        QStringLiteral("a^b`c\u00b4"), QStringLiteral("\u03a9\u2713"),       QStringLiteral("azerty{[]}\\|\u20ac"),
    };
    const QList<QPair<QString, int>> layouts = {
        {QStringLiteral("us"), 0}, {QStringLiteral("de"), 0}, {QStringLiteral("fr"), 0}, {QStringLiteral("us,ru"), 1}};
    for (const auto& [layout, group] : layouts)
        for (const QString& text : texts)
            QTest::addRow("%s/%d: %s", qPrintable(layout), group, qPrintable(text)) << layout << group << text;
}

void TestAutofillReal::typesTheEntry() {
    QFETCH(QString, layouts);
    QFETCH(int, group);
    QFETCH(QString, text);
    if (layouts != layouts_ || group != group_) {
        QVERIFY2(xtst::SetLayout(layouts, group), qPrintable(layouts));
        layouts_ = layouts;
        group_ = group;
    }
    SetPassword(text);
    recorder_.Clear();
    QVERIFY(recorder_.Focus());
    QVERIFY(window_);
    QTRY_VERIFY_WITH_TIMEOUT(window_->btnAutoFill->isEnabled(), 2000);
    // The window manager grabs its bindings again after every keyboard-map
    // change of the last run, and may swallow a click meanwhile: click until
    // the button has been pressed.
    bool pressed = false;
    const QMetaObject::Connection seen =
        connect(window_->btnAutoFill, &QPushButton::pressed, this, [&pressed] { pressed = true; });
    for (int attempt = 0; attempt < 8 && !pressed; ++attempt) {
        xtst::Click(window_->btnAutoFill->mapToGlobal(window_->btnAutoFill->rect().center()));
        for (int i = 0; i < 40 && !pressed; ++i)
            QTest::qWait(50);
    }
    disconnect(seen);
    QVERIFY(pressed);
    QCOMPARE(recorder_.WaitForText(text), text);
    QVERIFY2(recorder_.Active(), "the floating window took the keyboard");
    QVERIFY(window_ && window_->isVisible());
}

void TestAutofillReal::warnsWhileShiftOrCapsLock() {
    const QString shift = QStringLiteral(" SHIFT is pressed, auto-complete will not work correctly.");
    const QString caps = QStringLiteral("CAPSLOCK is on, auto-complete will not work correctly.");
    xtst::ModifierKey(ShiftMapIndex, true);
    QTRY_COMPARE_WITH_TIMEOUT(window_->stInfo->text(), shift, 2000);
    QVERIFY(!window_->btnAutoFill->isEnabled());
    xtst::ModifierKey(ShiftMapIndex, false);
    QTRY_VERIFY_WITH_TIMEOUT(window_->btnAutoFill->isEnabled(), 2000);
    xtst::LockCaps(true);
    QTRY_COMPARE_WITH_TIMEOUT(window_->stInfo->text(), caps, 2000);
    QVERIFY(!window_->btnDetails->isEnabled());
    xtst::LockCaps(false);
    QTRY_COMPARE_WITH_TIMEOUT(window_->stInfo->text(),
                              QStringLiteral("Click 'Show details' to display password details."), 2000);
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--recorder") == 0)
        return xtst::RecorderMain(argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestAutofillReal test;
    return QTest::qExec(&test, argc, argv);
}

#include "xtst_autofill.moc"
