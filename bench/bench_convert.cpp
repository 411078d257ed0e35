// Times converting an older-layout database of 100,000 entries in 50
// categories, plain and with a master password. Nothing of the database is printed.
#include "data/OldLayoutConverter.h"
#include "data/Schema.h"
#include "database/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kEntries = 100000;
constexpr int kCategories = 50;

// Builds a database in the older layout, with one column per field instead of field lists; returns
// false as soon as creating the file, a table or any insert fails.
bool MakeOld(const QString& path, const QString& key) {
    Database db;
    db.SetDatabaseFile(path);
    db.SetEncryptionKey(key);
    if (!db.CreateDatabaseFile() || !db.SQLExecute(Schema::CategoriesTable()) ||
        !db.SQLExecute(QStringLiteral(
            "create table Passwords (Description varchar, Username varchar, Password varchar, Email varchar, "
            "Additional1 varchar, Additional2 varchar, URL varchar, Notes varchar, Cmd varchar, "
            "ID integer NOT NULL PRIMARY KEY, CategoryID integer)")))
        return false;
    // Categories get explicit IDs 1 to 50, so that each entry's CategoryID of 1 + i % kCategories
    // names an existing one: entry 49 goes to 50, entry 50 back to 1.
    for (int c = 1; c <= kCategories; ++c) {
        if (!db.SQLExecute(QStringLiteral("INSERT INTO Categories (ID, Category) VALUES (?, ?)"),
                           {c, QStringLiteral("Category %1").arg(c)}))
            return false;
    }
    const QString insert = QStringLiteral(
        "INSERT INTO Passwords (Description, Username, Password, Email, Additional1, Additional2, URL, Notes, Cmd, "
        "CategoryID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < kEntries; ++i) {
        // Even entries carry a web address in URL and odd ones a program path, so the converter
        // sees both kinds.
        const bool web = i % 2 == 0;
        if (!db.SQLExecute(
                insert,
                {QStringLiteral("Entry %1").arg(i), QStringLiteral("user%1").arg(i),
                 QStringLiteral("pw-%1").arg(i * 7919), QStringLiteral("u%1@mail.example").arg(i), QString(), QString(),
                 web ? QStringLiteral("https://site%1.example").arg(i) : QStringLiteral("/opt/app%1").arg(i),
                 QStringLiteral("Notes of entry %1").arg(i), QStringLiteral("\t<Username>\tTAB"), 1 + i % kCategories}))
            return false;
    }
    return db.Commit();
}

// Builds the old database, reopens it with the same key and times the conversion alone; a failed
// build or open prints a line and skips the conversion.
void Run(const QString& folder, const QString& label, const QString& key) {
    const QString path = folder + QStringLiteral("/Brindlecove Passwords.db");
    QElapsedTimer timer;
    timer.start();
    if (!MakeOld(path, key)) {
        std::printf("%s: could not build the old database\n", qPrintable(label));
        return;
    }
    const qint64 buildMs = timer.elapsed();
    Database old;
    old.SetDatabaseFile(path);
    old.SetEncryptionKey(key);
    if (!old.Connect()) {
        std::printf("%s: could not open the old database\n", qPrintable(label));
        return;
    }
    OldLayoutConverter converter(old);
    // Restarted after connecting, so the conversion time leaves out building and opening.
    timer.restart();
    const OldLayoutConverter::Outcome outcome = converter.Run();
    const qint64 convertMs = timer.elapsed();
    // The size is read after the conversion has run, from the same path.
    std::printf("%-6s %d entries in %d categories (%.1f MB): built in %.2f s, converted in %.2f s (%s)\n",
                qPrintable(label), kEntries, kCategories, double(QFileInfo(path).size()) / 1048576.0,
                double(buildMs) / 1000.0, double(convertMs) / 1000.0,
                outcome == OldLayoutConverter::Outcome::Converted ? "converted" : "FAILED");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Each run gets a folder of its own, so the keyed run never finds the plain run's file;
    // QTemporaryDir removes both at exit.
    QTemporaryDir plain;
    QTemporaryDir keyed;
    Run(plain.path(), QStringLiteral("plain"), QString());
    Run(keyed.path(), QStringLiteral("keyed"), QStringLiteral("bench master key 42"));
    return 0;
}
