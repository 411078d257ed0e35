// What keeps secrets to the user: no core files, no memory reads by other
// processes, no folder another user may change.
#include "data/SupPrefs.h"
#include "platform/ProcessHardening.h"
#include "platform/SecretText.h"
#include "support/FileMode.h"
#include "support/InChild.h"
#include "support/SecretWatch.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>

class TestSecrets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hardeningTurnsCoreDumpsOffForGood();
    void aCrashAfterHardeningLeavesNoCore();
    void aSecretHasItsOwnBufferAndOverwritesIt();
    void theWatchSeesLiveAndFreedCopies();
    void madeFoldersAreOwnerOnly_data();
    void madeFoldersAreOwnerOnly();
};

// Exit codes of the child: 0 when all holds, else the first check that failed.
void TestSecrets::hardeningTurnsCoreDumpsOffForGood() {
    const int status = InChild([] {
        const rlimit generous{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_CORE, &generous);
        if (!ProcessHardening::Apply())
            _exit(1);
        rlimit now{};
        if (getrlimit(RLIMIT_CORE, &now) != 0 || now.rlim_cur != 0 || now.rlim_max != 0)
            _exit(2);
        if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0)
            _exit(3);
        _exit(0);
    });
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

void TestSecrets::aCrashAfterHardeningLeavesNoCore() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray where = QFile::encodeName(folder.path());
    const int status = InChild([&where] {
        if (chdir(where.constData()) != 0)
            _exit(1);
        const rlimit generous{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_CORE, &generous);
        ProcessHardening::Apply();
        std::signal(SIGABRT, SIG_DFL);
        raise(SIGABRT);
        _exit(2);
    });
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGABRT);
    QVERIFY(!WCOREDUMP(status));
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// The text given is copied, not shared, so that overwriting reaches the
// only buffer; the giver's string is left as it was.
void TestSecrets::aSecretHasItsOwnBufferAndOverwritesIt() {
    QString given = QStringLiteral("hunter") + QString::number(2);
    SecretText secret(given);
    QVERIFY(secret.View().data() != given.constData());
    secret.Set(given);
    QVERIFY(secret.View().data() != given.constData());
    const QChar* storage = secret.View().data();
    const qsizetype size = secret.View().size();
    QCOMPARE(size, 7);
    secret.Clear();
    QVERIFY(secret.IsEmpty());
    // The emptied secret keeps its buffer, so its old text can be looked at.
    QVERIFY(std::all_of(storage, storage + size, [](QChar c) { return c.isNull(); }));
    QCOMPARE(given, QStringLiteral("hunter2"));
}

// The fixture the key tests rely on: a copy still held, and a copy freed
// without being overwritten, are both found; an overwritten one is not.
void TestSecrets::theWatchSeesLiveAndFreedCopies() {
    if (!SecretWatch::CanSearch())
        QSKIP("the heap cannot be searched in this build");
    const SecretWatch watch{LiteralBytes(u"Quiet Zebra 5"), LiteralBytes(u"Loud Zebra 6")};
    QString held = QString::fromUtf16(u"Quiet Zebra 5");
    QCOMPARE(watch.CopiesLeft(LiteralBytes(u"Quiet Zebra 5")), 1);
    held = QString();
    QCOMPARE(watch.CopiesLeft(LiteralBytes(u"Quiet Zebra 5")), 1);
    QString wiped = QString::fromUtf16(u"Loud Zebra 6");
    SecretText::Wipe(wiped);
    QCOMPARE(watch.CopiesLeft(LiteralBytes(u"Loud Zebra 6")), 0);
}

void TestSecrets::madeFoldersAreOwnerOnly_data() {
    QTest::addColumn<bool>("overridden");
    QTest::addColumn<QStringList>("made");  // in the home, parents first
    // The user's configuration folder (under test, Qt's stand-in for
    // ~/.config) missing with the program's folder in it.
    QTest::newRow("configuration folder")
        << false << QStringList{".qttest", ".qttest/config", ".qttest/config/Brindlecove"};
    QTest::newRow("a folder given") << true << QStringList{"a", "a/b", "a/b/Brindlecove"};
}

// Under umask 000 the folders made would be world-writable unless the
// program says otherwise.
void TestSecrets::madeFoldersAreOwnerOnly() {
    QFETCH(bool, overridden);
    QFETCH(QStringList, made);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther));
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    SupPrefs::SetLocationOverride(overridden ? home.path() + QStringLiteral("/a/b/Brindlecove") : QString());
    const mode_t savedMask = umask(0);
    const QString folder = SupPrefs::PrefsFolder();
    umask(savedMask);
    SupPrefs::SetLocationOverride(QString());
    qputenv("HOME", savedHome);

    QCOMPARE(folder, home.path() + u'/' + made.last() + u'/');
    for (const QString& name : made)
        QCOMPARE(std::pair(name, FileMode(home.path() + u'/' + name)), std::pair(name, 0700u));
    // A folder that was there already keeps its mode.
    QCOMPARE(FileMode(home.path()), 0705u);
}

QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"
