/*
 * Tests SupPrefs, a line-based key=value preferences store, by calling its get and put methods and
 * then checking the file on disk through the FileText helpers. Most tests first call PutPref once
 * so the folder and file exist, then overwrite the file with WriteLines to set exact contents,
 * then compare what GetPref or PrefIsTrue answers and what ReadLines gives back. Failure and crash
 * cases run the write in a forked child, under a file size limit or with PrivateSaveFile's step
 * hook killing it mid-save, and the parent checks the exit status and the names left in the
 * folder. RemoveStaleWorkFiles is checked to delete only names of the work-name form while a link,
 * a second name or a running save is respected.
 */
#include "data/SupPrefs.h"
#include "platform/LockedWorkFile.h"
#include "platform/PrivateSaveFile.h"
#include "support/FileMode.h"
#include "support/FileSizeLimit.h"
#include "support/FileText.h"
#include "support/InChild.h"
#include "support/PrefsHome.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <QTextStream>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

class TestPrefs : public QObject {
    Q_OBJECT

private slots:
    // Before any put, PrefFileName is empty and GetPref answers an empty string; the first PutPref
    // creates the file, sets PrefFileName to it and makes the folder owner-only (0700).
    void missingFileReadsEmptyAndFirstPutCreatesIt() {
        PrefsHome home;
        QCOMPARE(SupPrefs::PrefFileName(), QString());
        QCOMPARE(SupPrefs::GetPref("Master"), QString());
        SupPrefs::PutPref("Master", "True");
        QCOMPARE(SupPrefs::PrefFileName(), home.PrefsFile());
        QCOMPARE(ReadLines(home.PrefsFile()), QStringList{"Master=True"});
        QCOMPARE(FileMode(home.PrefsFolder()), 0700u);
    }

    void keysIgnoreCaseAndKeepTheirPlaceAndSpelling() {
        PrefsHome home;
        // This put only makes the file exist, so the WriteLines below replaces real contents with
        // lines chosen by hand.
        SupPrefs::PutPref("First", "1");
        QVERIFY(WriteLines(home.PrefsFile(), {"First=1", "master=True", "Last=9"}));
        QCOMPARE(SupPrefs::GetPref("Master"), QString("True"));
        // Lookup ignores case, and both puts change the existing "master" line where it stands,
        // keeping its lowercase spelling between First and Last instead of adding a line.
        SupPrefs::PutPref("MASTER", "False");
        SupPrefs::PutPref("Master", "False");
        QCOMPARE(ReadLines(home.PrefsFile()), (QStringList{"First=1", "master=False", "Last=9"}));
        // A key not in the file is appended as the last line.
        SupPrefs::PutPref("NewKey", "x");
        QCOMPARE(ReadLines(home.PrefsFile()).last(), QString("NewKey=x"));
    }

    void duplicateLinesAnswerAndChangeTheFirstOnly() {
        PrefsHome home;
        SupPrefs::PutPref("A", "1");
        QVERIFY(WriteLines(home.PrefsFile(), {"A=1", "B=2", "a=3"}));
        // "A=1" and "a=3" both match "A"; the first match answers the read and takes the write,
        // and the later duplicate stays as it was.
        QCOMPARE(SupPrefs::GetPref("A"), QString("1"));
        SupPrefs::PutPref("A", "7");
        QCOMPARE(ReadLines(home.PrefsFile()), (QStringList{"A=7", "B=2", "a=3"}));
    }

    // Each row gives the file's lines, the key asked for and what GetPref must answer.
    void oddLines_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("value ends at =") << QStringList{"Upper="} << "Upper"
                                         << "";
        // The line is split at its first "=" only, so the rest, "/data/a=b/", is the value.
        QTest::newRow("value holds =") << QStringList{"Location=/data/a=b/"} << "Location"
                                       << "/data/a=b/";
        // "junk" has no "=" and is not the key, so the search goes on and finds "Case=True".
        QTest::newRow("line without =") << QStringList{"junk", "Case=True"} << "Case"
                                        << "True";
        // The bare "Case" line comes first and matches the key, so it answers with an empty value
        // and the later "Case=True" is never reached.
        QTest::newRow("bare key line") << QStringList{"Case", "Case=True"} << "Case"
                                       << "";
        QTest::newRow("missing key") << QStringList{"Case=True"} << "Whole"
                                     << "";
    }

    void oddLines() {
        QFETCH(QStringList, lines);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        PrefsHome home;
        SupPrefs::PutPref("x", "y");
        QVERIFY(WriteLines(home.PrefsFile(), lines));
        QCOMPARE(SupPrefs::GetPref(key), expected);
    }

    // A line without "=" stays where it is through later saves: "Whole=False" is changed in place
    // and the new Location key is appended after it.
    void lineWithoutEqualsDoesNotStopLaterSaves() {
        PrefsHome home;
        SupPrefs::PutPref("x", "y");
        QVERIFY(WriteLines(home.PrefsFile(), {"hand written note", "Whole=False"}));
        SupPrefs::PutPref("Whole", "True");
        SupPrefs::PutPref("Location", "/a=b/");
        QCOMPARE(ReadLines(home.PrefsFile()), (QStringList{"hand written note", "Whole=True", "Location=/a=b/"}));
        QCOMPARE(SupPrefs::GetPref("Location"), QString("/a=b/"));
    }

    void valuesStayOnOneLine() {
        PrefsHome home;
        // The newline is dropped when the value is written, so "1\n2" is stored as "Length=12" and
        // cannot break into a second line.
        SupPrefs::PutPref("Length", "1\n2");
        QCOMPARE(ReadLines(home.PrefsFile()), QStringList{"Length=12"});
    }

    // Each row gives the file's lines and what PrefIsTrue("Case") must answer.
    void yesNoPrefs_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("expected");
        QTest::newRow("True") << QStringList{"Case=True"} << true;
        QTest::newRow("any case") << QStringList{"Case=tRUE"} << true;
        QTest::newRow("False") << QStringList{"Case=False"} << false;
        // Only the word true in any letter case counts; a leading space, another word or a missing
        // key reads as false.
        QTest::newRow("padded") << QStringList{"Case= True"} << false;
        QTest::newRow("other word") << QStringList{"Case=Yes"} << false;
        QTest::newRow("missing key") << QStringList{"Whole=True"} << false;
    }

    void yesNoPrefs() {
        QFETCH(QStringList, lines);
        QFETCH(bool, expected);
        PrefsHome home;
        SupPrefs::PutPref("x", "y");
        QVERIFY(WriteLines(home.PrefsFile(), lines));
        QCOMPARE(SupPrefs::PrefIsTrue("Case"), expected);
        // PutPrefBool writes the opposite as "True" or "False", so each row checks both the word
        // written and its reading back.
        SupPrefs::PutPrefBool("Case", !expected);
        QCOMPARE(SupPrefs::GetPref("Case"), QString(expected ? "False" : "True"));
        QCOMPARE(SupPrefs::PrefIsTrue("Case"), !expected);
    }

    // Defaults go in after what is there, in one write; keys already there,
    // in any case, keep their values, and lines without "=" stay.
    void missingKeysAreAddedAndPresentOnesKept() {
        PrefsHome home;
        SupPrefs::PutPref("x", "y");
        QVERIFY(WriteLines(home.PrefsFile(), {"hand written note", "master=False", "Location=/a/"}));
        // "Location" and "master" are already there and keep their values; Case and Whole are
        // appended in the order given, Whole's newline dropped to give "Whole=xy".
        QVERIFY(
            SupPrefs::PutMissingPrefs({{"Location", "/b/"}, {"Master", "True"}, {"Case", "False"}, {"Whole", "x\ny"}}));
        QCOMPARE(ReadLines(home.PrefsFile()),
                 (QStringList{"hand written note", "master=False", "Location=/a/", "Case=False", "Whole=xy"}));
        // Case is now present, so this call adds nothing: the file still has five lines and Case
        // stays False.
        QVERIFY(SupPrefs::PutMissingPrefs({{"Case", "True"}}));
        QCOMPARE(ReadLines(home.PrefsFile()).size(), 5);
        QCOMPARE(SupPrefs::GetPref("Case"), QString("False"));
    }

    // Each row names how the write is made to fail.
    void failedWriteIsReportedAndChangesNothing_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("full disk") << "full disk";
    }

    // Whatever stops the write, the caller hears of it and the file holds
    // every line it held before.
    void failedWriteIsReportedAndChangesNothing() {
        QFETCH(QString, fault);
        PrefsHome home;
        const QStringList before{"Location=/data/", "Master=True"};
        SupPrefs::PutPref("x", "y");
        QVERIFY(WriteLines(home.PrefsFile(), before));
        // 4096 characters cannot fit under the child's 64-byte file size limit, so the full-disk
        // case really fails.
        const QString longValue(4096, u'v');
        if (fault == QLatin1String("read-only")) {
            ReadOnlyFolder readOnly(home.PrefsFolder());
            QVERIFY(readOnly.Refuses());
            // Each of the three writing calls must return false while the folder refuses writes.
            QVERIFY(!SupPrefs::PutPref("Location", longValue));
            QVERIFY(!SupPrefs::PutPrefBool("Master", false));
            QVERIFY(!SupPrefs::PutMissingPrefs({{"Case", "False"}}));
        } else {
            // In a child whose files may not grow past 64 bytes.
            const int status = InChild([&] {
                // The limit is set only inside the child, so the test process's own files are not
                // limited.
                const FileSizeLimit full(64);
                // Exit code 0 means PutPref reported the failure and 1 that it claimed success;
                // the parent requires 0.
                _exit(SupPrefs::PutPref("Location", longValue) ? 1 : 0);
            });
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
        }
        // After either fault the file holds its old lines and the folder holds no file but the
        // preferences file, so no work file is left behind.
        QCOMPARE(ReadLines(home.PrefsFile()), before);
        QCOMPARE(QDir(home.PrefsFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(home.PrefsFile()).fileName()});
    }

    // Each row says whether the preferences file is a symbolic link to a file in another folder.
    void killedWriteLeavesNothingAfterTheCleanUp_data() {
        QTest::addColumn<bool>("linked");
        QTest::newRow("preferences file") << false;
        QTest::newRow("preferences kept elsewhere behind a link") << true;
    }

    // Killed as a change's work file has its name and before it takes the
    // file's, the file holds the old lines; the next start's clean-up
    // removes the work file, beside the link's target too, and nothing of
    // the program's other than the file stays.
    void killedWriteLeavesNothingAfterTheCleanUp() {
        QFETCH(bool, linked);
        PrefsHome home;
        QVERIFY(SupPrefs::PutPref("Master", "True"));
        QString real = home.PrefsFile();
        // The file is moved to elsewhere/real.prefs and a link put at its old name, so any work
        // file is expected beside the target.
        if (linked) {
            real = home.Path("elsewhere/real.prefs");
            QVERIFY(QDir().mkpath(home.Path("elsewhere")));
            QVERIFY(QFile::rename(home.PrefsFile(), real));
            QVERIFY(QFile::link(real, home.PrefsFile()));
        }
        const QString folder = QFileInfo(real).absolutePath();
        const QString name = QFileInfo(real).fileName();
        const int status = InChild([] {
            // SIGKILL at the first save step gives the save no chance to remove its work file; the
            // exit codes only matter if the kill did not happen, and then WIFSIGNALED fails.
            PrivateSaveFile::SetStepHook([](PrivateSaveFile::Step, const QString&) { ::kill(::getpid(), SIGKILL); });
            _exit(SupPrefs::PutPref("Master", "False") ? 1 : 2);
        });
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(SupPrefs::GetPref("Master"), QString("True"));
        QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        // Two files: the preferences file and one work file, which must have the work-name form
        // for that name; the names are printed if not.
        QCOMPARE(left.size(), 2);
        left.removeAll(name);
        QVERIFY2(LockedWorkFile::IsWorkNameOf(left.value(0), name), qPrintable(left.join(u' ')));

        QString problem;
        // RemoveStaleWorkFiles fills problem on failure, and QVERIFY2 shows it.
        QVERIFY2(SupPrefs::RemoveStaleWorkFiles(&problem), qPrintable(problem));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        QCOMPARE(ReadLines(real), QStringList{"Master=True"});
    }

    // Only names of the work-name form are the program's: whatever else is
    // beside the preferences, the move's note or the record, or beside the
    // file a link at one of them leads to, stays byte for byte, names that
    // look like an earlier version's work names included. A work file with a
    // second name is someone's file too.
    void onlyWorkNamesGoUserCopiesStay() {
        PrefsHome home;
        QVERIFY(SupPrefs::PutPref("Master", "True"));
        const QString prefs = home.PrefsFile();
        const QString journal = SupPrefs::MoveJournalName();
        const QString record = SupPrefs::WorkFileRecordName();
        const QString real = home.Path("elsewhere/real.prefs");
        QVERIFY(QDir().mkpath(home.Path("elsewhere")));
        QVERIFY(QFile::rename(prefs, real));
        QVERIFY(QFile::link(real, prefs));
        // Each leftover is a known name plus ".work-", sixteen lowercase hex digits and at most
        // one "-journal", and each must be removed.
        const QStringList leftovers{prefs + ".work-0123456789abcdef", real + ".work-00000000000000ff",
                                    record + ".work-fedcba9876543210", journal + ".work-3f9a0c12d4e5b6a7",
                                    journal + ".work-3f9a0c12d4e5b6a7-journal"};
        // Near misses, such as uppercase hex, fifteen digits, a doubled suffix or other endings,
        // must all stay unchanged; the last name has the work form but gets a second name below.
        const QStringList copies{prefs + ".EErCYN",
                                 prefs + ".lpzSwr",
                                 record + ".CVHePM",
                                 journal + ".3f9a0c12d4e5b6a7",
                                 journal + ".f9a0c12d4e5b",
                                 prefs + ".backup",
                                 prefs + ".Backup",
                                 prefs + ".MyCopy",
                                 prefs + ".202612141130",
                                 prefs + ".new",
                                 prefs + ".rekey",
                                 prefs + ".1",
                                 journal + ".3f9a0c12d4e5b6a7c",
                                 real + ".AbCdEf",
                                 prefs + ".work-0123456789ABCDEF",
                                 prefs + ".work-0123456789abcde",
                                 prefs + ".work-0123456789abcdef-journal-journal",
                                 prefs + ".work-1111111111111111"};
        // Each file holds a line naming itself, so the comparison later shows it was not
        // rewritten.
        for (const QString& file : leftovers + copies)
            QVERIFY(WriteLines(file, {"x=" + file}));
        // A second name makes it someone's file.
        QVERIFY(::link(QFile::encodeName(prefs + ".work-1111111111111111").constData(),
                       QFile::encodeName(home.Path("elsewhere/kept")).constData()) == 0);

        QString problem;
        QVERIFY2(SupPrefs::RemoveStaleWorkFiles(&problem), qPrintable(problem));
        for (const QString& file : leftovers)
            QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
        for (const QString& file : copies)
            QCOMPARE(ReadLines(file), QStringList{"x=" + file});
        // The link's target keeps the saved contents.
        QCOMPARE(ReadLines(real), QStringList{"Master=True"});
    }

    // A second copy starting while this one writes the file leaves the work
    // file alone, and the write ends as it would have.
    void workFileOfARunningWriteStays() {
        PrefsHome home;
        QVERIFY(SupPrefs::PutPref("Master", "True"));
        // The writer sends a byte on named when the hook fires and then waits for a byte on go
        // before going on.
        int named[2];
        int go[2];
        QVERIFY(::pipe(named) == 0 && ::pipe(go) == 0);
        const pid_t writer = ::fork();
        if (writer == 0) {
            // The hook runs while the save's work file exists; the child exits 3 if either pipe
            // call fails.
            PrivateSaveFile::SetStepHook([&](PrivateSaveFile::Step, const QString&) {
                char c = 'n';
                if (::write(named[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1)
                    _exit(3);
            });
            _exit(SupPrefs::PutPref("Master", "False") ? 0 : 1);
        }
        bool reaped = false;
        // If a check fails before the waitpid below, the guard kills and reaps the writer; reaped
        // stops it from doing so twice.
        const auto reap = qScopeGuard([&] {
            if (reaped)
                return;
            ::kill(writer, SIGKILL);
            ::waitpid(writer, nullptr, 0);
        });
        char c = 0;
        // Blocks until the writer is in the middle of its save.
        QCOMPARE(::read(named[0], &c, 1), ssize_t(1));
        QString problem;
        QVERIFY2(SupPrefs::RemoveStaleWorkFiles(&problem), qPrintable(problem));
        // The clean-up ran during the save and left its work file: the preferences file and the
        // work file make two.
        QCOMPARE(QDir(home.PrefsFolder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        // Lets the writer finish its save.
        QCOMPARE(::write(go[1], &c, 1), ssize_t(1));
        int status = 0;
        QCOMPARE(::waitpid(writer, &status, 0), writer);
        reaped = true;
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(ReadLines(home.PrefsFile()), QStringList{"Master=False"});
        QCOMPARE(QDir(home.PrefsFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(home.PrefsFile()).fileName()});
        // Both processes hold all four ends after fork; the parent closes its own here.
        for (const int fd : {named[0], named[1], go[0], go[1]})
            ::close(fd);
    }

    // Each row says whether the link's target already exists.
    void linkedFileStaysALink_data() {
        QTest::addColumn<bool>("targetThere");
        QTest::newRow("link to a file") << true;
        QTest::newRow("link to a file not made yet") << false;
    }

    // A preferences file kept elsewhere behind a link: the link stays and
    // the file it leads to takes the change.
    void linkedFileStaysALink() {
        QFETCH(bool, targetThere);
        PrefsHome home;
        SupPrefs::PutPref("x", "y");
        // Removes the file the first put made, so a link can take its name.
        QVERIFY(QFile::remove(home.PrefsFile()));
        const QString real = home.Path("elsewhere.prefs");
        if (targetThere)
            QVERIFY(WriteLines(real, {"Master=True"}));
        QVERIFY(QFile::link(real, home.PrefsFile()));
        QVERIFY(SupPrefs::PutPref("Case", "True"));
        QVERIFY(QFileInfo(home.PrefsFile()).isSymLink());
        QCOMPARE(QFileInfo(home.PrefsFile()).symLinkTarget(), real);
        // With no target, the put creates the target through the link, holding only the new line.
        QCOMPARE(ReadLines(real), targetThere ? (QStringList{"Master=True", "Case=True"}) : QStringList{"Case=True"});
        QCOMPARE(SupPrefs::GetPref("Case"), QString("True"));
    }

    // A file with a 20 MB line (pasted by accident, say) answers as many
    // reads as a long session makes, keeps the line byte for byte through
    // changes, and a change made by hand in between is seen. Before the file
    // was read once and kept, each read took seconds.
    void veryLongLineIsReadOnce() {
        PrefsHome home;
        SupPrefs::PutPref("x", "y");
        // 20 * 1024 * 1024 gives 20,971,520 characters for each long line.
        const QString longLine(20 * 1024 * 1024, u'n');
        const QString longValue(20 * 1024 * 1024, u'v');
        QVERIFY(WriteLines(home.PrefsFile(), {"Location=/a/", longLine, "Note=" + longValue, "Master=True"}));
        // 2000 rounds of three reads; the loop has no timer of its own and ends only as fast as
        // the reads do.
        for (int read = 0; read < 2000; ++read) {
            QCOMPARE(SupPrefs::GetPref("Location"), QString("/a/"));
            QVERIFY(SupPrefs::PrefIsTrue("Master"));
            QCOMPARE(SupPrefs::GetPref("Case"), QString());
        }
        // The long value comes back at its full length.
        QCOMPARE(SupPrefs::GetPref("Note").size(), longValue.size());
        QVERIFY(SupPrefs::PutPrefBool("Master", false));
        QVERIFY(SupPrefs::PutMissingPrefs({{"Case", "True"}, {"Location", "/b/"}}));
        QVERIFY(!SupPrefs::PrefIsTrue("Master"));
        QVERIFY(SupPrefs::PrefIsTrue("Case"));
        // Compared as bytes: reading a 20 MB line a piece at a time is the slowness this is about.
        QVERIFY(ReadAll(home.PrefsFile()) ==
                (QStringList{"Location=/a/", longLine, "Note=" + longValue, "Master=False", "Case=True", ""})
                    .join(u'\n')
                    .toUtf8());

        // Rewritten in place by hand, to the same size.
        const qint64 size = QFileInfo(home.PrefsFile()).size();
        // "Master=Fals" is one character shorter and "Case=Truee" one longer, so the size stays
        // equal and the change cannot be told by size alone; the reads below must still see it.
        QVERIFY(
            WriteLines(home.PrefsFile(), {"Location=/c/", longLine, "Note=" + longValue, "Master=Fals", "Case=Truee"}));
        QCOMPARE(QFileInfo(home.PrefsFile()).size(), size);
        QCOMPARE(SupPrefs::GetPref("Location"), QString("/c/"));
        QCOMPARE(SupPrefs::GetPref("Case"), QString("Truee"));
    }

    void windowsLineEndsAndMarkAreRead() {
        PrefsHome home;
        SupPrefs::PutPref("x", "y");
        // The UTF-8 byte order mark and the "\r" of each "\r\n" are dropped, but a lone "\r"
        // inside the last value is kept, so Last reads "\rz".
        QVERIFY(WriteFile(home.PrefsFile(), "\xEF\xBB\xBFLocation=/a/\r\nCase=True\r\nLast=\rz"));
        QCOMPARE(SupPrefs::GetPref("Location"), QString("/a/"));
        QVERIFY(SupPrefs::PrefIsTrue("Case"));
        QCOMPARE(SupPrefs::GetPref("Last"), QString("\rz"));
    }

    void deletedFolderIsMadeAgain() {
        PrefsHome home;
        SupPrefs::PutPref("A", "1");
        // Removes the whole folder with its file.
        QVERIFY(QDir(home.PrefsFolder()).removeRecursively());
        // The read answers empty for the lost key and makes the folder again.
        QCOMPARE(SupPrefs::GetPref("A"), QString());
        QVERIFY(QDir(home.PrefsFolder()).exists());
        SupPrefs::PutPref("B", "2");
        // The next put writes a new file with only B=2, since A went with the folder.
        QCOMPARE(ReadLines(home.PrefsFile()), QStringList{"B=2"});
    }
};

// QTEST_MAIN makes the main function that runs every private slot of TestPrefs.
QTEST_MAIN(TestPrefs)
#include "tst_prefs.moc"
