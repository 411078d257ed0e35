// Commands that walk the selected entries let the window repaint between
// rows, but a click that arrives meanwhile waits until the walk is done:
// the rows being walked cannot change underneath. Needs a real X server,
// where input comes through the display's queue as a user's would.

#include "data/SupPrefs.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "platform/Desktop.h"
#include "support/MainWindowHarness.h"
#include "xtst_support.h"

#include <QApplication>
#include <QTest>
#include <QThread>

class TestCommandsWalks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void aClickWaitsForTheWalk_data();
    void aClickWaitsForTheWalk();

private:
    xtst::WindowManager wm_;
    std::unique_ptr<MainWindowHarness> h_;
    MainWindow* w_ = nullptr;
    Desktop::Recorder recorder_;
};

namespace {

// Clicks at a point on the screen and gives the program's display
// connection time to queue the click, without letting the program handle it.
void ClickWithoutHandling(const QPoint& global) {
    Display* display = xtst::TestDisplay();
    XTestFakeMotionEvent(display, -1, global.x(), global.y(), CurrentTime);
    XSync(display, False);
    QTest::qWait(100);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    QThread::msleep(300);
}

}  // namespace

void TestCommandsWalks::initTestCase() {
    QString why;
    QVERIFY2(wm_.Start(&why), qPrintable(why));
}

// Bank holds Current, Pension and Savings, each with a web address;
// Shopping holds Shoes. Bank is selected.
void TestCommandsWalks::init() {
    h_ = std::make_unique<MainWindowHarness>();
    w_ = h_->Start();
    recorder_ = Desktop::Recorder();
    Desktop::SetRecorder(&recorder_);
    SupPrefs::PutPref(QStringLiteral("ConfirmDelete"), QStringLiteral("False"));
    SupPrefs::PutPref(QStringLiteral("PermDelete"), QStringLiteral("False"));
    const qint64 bank = h_->AddCategory(QStringLiteral("Bank"));
    const qint64 shopping = h_->AddCategory(QStringLiteral("Shopping"));
    for (const char* name : {"Current", "Pension", "Savings"}) {
        MainWindowHarness::Entry entry;
        entry.description = QString::fromLatin1(name);
        entry.names = {QStringLiteral("URL")};
        entry.values = {QStringLiteral("https://") + entry.description.toLower() + QStringLiteral(".example")};
        h_->AddEntry(bank, entry);
    }
    h_->AddEntry(shopping, QStringLiteral("Shoes"));
    w_->UpdateCategoryList(0);
    QVERIFY(QTest::qWaitForWindowExposed(w_));
}

void TestCommandsWalks::cleanup() {
    Desktop::SetRecorder(nullptr);
    h_.reset();
}

void TestCommandsWalks::aClickWaitsForTheWalk_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("delete to the trash") << "PasswordDelete";
    QTest::newRow("open URL/file") << "PasswordOpenURL";
}

void TestCommandsWalks::aClickWaitsForTheWalk() {
    QFETCH(QString, command);
    QCOMPARE(MainWindowHarness::Names(w_->PasswordListBox), (QStringList{"Current", "Pension", "Savings"}));
    for (int row = 0; row < 3; ++row)
        w_->PasswordListBox->SetSelected(row, true);
    // A click on Shopping, which would refill the entry list, is waiting.
    const QRect shopping = w_->CategoryListBox->RowRect(1);
    QVERIFY(!shopping.isEmpty());
    ClickWithoutHandling(w_->CategoryListBox->viewport()->mapToGlobal(shopping.center()));

    QVERIFY(w_->RunMenuHandler(command));
    // Every selected Bank entry was walked over, and nothing else.
    if (command == QLatin1String("PasswordDelete")) {
        QCOMPARE(h_->Column(QStringLiteral("SELECT Description FROM Passwords")), QStringList{"Shoes"});
        QCOMPARE(h_->Column(QStringLiteral("SELECT Description FROM Deleted ORDER BY Description")),
                 (QStringList{"Current", "Pension", "Savings"}));
    } else {
        QCOMPARE(recorder_.urls,
                 (QStringList{"https://current.example", "https://pension.example", "https://savings.example"}));
    }
    // Then the click is handled.
    QTRY_COMPARE_WITH_TIMEOUT(w_->CategoryListBox->ListIndex(), 1, 3000);
    QCOMPARE(MainWindowHarness::Names(w_->PasswordListBox), QStringList{"Shoes"});
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestCommandsWalks test;
    return QTest::qExec(&test, argc, argv);
}

#include "xtst_commands_walks.moc"
