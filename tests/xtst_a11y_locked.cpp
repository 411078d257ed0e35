// A locked program read as a screen reader reads it: the program itself runs
// under openbox with a database that asks for the master password; after a
// hide (Ctrl+W) a second start brings up the master-password prompt, and
// while it waits a client of the accessibility bus reads the program's
// whole tree and finds no category name and no entry title. After the right
// password the lists hold them again.
#include "data/SupPrefs.h"
#include "support/AtspiClient.h"
#include "support/TestDatabase.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// X11 last: its macros clash with names in the Qt headers.
#include "xtst_support.h"

namespace {

const QString kKey = QStringLiteral("Copper Kettle 3");
// Names found nowhere else in the program, so a hit is a leak.
const QStringList kCategories = {QStringLiteral("Quokkavault"), QStringLiteral("Zebrafinch Keys")};
const QStringList kEntries = {QStringLiteral("Marmalade Bankhall"), QStringLiteral("Obsidianpost Mail"),
                              QStringLiteral("Tangerine Ferryline")};

// The fixture's names that a text read from the program holds.
QStringList NamesIn(const QStringList& texts) {
    QStringList found;
    for (const QString& name : kCategories + kEntries)
        for (const QString& text : texts)
            if (text.contains(name, Qt::CaseInsensitive) && !found.contains(name))
                found << name;
    return found;
}

}  // namespace

class TestLockedOverAtspi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void lockedProgramShowsNoNames();

private:
    QProcess* StartProgram();
    // Waits until the program's master-password field has the keyboard;
    // returns the field, null when it never did.
    AtspiObject WaitForPrompt();
    // Types the master password into the prompt and answers it.
    void AnswerPrompt();
    QStringList TextsOfProgram() { return client_.TextsUnder(application_); }

    xtst::WindowManager wm_;
    AccessibilityBus bus_;
    AtspiClient client_;
    std::unique_ptr<TestHome> home_;
    QTemporaryDir runtime_;  // the program's $XDG_RUNTIME_DIR
    QProcess* program_ = nullptr;
    AtspiObject application_;
};

void TestLockedOverAtspi::initTestCase() {
    QString why;
    QVERIFY2(wm_.Start(&why), qPrintable(why));
    QVERIFY2(bus_.Start(&why), qPrintable(why));
    QVERIFY2(client_.Connect(&why), qPrintable(why));
    home_ = std::make_unique<TestHome>();
    QVERIFY(QDir().mkpath(QFileInfo(home_->DatabasePath()).path()));
    TestDatabase data(home_->DatabasePath(), kKey);
    const qint64 first = data.AddCategory(kCategories.at(0));
    data.AddCategory(kCategories.at(1));
    for (const QString& entry : kEntries)
        data.AddEntry(first, entry);
    SupPrefs::PutPref(QStringLiteral("Master"), QStringLiteral("True"));
}

void TestLockedOverAtspi::cleanupTestCase() {
    for (QProcess* process : findChildren<QProcess*>())
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished(5000);
        }
}

QProcess* TestLockedOverAtspi::StartProgram() {
    auto* process = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home_->Path(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_->Path(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(QStringLiteral(BRINDLECOVE_PROGRAM), QStringList());
    return process;
}

AtspiObject TestLockedOverAtspi::WaitForPrompt() {
    // Focus events come from every process on the bus; the prompt's is the
    // program's own text field (a masked one, which Qt reports as text).
    for (int heard = 0;;) {
        if (!QTest::qWaitFor([&] { return client_.focused.size() > heard; }, 60000))
            return AtspiObject();
        for (; heard < client_.focused.size(); ++heard) {
            const AtspiObject object = client_.focused.at(heard);
            const QString role = client_.RoleName(object);
            if (object.service == application_.service &&
                (role == QLatin1String("text") || role == QLatin1String("password text")))
                return object;
        }
    }
}

void TestLockedOverAtspi::AnswerPrompt() {
    QVERIFY(xtst::Run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--"), kKey}));
    QVERIFY(xtst::Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}));
}

void TestLockedOverAtspi::lockedProgramShowsNoNames() {
    program_ = StartProgram();
    QVERIFY(program_->waitForStarted(10000));
    QVERIFY(QTest::qWaitFor(
        [&] {
            application_ = client_.Application(program_->processId());
            return !application_.IsNull();
        },
        60000));
    QVERIFY2(!WaitForPrompt().IsNull(), "the master-password prompt at start did not take the keyboard");
    AnswerPrompt();
    QTRY_COMPARE_WITH_TIMEOUT(NamesIn(TextsOfProgram()).size(), kCategories.size() + kEntries.size(), 60000);

    // Ctrl+W hides the window; a second start asks for the master password.
    client_.focused.clear();
    QVERIFY(xtst::Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+w")}));
    QProcess* second = StartProgram();
    QSignalSpy finished(second, &QProcess::finished);
    QVERIFY(finished.wait(30000));
    QCOMPARE(second->exitCode(), 0);
    const AtspiObject field = WaitForPrompt();
    QVERIFY2(!field.IsNull(), "the master-password prompt after the second start did not take the keyboard");

    const QStringList locked = TextsOfProgram();
    // The client reads the program: the prompt's field is there, by its name.
    const QString fieldName = client_.Name(field);
    QVERIFY(!fieldName.isEmpty());
    QVERIFY2(locked.contains(fieldName), qPrintable(locked.join(QStringLiteral(" | "))));
    QVERIFY2(NamesIn(locked).isEmpty(), qPrintable(NamesIn(locked).join(QStringLiteral(", "))));

    AnswerPrompt();
    QTRY_COMPARE_WITH_TIMEOUT(NamesIn(TextsOfProgram()).size(), kCategories.size() + kEntries.size(), 60000);
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestLockedOverAtspi test;
    return QTest::qExec(&test, argc, argv);
}

#include "xtst_a11y_locked.moc"
