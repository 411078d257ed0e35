#pragma once

// The large databases the benchmarks share: entries in 200 categories whose
// sizes fall off as in real collections (Zipf: size ~ 1/rank), long notes,
// text beyond ASCII, a rare word in three entries and a common word in a
// quarter of them. Built with a fixed seed, so a size always gives the same
// file; kept in a cache folder when one is given (building a million entries
// takes minutes), otherwise in the benchmark's temporary home.

#include "core/App.h"
#include "data/EntryListing.h"
#include "data/Schema.h"
#include "data/SupPrefs.h"
#include "database/Database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

using namespace Qt::StringLiterals;

constexpr int kCategories = 200;
// In the description of one entry, in a URL of another and in a masked
// value of a third (never found there).
inline const QString kRareWord = u"zephyrine"_s;
// In the notes of every fourth entry.
inline const QString kQuarterWord = u"renewal"_s;
// The built encrypted copy's key: a fixed test value, not anybody's secret.
inline const QString kBuiltKey = u"bench key"_s;

// Category sizes after Zipf's law, adding up to `entries`.
inline QList<int> CategorySizes(int entries) {
    double harmonic = 0;
    for (int rank = 1; rank <= kCategories; ++rank)
        harmonic += 1.0 / rank;
    QList<int> sizes;
    int total = 0;
    for (int rank = 1; rank <= kCategories; ++rank) {
        sizes << std::max(1, static_cast<int>(std::floor(entries / (rank * harmonic))));
        total += sizes.last();
    }
    for (int rank = 0; total < entries; rank = (rank + 1) % kCategories, ++total)
        ++sizes[rank];
    return sizes;
}

inline const QStringList kWords = {
    u"Bank"_s,    u"Café"_s,      u"Zürich"_s, u"Москва"_s,  u"東京"_s,  u"Ørsted"_s, u"naïve"_s,    u"Mail"_s,
    u"mail"_s,    u"Forum"_s,     u"Shop"_s,   u"Straße"_s,  u"École"_s, u"router"_s, u"VPN"_s,      u"Wi-Fi"_s,
    u"Ελλάδα"_s,  u"crème"_s,     u"Server"_s, u"backup"_s,  u"Cloud"_s, u"Ärzte"_s,  u"señal"_s,    u"Kraków"_s,
    u"smörgås"_s, u"Insurance"_s, u"tax"_s,    u"Library"_s, u"gym"_s,   u"Øre"_s,    u"Ångström"_s, u"ISP"_s,
};

inline QString Words(QRandomGenerator& random, int count) {
    QStringList words;
    for (int i = 0; i < count; ++i)
        words << kWords.at(random.bounded(static_cast<int>(kWords.size())));
    return words.join(u' ');
}

inline bool BuildDatabase(const QString& path, int entries) {
    Database db;
    db.SetDatabaseFile(path);
    if (!db.CreateDatabaseFile() || !Schema(db).Create())
        return false;
    QRandomGenerator random(20261212);
    const QList<int> sizes = CategorySizes(entries);
    QList<int> categoryOfEntry;
    categoryOfEntry.reserve(entries);
    for (int c = 0; c < kCategories; ++c) {
        const QString name = Words(random, 1 + random.bounded(2)) + u' ' + QString::number(c + 1);
        if (!db.SQLExecute(u"INSERT INTO Categories (Category) VALUES (?)"_s, {name}))
            return false;
        categoryOfEntry.append(QList<int>(sizes.at(c), static_cast<int>(db.LastRowID())));
    }
    // Entries of all categories interleaved, as years of use leave them.
    std::shuffle(categoryOfEntry.begin(), categoryOfEntry.end(), random);
    const QString insert =
        u"INSERT INTO Passwords (Description, FieldName, FieldValue, FieldMask, File, Notes, "
        "Cmd, SecureCode, CategoryID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
    const QString names = u"Username\nPassword\nEmail\nURL"_s;
    const QString masks = u"False\nTrue\nFalse\nFalse"_s;
    const QString cmd = u"\t<Username>\tTAB\t<Password>\tENTER"_s;
    const int rareDescription = entries / 3;
    const int rareUrl = entries / 2 + 1;
    const int rareMasked = entries * 3 / 4 + 3;
    for (int e = 0; e < entries; ++e) {
        QString description = Words(random, 1 + random.bounded(3)) + u' ' + QString::number(random.bounded(500));
        QString values = u"user%1\npw-%1-ÿ€ß\nuser%1@example.org\nhttps://site%1.example.org/"_s.arg(e);
        QString notes = Words(random, 20 + random.bounded(180));
        if (e % 4 == 0)
            notes.insert(notes.indexOf(u' ') + 1, kQuarterWord + u' ');
        if (e == rareDescription)
            description += u' ' + kRareWord;
        if (e == rareUrl)
            values.replace(u"https://"_s, u"https://"_s + kRareWord + u'.');
        if (e == rareMasked)
            values.replace(u"pw-"_s, kRareWord + u'-');
        if (!db.SQLExecute(insert, {description, names, values, masks, QString(), notes, cmd,
                                    e % 10 == 0 ? u"code"_s : QString(), categoryOfEntry.at(e)}))
            return false;
    }
    // The index the program adds at its first start, so that no run pays for it.
    const bool ok = EntryListing(db).AddListIndex() && db.Commit();
    db.Close();
    return ok;
}

// A plain and an encrypted (kBuiltKey) database of `entries` entries in
// `folder`: taken from there when an earlier run left them, built otherwise.
struct BuiltDatabases {
    QString plain;
    QString encrypted;
};

inline bool BuildOrReuse(const QString& folder, int entries, BuiltDatabases& built) {
    QDir().mkpath(folder);
    const QString stem = folder + u"/entries-"_s + QString::number(entries);
    built.plain = stem + u"-plain.db"_s;
    built.encrypted = stem + u"-encrypted.db"_s;
    if (QFile::exists(built.plain) && QFile::exists(built.encrypted))
        return true;
    // Built under other names and renamed when whole, so that an interrupted
    // build is never taken for a finished one.
    const QString work = stem + u"-work.db"_s;
    QFile::remove(work);
    QElapsedTimer timer;
    timer.start();
    if (!BuildDatabase(work, entries))
        return false;
    const QString encryptedWork = stem + u"-encrypted-work.db"_s;
    QFile::remove(encryptedWork);
    if (!QFile::copy(work, encryptedWork))
        return false;
    Database db;
    db.SetDatabaseFile(encryptedWork);
    if (!db.Connect() || !db.Encrypt(kBuiltKey))
        return false;
    db.Close();
    std::fprintf(stderr, "built %d entries (%.1f MB) in %.1f s\n", entries,
                 static_cast<double>(QFile(work).size()) / 1048576.0, timer.elapsed() / 1000.0);
    return QFile::rename(encryptedWork, built.encrypted) && QFile::rename(work, built.plain);
}

// A copy of a built database in a home of its own (`folder`), owner-only as
// the program keeps it, so that runs never change the built one.
inline bool CopyIntoHome(const QString& folder, const QString& source) {
    QDir().mkpath(folder);
    const QString path = folder + u'/' + App::DatabaseFileName();
    if (!QFile::copy(source, path))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The preferences of that home: its database there, the category at
// `categoryRow` and the first entry remembered.
inline void RememberInHome(const QString& folder, int categoryRow) {
    SupPrefs::SetLocationOverride(folder + u'/', u"brindlecove-passwords"_s);
    SupPrefs::PutPref(u"Location"_s, folder + u'/');
    SupPrefs::PutPref(u"CIdx"_s, QString::number(categoryRow));
    SupPrefs::PutPref(u"PIdx"_s, u"0"_s);
    SupPrefs::SetLocationOverride(QString());
}

}  // namespace bench
