// Converting a database of the older layout, on real files: the column
// mapping, the key, the kept old file, and faults at every step.
#include "core/App.h"
#include "data/OldLayoutConverter.h"
#include "data/Schema.h"
#include "database/Database.h"
#include "platform/Desktop.h"
#include "security/LogInWindow.h"
#include "settings/ConvertOldDBWindow.h"
#include "support/FileSizeLimit.h"
#include "support/FileText.h"
#include "support/InChild.h"
#include "support/ModalDriver.h"
#include "support/ReadOnlyFolder.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace {

// The older layout's Passwords table, with one text column for each field. The converted layout
// that the queries below read instead holds FieldName, FieldValue and FieldMask lists, plus File
// and SecureCode.
const QString kOldPasswords = QStringLiteral(
    "create table Passwords (Description varchar, Username varchar, Password varchar, Email varchar, "
    "Additional1 varchar, Additional2 varchar, URL varchar, Notes varchar, Cmd varchar, "
    "ID integer NOT NULL PRIMARY KEY, CategoryID integer)");

// An old-layout file: categories "Bank" and "Mail" (IDs 7 and 3, so "Mail"
// comes first), `perCategory` entries in each, and `orphans` entries of no category.
void MakeOldDatabase(const QString& path, const QString& key, int perCategory, int orphans = 1) {
    // Every later Open or Convert of this file must pass this same key. An empty key creates a
    // plain file.
    Database db;
    db.SetDatabaseFile(path);
    db.SetEncryptionKey(key);
    QVERIFY(db.CreateDatabaseFile());
    QVERIFY(db.SQLExecute(Schema::CategoriesTable()));
    QVERIFY(db.SQLExecute(kOldPasswords));
    QVERIFY(db.SQLExecute(QStringLiteral("INSERT INTO Categories (ID, Category) VALUES (7, 'Bank'), (3, 'Mail')")));
    const QString insert = QStringLiteral(
        "INSERT INTO Passwords (Description, Username, Password, Email, Additional1, Additional2, URL, Notes, Cmd, "
        "CategoryID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Each pass adds one Bank row and one Mail row, so the file holds 2 * perCategory + orphans
    // entries. For example, 400 per category with one orphan gives the 801 that
    // faultLeavesTheOldDatabase expects.
    for (int i = 0; i < perCategory; ++i) {
        // Bank rows leave Email and Additional1 empty, so the mapping skips them. Their URL is an
        // https address, so it stays a field and File stays empty. Their Cmd holds a tab, which
        // must pass through unchanged.
        QVERIFY(db.SQLExecute(insert,
                              {QStringLiteral("Bank %1").arg(i), QStringLiteral("alice"), QStringLiteral("pw%1").arg(i),
                               QString(), QString(), QStringLiteral("extra"), QStringLiteral("https://bank.example"),
                               QStringLiteral("note"), QStringLiteral("\t<Username>"), 7}));
        // Mail rows put a path in URL, which the conversion moves into File.
        QVERIFY(db.SQLExecute(insert, {QStringLiteral("Mail %1").arg(i), QString(), QStringLiteral("secret"),
                                       QStringLiteral("a@b.example"), QString(), QString(),
                                       QStringLiteral("/usr/bin/mail"), QString(), QString(), 3}));
    }
    // CategoryID 99 has no row in Categories, so these are the entries that the conversion leaves
    // out.
    for (int i = 0; i < orphans; ++i)
        QVERIFY(db.SQLExecute(insert, {QStringLiteral("Orphan %1").arg(i), QStringLiteral("x"), QString(), QString(),
                                       QString(), QString(), QString(), QString(), QString(), 99}));
    QVERIFY(db.Commit());
    db.Close();
}

// An old-layout file holding one entry (Description, Username, Password,
// Email, Additional1, Additional2, URL, Notes, Cmd) in category "Bank".
void MakeOldDatabaseWithRow(const QString& path, const QStringList& row) {
    // No key is set, so this file is always plain, and Convert is later called with an empty key.
    Database db;
    db.SetDatabaseFile(path);
    QVERIFY(db.CreateDatabaseFile());
    QVERIFY(db.SQLExecute(Schema::CategoriesTable()));
    QVERIFY(db.SQLExecute(kOldPasswords));
    QVERIFY(db.SQLExecute(QStringLiteral("INSERT INTO Categories (ID, Category) VALUES (1, 'Bank')")));
    // The row gives the nine text columns in table order; CategoryID 1, the only category, is then
    // appended as the tenth value.
    QVariantList values(row.cbegin(), row.cend());
    values << 1;
    QVERIFY(db.SQLExecute(QStringLiteral("INSERT INTO Passwords (Description, Username, Password, Email, Additional1, "
                                         "Additional2, URL, Notes, Cmd, CategoryID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                                         "?, ?)"),
                          values));
    QVERIFY(db.Commit());
    db.Close();
}

// What opening a file showed. The defaults mean that nothing could be read, and entries stays -1
// when the count query fails.
struct Opened {
    bool opens = false;
    bool oldLayout = false;
    QStringList categories;  // in ID order
    int entries = -1;
};

// Connects with the key and reads the schema kind, the category names and the entry count. A
// failed connect returns the defaults, so opens stays false.
Opened Open(const QString& path, const QString& key) {
    Opened result;
    Database db;
    db.SetDatabaseFile(path);
    db.SetEncryptionKey(key);
    if (!db.Connect())
        return result;
    // Inspect yields no value for a file that it recognizes as neither layout. In that case opens
    // is false even though the connection succeeded.
    const std::optional<Schema::Kind> kind = Schema(db).Inspect();
    result.opens = kind.has_value();
    // An empty optional compares unequal to OlderLayout, so an unrecognized file never counts as
    // old.
    result.oldLayout = kind == Schema::Kind::OlderLayout;
    if (std::unique_ptr<RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT Category FROM Categories ORDER BY ID")))
        for (; !rs->IsEOF(); rs->MoveNext())
            result.categories << rs->IdxField(1).StringValue();
    // Both layouts name their table Passwords, so the same count works before and after
    // conversion.
    if (std::unique_ptr<RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT count(*) FROM Passwords")))
        result.entries = int(rs->IdxField(1).IntegerValue());
    db.Close();
    return result;
}

// Runs the converter without a Log handler. A file that will not connect with the key reports
// Failed, like a failed run, so callers see a single outcome.
OldLayoutConverter::Outcome Convert(const QString& path, const QString& key) {
    Database old;
    old.SetDatabaseFile(path);
    old.SetEncryptionKey(key);
    if (!old.Connect())
        return OldLayoutConverter::Outcome::Failed;
    return OldLayoutConverter(old).Run();
}

}  // namespace

// Each test works in a fresh TestHome made by init and released by cleanup. path is the app's
// database name inside that home.
class TestConvert : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestHome> home;
    QString path;

private slots:
    // QtTest calls init before every test function and every data row, so no file carries over
    // between rows.
    void init() {
        home = std::make_unique<TestHome>();
        path = home->Path(App::DatabaseFileName());
    }
    void cleanup() { home.reset(); }

    // Each list of expected names, values and masks lines up index for index. file is what the URL
    // column becomes when it is not a web address.
    void fieldMapping_data() {
        QTest::addColumn<QStringList>("old");  // Username, Password, Email, Additional1, Additional2, URL
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("masks");
        QTest::addColumn<QString>("file");
        // Empty old values produce no fields at all.
        QTest::newRow("all empty") << QStringList{"", "", "", "", "", ""} << QStringList() << QStringList()
                                   << QStringList() << "";
        // Names follow the old column order, and only Password is masked.
        QTest::newRow("all, in order") << QStringList{"u", "p", "e", "a1", "a2", "www.x.example"}
                                       << QStringList{"Username",    "Password",    "Email",
                                                      "Additional1", "Additional2", "URL"}
                                       << QStringList{"u", "p", "e", "a1", "a2", "www.x.example"}
                                       << QStringList{"False", "True", "False", "False", "False", "False"} << "";
        // Empty columns drop out, and the remaining fields keep their relative order and their
        // masks.
        QTest::newRow("gaps skipped") << QStringList{"", "p", "", "", "a2", ""}
                                      << QStringList{"Password", "Additional2"} << QStringList{"p", "a2"}
                                      << QStringList{"True", "False"} << "";
        // The scheme is recognised without regard to case, and the value is stored exactly as
        // written.
        QTest::newRow("secure address keeps its case")
            << QStringList{"", "", "", "", "", "HttpS://Site.example"} << QStringList{"URL"}
            << QStringList{"HttpS://Site.example"} << QStringList{"False"} << "";
        QTest::newRow("WwW. in mixed case") << QStringList{"", "", "", "", "", "WwW.a"} << QStringList{"URL"}
                                            << QStringList{"WwW.a"} << QStringList{"False"} << "";
        // A value that is not an address leaves the field lists and becomes File. The other fields
        // are not affected.
        QTest::newRow("path goes to File")
            << QStringList{"u", "", "", "", "", "/Applications/Mail.app"} << QStringList{"Username"} << QStringList{"u"}
            << QStringList{"False"} << "/Applications/Mail.app";
        // "www" alone has no dot after it, so it is treated as a file.
        QTest::newRow("short URL goes to File")
            << QStringList{"", "", "", "", "", "www"} << QStringList() << QStringList() << QStringList() << "www";
        QTest::newRow("www without dot goes to File")
            << QStringList{"", "", "", "", "", "wwwx.example"} << QStringList() << QStringList() << QStringList()
            << "wwwx.example";
    }

    void fieldMapping() {
        QFETCH(QStringList, old);
        QFETCH(QStringList, names);
        QFETCH(QStringList, values);
        QFETCH(QStringList, masks);
        QFETCH(QString, file);
        // The six arguments are the old Username, Password, Email, Additional1, Additional2 and
        // URL values, in that order.
        const OldLayoutConverter::Fields fields =
            OldLayoutConverter::ConvertFields(old[0], old[1], old[2], old[3], old[4], old[5]);
        QCOMPARE(fields.names, names);
        QCOMPARE(fields.values, values);
        QCOMPARE(fields.masks, masks);
        QCOMPARE(fields.file, file);
    }

    // Old columns could span lines; packed fields cannot. Each line break
    // of a field becomes one space, so every value arrives whole and the
    // masks stay with their values; description, file, notes and commands
    // are columns of their own and keep their text as it was.
    void lineBreaksInEveryColumn_data() {
        QTest::addColumn<QString>("br");  // the line break every old column holds
        QTest::newRow("LF") << "\n";
        QTest::newRow("CR") << "\r";
        QTest::newRow("CRLF") << "\r\n";
    }

    void lineBreaksInEveryColumn() {
        QFETCH(QString, br);
        // Joins two pieces with the row's line break, so every column holds exactly one break.
        const auto spans = [&br](const char* first, const char* second) {
            return QString::fromLatin1(first) + br + QString::fromLatin1(second);
        };
        // There are nine values in table order: Description through Cmd. Additional2 begins with
        // two breaks and ends with one, so it becomes "  z " in all three rows. This holds because
        // CRLF counts as a single break, not two.
        const QStringList old{spans("De", "sc"),        spans("al", "ice"), spans("pa", "ss"),
                              spans("a@", "b.example"), spans("x", "y"),    br + br + QStringLiteral("z") + br,
                              spans("https://a", "b"),  spans("no", "te"),  spans("\t<Username>", "\t<Password>")};
        MakeOldDatabaseWithRow(path, old);
        // An empty key matches the plain file that MakeOldDatabaseWithRow wrote.
        QCOMPARE(Convert(path, QString()), OldLayoutConverter::Outcome::Converted);

        Database db;
        db.SetDatabaseFile(path);
        QVERIFY(db.Connect());
        std::unique_ptr<RecordSet> rs = db.SQLSelect(
            QStringLiteral("SELECT Description, FieldName, FieldValue, FieldMask, File, Notes, Cmd FROM Passwords"));
        QVERIFY(rs && !rs->IsEOF());
        QCOMPARE(rs->IdxField(1).StringValue(), old[0]);
        // The field lists are joined by newlines, so after the breaks become spaces, splitting
        // gives exactly one item per field.
        QCOMPARE(rs->IdxField(2).StringValue().split(u'\n'),
                 (QStringList{"Username", "Password", "Email", "Additional1", "Additional2", "URL"}));
        QCOMPARE(rs->IdxField(3).StringValue().split(u'\n'),
                 (QStringList{"al ice", "pa ss", "a@ b.example", "x y", "  z ", "https://a b"}));
        QCOMPARE(rs->IdxField(4).StringValue().split(u'\n'),
                 (QStringList{"False", "True", "False", "False", "False", "False"}));
        // The URL column starts with https, so it stays a field and File is empty.
        QCOMPARE(rs->IdxField(5).StringValue(), QString());
        // Notes and Cmd are columns of their own and keep their breaks as written.
        QCOMPARE(rs->IdxField(6).StringValue(), old[7]);
        QCOMPARE(rs->IdxField(7).StringValue(), old[8]);
    }

    // The log counts the entries of no category, which stay behind, in the
    // singular for one.
    void convertsPlainAndKeyed_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("orphans");
        QTest::addColumn<QString>("leftOut");
        // The expected wording is singular for one entry and plural for two.
        QTest::newRow("plain, one of no category") << "" << 1 << "1 password belonged to no category and was left out.";
        QTest::newRow("keyed, two of no category")
            << "Old Master" << 2 << "2 passwords belonged to no category and were left out.";
    }

    void convertsPlainAndKeyed() {
        QFETCH(QString, key);
        QFETCH(int, orphans);
        QFETCH(QString, leftOut);
        // Three entries in each of two categories, plus the orphans that are left out.
        MakeOldDatabase(path, key, 3, orphans);
        const QString work = OldLayoutConverter::WorkFile(path);
        // The work file and its journal are planted before the run. The checks after the run show
        // that it removed or replaced both.
        QVERIFY(WriteFile(work, "left by a killed run"));  // a stale work file goes first
        QVERIFY(WriteFile(work + QStringLiteral("-journal"), "stale journal"));

        QStringList log;
        {
            Database old;
            old.SetDatabaseFile(path);
            old.SetEncryptionKey(key);
            QVERIFY(old.Connect());
            OldLayoutConverter converter(old);
            // Log receives each line the run reports, and the summary lines are checked below.
            converter.Log = [&log](const QString& line) { log << line; };
            // The inner scope closes the old connection and the converter before the files on disk
            // are examined.
            QCOMPARE(converter.Run(), OldLayoutConverter::Outcome::Converted);
        }
        // 6 is three Bank entries plus three Mail entries; the orphans are not counted.
        QVERIFY2(log.contains(QStringLiteral("2 categories and 6 passwords converted.")), qPrintable(log.join(u'|')));
        QVERIFY2(log.contains(leftOut), qPrintable(log.join(u'|')));

        QVERIFY(!QFile::exists(work));
        QVERIFY(!QFile::exists(work + QStringLiteral("-journal")));
        // The result stays keyed when the input was keyed, and plain when it was plain.
        QCOMPARE(Database::LooksLikePlainSQLite(path), key.isEmpty());
        const Opened converted = Open(path, key);
        QVERIFY(converted.opens);
        QVERIFY(!converted.oldLayout);
        // Categories keep their IDs' order: Mail (3) comes before Bank (7).
        QCOMPARE(converted.categories, (QStringList{"Mail", "Bank"}));
        QCOMPARE(converted.entries, 6);
        // A keyed result must refuse to open without the key.
        if (!key.isEmpty())
            QVERIFY(!Open(path, QString()).opens);
        // The original is kept as path + "_old", still in the old layout and still holding the
        // orphans.
        const Opened kept = Open(path + QStringLiteral("_old"), key);
        QVERIFY(kept.oldLayout);
        QCOMPARE(kept.entries, 6 + orphans);

        Database db;
        db.SetDatabaseFile(path);
        db.SetEncryptionKey(key);
        QVERIFY(db.Connect());
        // The join proves that "Bank 0" kept its category name through the conversion.
        std::unique_ptr<RecordSet> rs =
            db.SQLSelect(QStringLiteral("SELECT p.Description, FieldName, FieldValue, FieldMask, File, Notes, Cmd, "
                                        "SecureCode, c.Category FROM Passwords p JOIN Categories c ON "
                                        "c.ID = p.CategoryID WHERE p.Description = ?"),
                         {QStringLiteral("Bank 0")});
        QVERIFY(rs);
        QStringList first;
        for (int column = 1; column <= 9; ++column)
            first << rs->IdxField(column).StringValue();
        // Email and Additional1 were empty and are skipped, leaving four fields. Only Password is
        // masked, File is empty because the URL is https, and SecureCode is empty.
        QCOMPARE(first, (QStringList{"Bank 0", "Username\nPassword\nAdditional2\nURL",
                                     "alice\npw0\nextra\nhttps://bank.example", "False\nTrue\nFalse\nFalse", "", "note",
                                     "\t<Username>", "", "Bank"}));
        rs = db.SQLSelect(QStringLiteral("SELECT Description, File FROM Passwords ORDER BY ID"));
        QVERIFY(rs);
        QStringList order;
        for (; !rs->IsEOF(); rs->MoveNext())
            order << rs->IdxField(1).StringValue() + u'|' + rs->IdxField(2).StringValue();
        // New IDs follow the categories in ID order, even though the rows were first inserted
        // alternating Bank and Mail. Each Mail path went to File.
        QCOMPARE(order, (QStringList{"Mail 0|/usr/bin/mail", "Mail 1|/usr/bin/mail", "Mail 2|/usr/bin/mail", "Bank 0|",
                                     "Bank 1|", "Bank 2|"}));
    }

    // An existing "_old" file is left byte for byte as it was. The new kept copy takes the name
    // "_old 2".
    void earlierKeptFileStays() {
        MakeOldDatabase(path, QString(), 1);
        QVERIFY(WriteFile(path + QStringLiteral("_old"), "an earlier conversion"));
        QCOMPARE(Convert(path, QString()), OldLayoutConverter::Outcome::Converted);
        QCOMPARE(ReadAll(path + QStringLiteral("_old")), QByteArray("an earlier conversion"));
        QVERIFY(Open(path + QStringLiteral("_old 2"), QString()).oldLayout);
    }

    // A database name that is a symbolic link is converted where the file
    // really lies, as a move or a key change treats it: the link stays and
    // leads to the converted file, and the old one is kept beside that file.
    void linkedDatabaseStaysLinked() {
        const QString data = home->Path(QStringLiteral("data"));
        const QString elsewhere = home->Path(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(data) && QDir().mkpath(elsewhere));
        const QString real = elsewhere + QStringLiteral("/kept.db");
        const QString link = data + u'/' + App::DatabaseFileName();
        MakeOldDatabase(real, QStringLiteral("k"), 3);
        // QFile::link(target, name) makes link a symbolic link that points at real.
        QVERIFY(QFile::link(real, link));

        QCOMPARE(Convert(link, QStringLiteral("k")), OldLayoutConverter::Outcome::Converted);

        // The link is still a link, and it still points at the same file.
        QCOMPARE(QFileInfo(link).symLinkTarget(), real);
        const Opened converted = Open(link, QStringLiteral("k"));
        QVERIFY(converted.opens && !converted.oldLayout);
        QCOMPARE(converted.entries, 6);
        const Opened kept = Open(real + QStringLiteral("_old"), QStringLiteral("k"));
        QVERIFY(kept.oldLayout);
        QCOMPARE(kept.entries, 7);
        const auto all = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
        // Nothing was written next to the link: no work file and no kept copy.
        QCOMPARE(QDir(data).entryList(all), QStringList{App::DatabaseFileName()});
        // The kept copy sits next to the real file, and no work file remains there.
        QCOMPARE(QDir(elsewhere).entryList(all), (QStringList{"kept.db", "kept.db_old"}));
    }

    // With Categories emptied, every entry belongs to no category. So the conversion succeeds but
    // writes no entries.
    void noCategoriesConvertsToEmptyTables() {
        MakeOldDatabase(path, QString(), 2);
        {
            Database db;
            db.SetDatabaseFile(path);
            QVERIFY(db.Connect());
            QVERIFY(db.SQLExecute(QStringLiteral("DELETE FROM Categories")));
            QVERIFY(db.Commit());
        }
        QCOMPARE(Convert(path, QString()), OldLayoutConverter::Outcome::Converted);
        const Opened converted = Open(path, QString());
        QVERIFY(converted.opens && !converted.oldLayout);
        QCOMPARE(converted.entries, 0);
    }

    // A full disk while the new file is written, or a data folder that takes
    // no new file: the run fails and the old file is where it was, whole.
    void faultLeavesTheOldDatabase_data() {
        // Two faults, each tried plain and keyed, give four rows.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("key");
        for (const char* fault : {"full disk", "read-only folder"}) {
            QTest::addRow("%s, plain", fault) << QString::fromLatin1(fault) << "";
            QTest::addRow("%s, keyed", fault) << QString::fromLatin1(fault) << "k";
        }
    }

    void faultLeavesTheOldDatabase() {
        QFETCH(QString, fault);
        QFETCH(QString, key);
        // 400 per category gives 801 entries. That makes the file large enough that a limit of a
        // third of its size is hit while the new file is being written.
        MakeOldDatabase(path, key, 400);
        const qint64 size = QFileInfo(path).size();
        {
            // The folder is read-only only for this block. Once the block ends, the final Convert
            // below can write again.
            std::optional<ReadOnlyFolder> readOnly;
            if (fault == QLatin1String("read-only folder")) {
                readOnly.emplace(QFileInfo(path).absolutePath());
                // Refuses confirms that the folder really rejects new files; otherwise this row
                // would not test the fault.
                QVERIFY(readOnly->Refuses());
            }
            // InChild runs the lambda in a child process and returns its wait status. The file
            // size limit therefore applies to the child alone.
            const int status = InChild([&] {
                std::optional<FileSizeLimit> full;
                if (fault == QLatin1String("full disk"))
                    full.emplace(rlim_t(size / 3));
                // The outcome becomes the child's exit status, which the parent compares with
                // Failed.
                _exit(int(Convert(path, key)));
            });
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), int(OldLayoutConverter::Outcome::Failed));
            const Opened old = Open(path, key);
            QVERIFY(old.oldLayout);
            // All 801 entries, including the orphan, are still in the old file.
            QCOMPARE(old.entries, 801);
            // A failed run leaves neither a work file nor a kept copy behind.
            QVERIFY(!QFile::exists(OldLayoutConverter::WorkFile(path)));
            QVERIFY(!QFile::exists(path + QStringLiteral("_old")));
        }
        // With the fault gone, the same file converts: 801 minus the one orphan is 800.
        QCOMPARE(Convert(path, key), OldLayoutConverter::Outcome::Converted);
        QCOMPARE(Open(path, key).entries, 800);
    }

    void killedAtEachStep_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("linked");  // the database name is a symbolic link to the file
        // The steps are listed in the order the converter reaches them. With three variants per
        // step, there are twelve rows.
        for (const auto& [step, name] : {std::pair{OldLayoutConverter::Step::Created, "created"},
                                         std::pair{OldLayoutConverter::Step::Filled, "filled"},
                                         std::pair{OldLayoutConverter::Step::OldKept, "old kept"},
                                         std::pair{OldLayoutConverter::Step::Swapped, "swapped"}}) {
            QTest::addRow("%s, plain", name) << int(step) << "" << false;
            QTest::addRow("%s, keyed", name) << int(step) << "key" << false;
            QTest::addRow("%s, keyed, linked", name) << int(step) << "key" << true;
        }
    }

    // Whenever the process dies, the database name opens with the key and
    // holds every entry, in one layout or the other; a new run finishes the job.
    void killedAtEachStep() {
        QFETCH(int, step);
        QFETCH(QString, key);
        QFETCH(bool, linked);
        // real is where the file lies. When linked, path is a link to it.
        QString real = path;
        if (linked) {
            real = home->Path(QStringLiteral("elsewhere/kept.db"));
            QVERIFY(QDir().mkpath(QFileInfo(real).absolutePath()));
        }
        MakeOldDatabase(real, key, 50);
        if (linked)
            QVERIFY(QFile::link(real, path));
        const int status = InChild([&] {
            // The hook runs inside the run. SIGKILL stops the child at the chosen step, so nothing
            // after that step runs, not even cleanup.
            OldLayoutConverter::SetStepHook([step](OldLayoutConverter::Step reached) {
                if (int(reached) == step)
                    ::kill(::getpid(), SIGKILL);
            });
            (void)Convert(path, key);
        });
        // The child must have died by the signal, which proves that the step was reached.
        QVERIFY(WIFSIGNALED(status));
        if (linked)
            QCOMPARE(QFileInfo(path).symLinkTarget(), real);
        // Not one page of a keyed run's work file is in the clear.
        const QString work = OldLayoutConverter::WorkFile(real);
        if (!key.isEmpty() && QFile::exists(work))
            QVERIFY(!Database::LooksLikePlainSQLite(work));
        // The next start clears the work file before anything else.
        QString problem;
        // RemoveWorkFiles is given the database name, even when it is a link, and still clears the
        // work files next to the real file.
        QVERIFY2(Database::RemoveWorkFiles(path, &problem), qPrintable(problem));
        QVERIFY(!QFile::exists(work));
        QVERIFY(!QFile::exists(work + QStringLiteral("-journal")));
        const Opened after = Open(path, key);
        QVERIFY(after.opens);
        // 50 per category gives 101 entries in the old layout (with the orphan) and 100 once
        // converted.
        QCOMPARE(after.entries, after.oldLayout ? 101 : 100);
        if (after.oldLayout) {
            // A run killed before the swap left the old layout in place, and a second run must
            // finish it.
            QCOMPARE(Convert(path, key), OldLayoutConverter::Outcome::Converted);
            QCOMPARE(Open(path, key).entries, 100);
        }
    }

    // A second copy starting while the first converts (too busy to answer)
    // must not take the live work file for a leftover.
    void startDuringAConversionLeavesItsWorkFile() {
        // 50 per category gives 100 converted entries.
        MakeOldDatabase(path, QString(), 50);
        const QString work = OldLayoutConverter::WorkFile(path);
        qint64 sizeBefore = -1;
        qint64 sizeAfter = -1;
        // The hook runs in this same process. At Filled, the work file is complete and still in
        // use. RemoveWorkFiles is called there, as a second start would call it.
        OldLayoutConverter::SetStepHook([&](OldLayoutConverter::Step reached) {
            if (reached != OldLayoutConverter::Step::Filled)
                return;
            sizeBefore = QFileInfo(work).size();
            QString problem;
            QVERIFY(Database::RemoveWorkFiles(path, &problem));
            sizeAfter = QFileInfo(work).size();
        });
        const OldLayoutConverter::Outcome outcome = Convert(path, QString());
        // The hook is set on the class, not on one converter, so it is cleared before later tests
        // run.
        OldLayoutConverter::SetStepHook(nullptr);
        // A positive size shows that the hook ran while the work file existed.
        QVERIFY(sizeBefore > 0);
        // An unchanged size shows that the live work file was neither removed nor truncated.
        QCOMPARE(sizeAfter, sizeBefore);
        QCOMPARE(outcome, OldLayoutConverter::Outcome::Converted);
        QCOMPARE(Open(path, QString()).entries, 100);
    }

    // The start-up shows the window, for a keyed file once the master
    // password has opened it; Continue converts, Quit ends the program.
    void startUpConvertsThroughTheWindow_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "";
        QTest::newRow("keyed") << "Old Master";
    }

    void startUpConvertsThroughTheWindow() {
        QFETCH(QString, key);
        QVERIFY(QDir().mkpath(home->PrefsFolder()));
        MakeOldDatabase(home->DatabasePath(), key, 2);
        App* app = home->MakeApp();
        ModalDriver driver;
        if (!key.isEmpty()) {
            // Handlers are queued in the order the modal windows appear, so the log-in prompt
            // comes first for a keyed file.
            driver.QueueHandler([key](QWidget* modal) {
                auto* prompt = qobject_cast<LogInWindow*>(modal);
                QVERIFY(prompt);
                prompt->edPassword->setText(key);
                prompt->btnOk->click();
            });
        }
        QString log;
        QString outcome;
        bool progressFull = false;
        QString copied;
        // Quit and Copy start disabled. Because the log is read right after the Continue click,
        // the conversion must have finished by the time the click returns.
        driver.QueueHandler([&](QWidget* modal) {
            auto* w = qobject_cast<ConvertOldDBWindow*>(modal);
            QVERIFY(w);
            QVERIFY(!w->btnQuit->isEnabled());
            QVERIFY(!w->btnCopy->isEnabled());
            w->btnContinue->click();
            QVERIFY(!w->btnContinue->isEnabled());
            log = w->edConvert->toPlainText();
            outcome = w->StaticText1->text();
            progressFull = w->Progress->value() == w->Progress->maximum();
            w->btnCopy->click();
            // Copy puts the whole log on the clipboard, which is then compared with the log text.
            copied = Desktop::ClipboardText();
            w->btnQuit->click();
        });
        // Event_Open runs the start-up. Any modal window with no queued handler ends up in
        // driver.unexpected.
        app->Event_Open();
        QVERIFY(driver.unexpected.isEmpty());
        // Quit in the window must leave the app quitting.
        QVERIFY(app->IsQuitting());
        QVERIFY(log.endsWith(QStringLiteral("\n\nSuccess! Quit this application and restart it.")));
        QCOMPARE(outcome, QStringLiteral("Success! Quit this application and restart it."));
        QCOMPARE(copied, log);  // the whole log, line ends included
        QVERIFY(progressFull);
        const Opened converted = Open(home->DatabasePath(), key);
        QVERIFY(converted.opens && !converted.oldLayout);
        // 2 per category gives 4 entries, and the orphan is left out.
        QCOMPARE(converted.entries, 4);
        QCOMPARE(Database::LooksLikePlainSQLite(home->DatabasePath()), key.isEmpty());
    }

    // When the new file cannot take the database's name, the swap is undone:
    // the old file bears the name, whole, with no "_old" copy beside it, and
    // the window reports a failed run.
    void failedSwapIsUndone() {
        QVERIFY(QDir().mkpath(home->PrefsFolder()));
        const QString file = home->DatabasePath();
        MakeOldDatabase(file, QString(), 2);
        // Removing the work file at OldKept makes it impossible to give the new file the
        // database's name, so the converter must move the old file back.
        OldLayoutConverter::SetStepHook([file](OldLayoutConverter::Step reached) {
            if (reached == OldLayoutConverter::Step::OldKept)
                QFile::remove(OldLayoutConverter::WorkFile(file));
        });
        App* app = home->MakeApp();
        ModalDriver driver;
        QString log;
        QString outcome;
        driver.QueueHandler([&](QWidget* modal) {
            auto* w = qobject_cast<ConvertOldDBWindow*>(modal);
            QVERIFY(w);
            w->btnContinue->click();
            log = w->edConvert->toPlainText();
            outcome = w->StaticText1->text();
            // After a failed run, Quit is enabled, so the user can leave.
            QVERIFY(w->btnQuit->isEnabled());
            w->btnQuit->click();
        });
        app->Event_Open();
        OldLayoutConverter::SetStepHook(nullptr);
        QVERIFY(driver.unexpected.isEmpty());
        QVERIFY(log.contains(QStringLiteral("Unable to rename files.")));
        QVERIFY(!log.contains(QStringLiteral("Success!")));
        QVERIFY(outcome.startsWith(QStringLiteral("There were errors, please copy the text below")));
        const Opened old = Open(file, QString());
        QVERIFY(old.oldLayout);
        // 5 is two entries in each of two categories plus the orphan, all still in the old file.
        QCOMPARE(old.entries, 5);
        // Apart from the database itself, no file matching the pattern is left in its folder.
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList({QStringLiteral("*.db*")}, QDir::Files),
                 QStringList{App::DatabaseFileName()});
    }
};

// QTEST_MAIN creates the application object and runs each private slot of TestConvert as a test.
QTEST_MAIN(TestConvert)
#include "tst_convert.moc"
