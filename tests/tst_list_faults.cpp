// Lists whose reading finds no memory: whichever allocation fails while the
// main window's category or entry list, the trash or the move dialog's
// categories are read and made, the user is told in the program's words and
// the list keeps the rows and the selection it had, or (where nothing was
// lost) it shows the new rows whole. Never a crash, never a list half
// filled. The failures come from this program's own allocator
// (support/FailingAllocator): a null block, as a system out of memory gives
// it, where Qt writes through a list it made at once.

#include "core/App.h"
#include "lists/ListBox.h"
#include "mainwindow/MainWindow.h"
#include "support/FailingAllocator.h"
#include "support/MainWindowHarness.h"
#include "support/ModalDriver.h"

#include "browse/DeletedWindow.h"
#include "editing/MoveToWindow.h"

#include <QAbstractItemModel>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kNoMemory = u"There is not enough memory to show the list. It was left as it was."_s;
const QString kReadFailed = u"Database error: 7\nout of memory"_s;

// What a list shows: its first column, row by row, and its selected rows.
struct Shown {
    QStringList names;
    QList<int> selected;
};

Shown ShownBy(const ListBox* list) { return {MainWindowHarness::Names(list), MainWindowHarness::SelectedRows(list)}; }

}  // namespace

class TestListFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void eachAllocationFailing_data();
    void eachAllocationFailing();

private:
    std::unique_ptr<MainWindowHarness> h;
    MainWindow* w = nullptr;
    std::unique_ptr<ModalDriver> driver;
};

void TestListFaults::init() {
    h = std::make_unique<MainWindowHarness>();
    w = h->Start();
    driver = std::make_unique<ModalDriver>();
    const qint64 work = h->AddCategory(u"Work"_s);
    const qint64 bank = h->AddCategory(u"Bank"_s);
    h->AddCategory(u"Home"_s);
    for (const char* name : {"Mail", "VPN", "Wiki"})
        h->AddEntry(work, QString::fromLatin1(name));
    h->AddTrashed(bank, u"Savings"_s);
    h->AddTrashed(work, u"Printer"_s);
    w->UpdateCategoryList(2);  // Work
}

void TestListFaults::cleanup() {
    FailingAllocator::Disarm();
    if (DeletedWindow::Exists())
        delete DeletedWindow::Instance();
    driver.reset();
    h.reset();
}

void TestListFaults::eachAllocationFailing_data() {
    QTest::addColumn<QString>("list");
    QTest::newRow("categories") << u"categories"_s;
    QTest::newRow("entries") << u"entries"_s;
    QTest::newRow("trash") << u"trash"_s;
    QTest::newRow("move") << u"move"_s;
}

// Each run starts from rows the database does not hold, the second one
// selected, and reads the list again with one allocation failing, up to the
// moment the new rows are shown (from there on the list is whole either way).
void TestListFaults::eachAllocationFailing() {
    QFETCH(QString, list);
    if (!FailingAllocator::Works())
        QSKIP("The sanitizer's allocator cannot be made to fail.");
    std::unique_ptr<MoveToWindow> move;
    ListBox* shown = nullptr;
    std::function<void()> read;
    QStringList whole;  // as the database has the list
    if (list == u"categories"_s) {
        shown = w->CategoryListBox;
        read = [this] { w->UpdateCategoryList(1); };
        whole = QStringList{u"Bank"_s, u"Home"_s, u"Work"_s};
    } else if (list == u"entries"_s) {
        shown = w->PasswordListBox;
        read = [this] { w->UpdatePasswordList(1); };
        whole = QStringList{u"Mail"_s, u"VPN"_s, u"Wiki"_s};
    } else if (list == u"trash"_s) {
        DeletedWindow* trash = DeletedWindow::Instance();
        shown = trash->Listbox1;
        read = [trash] { trash->ReadList(); };
        whole = QStringList{u"Bank"_s, u"Work"_s};
    } else {
        w->UpdatePasswordList(0);
        move = std::make_unique<MoveToWindow>();
        shown = move->Listbox1;
        read = [&move] { move->ReadList(); };
        whole = QStringList{u"Bank"_s, u"Home"_s};
    }
    const Shown before{{u"1 before"_s, u"2 before"_s, u"3 before"_s, u"4 before"_s}, {1}};
    QList<QStringList> rows;
    for (const QString& name : before.names)
        rows << QStringList{name, u"0"_s};
    // The count ends as the rows are shown.
    const QMetaObject::Connection shows =
        connect(shown->model(), &QAbstractItemModel::modelAboutToBeReset, this, [] { FailingAllocator::Disarm(); });

    int kept = 0;
    const int failed = FailingAllocator::EachAllocationFailing(
        true,
        [&] {
            QVERIFY(shown->ReplaceRows(rows));
            shown->SetListIndex(1);
            driver->messages.clear();
        },
        read,
        [&] {
            const Shown now = ShownBy(shown);
            if (driver->messages.isEmpty()) {
                QCOMPARE(now.names, whole);
                return;
            }
            ++kept;
            QCOMPARE(driver->messages.size(), 1);
            QVERIFY2(driver->messages.first() == kNoMemory || driver->messages.first() == kReadFailed,
                     qPrintable(driver->messages.first()));
            QCOMPARE(now.names, before.names);
            QCOMPARE(now.selected, before.selected);
        },
        true);
    disconnect(shows);
    QVERIFY(failed > 0);
    QVERIFY(kept > 0);
    qInfo("%d allocations failed one at a time, %d lists kept", failed, kept);
    QVERIFY2(driver->unexpected.isEmpty(), qPrintable(driver->unexpected.join(u',')));

    read();
    QCOMPARE(MainWindowHarness::Names(shown), whole);
}

QTEST_MAIN(TestListFaults)
#include "tst_list_faults.moc"
