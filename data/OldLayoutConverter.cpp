/*
 * Converts an older-layout database into a new file that then takes the old file's name. Run
 * clears any leftover work file, locks the work name, and creates a database there keyed like the
 * old one. Build then copies categories and entries into it, reshaping each entry with
 * ConvertFields and counting into categories_ and entries_. Swap finally gives the old file a
 * second name before the new file takes the first. After the lock is taken, every failure goes
 * through one cleanup that releases the lock and removes the work file, and StepHook marks each
 * finished step.
 */
#include "data/OldLayoutConverter.h"

#include "data/FileSystem.h"
#include "data/PackedFields.h"
#include "data/Schema.h"
#include "data/StepHook.h"
#include "database/Database.h"
#include "database/DatabaseRecord.h"
#include "database/RecordSet.h"
#include "platform/LockedWorkFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>

namespace {

const QString kEndOfLine = QStringLiteral("\n");

using FileSystem::Native;

// QFileInfo::exists follows links, so a dangling symbolic link reads as absent; isSymLink counts
// it, so KeptName never picks a name such a link holds and RemoveWork does not report it as gone.
bool Exists(const QString& path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

// A work file of an earlier run, or this run's after a failure: its content
// goes before the name does. Another copy's live work file stays.
bool RemoveWork(const QString& path, QString* problem) {
    if (!Database::RemoveWorkFile(path, problem))
        return false;
    // A name still present after a reported removal counts as in use, and the caller gets false.
    if (Exists(path)) {
        *problem = QStringLiteral("%1 is in use.").arg(path);
        return false;
    }
    return true;
}

bool IsWebAddress(const QString& url) {
    const QString start = url.left(4).toUpper();
    return start == QLatin1String("WWW.") || start == QLatin1String("HTTP");
}

struct OldEntry {
    QString description, username, password, email, additional1, additional2, url, notes, cmd;
};

}  // namespace

void OldLayoutConverter::SetStepHook(std::function<void(Step)> hook) { StepHook<Step>::Set(std::move(hook)); }

QString OldLayoutConverter::WorkFile(const QString& databaseFile) { return Database::ConversionWorkFile(databaseFile); }

QString OldLayoutConverter::KeptName(const QString& databaseFile) {
    // For "pw.db" this tries "pw.db_old", then "pw.db_old 2", "pw.db_old 3" and so on, and takes
    // the first name nothing holds.
    QString kept = databaseFile + QStringLiteral("_old");
    for (int n = 2; Exists(kept); ++n)
        kept = databaseFile + QStringLiteral("_old %1").arg(n);
    return kept;
}

OldLayoutConverter::Fields OldLayoutConverter::ConvertFields(const QString& username, const QString& password,
                                                             const QString& email, const QString& additional1,
                                                             const QString& additional2, const QString& url) {
    Fields fields;
    const auto add = [&fields](const QString& name, const QString& value, bool masked) {
        // Skipping empty values keeps names, values and masks the same length, one item per field.
        if (value.isEmpty())
            return;
        fields.names.append(name);
        // Old columns could span lines; a packed value may not.
        fields.values.append(PackedFields::SingleLine(value));
        // Only the Password field is masked.
        fields.masks.append(masked ? QStringLiteral("True") : QStringLiteral("False"));
    };
    add(QStringLiteral("Username"), username, false);
    add(QStringLiteral("Password"), password, true);
    add(QStringLiteral("Email"), email, false);
    add(QStringLiteral("Additional1"), additional1, false);
    add(QStringLiteral("Additional2"), additional2, false);
    if (!url.isEmpty()) {
        // A non-empty URL goes either into the fields or into the entry's file, never both.
        if (IsWebAddress(url))
            add(QStringLiteral("URL"), url, false);
        else
            fields.file = url;
    }
    return fields;
}

void OldLayoutConverter::Say(const QString& line) const {
    if (Log)
        Log(line);
}

OldLayoutConverter::Outcome OldLayoutConverter::Run() {
    // A database name that is a symbolic link is converted where the file
    // really lies, as a move or a key change does: the link stays and leads
    // to the converted file, and the old one is kept beside that file.
    const QString canonical = QFileInfo(old_.DatabaseFile()).canonicalFilePath();
    // The canonical path is empty when it cannot be resolved, and the name as given is used
    // instead.
    const QString file = canonical.isEmpty() ? old_.DatabaseFile() : canonical;
    const QString work = WorkFile(file);
    // Held from before the file has its name until the new file bears the
    // database's name or is given up, so that a second copy starting
    // meanwhile does not take it for a leftover.
    LockedWorkFile workLock;
    QString problem;
    // Used once the lock may be held: the lock is released before the work file goes, and the
    // removal's own problem is dropped.
    const auto fail = [&](Outcome outcome) {
        workLock.Release();
        QString ignored;  // what brought us here is what the log says
        static_cast<void>(RemoveWork(work, &ignored));
        return outcome;
    };

    // Logs and closes the old database but leaves the work file, so it suits the steps before the
    // work file exists; later it is paired with fail.
    const auto refuse = [&](const QString& detail) {
        Say(QStringLiteral("There was an error when creating the database."));
        Say(detail);
        old_.Close();
        return Outcome::Failed;
    };
    // A leftover that cannot be removed ends the run before anything is created.
    if (!RemoveWork(work, &problem))
        return refuse(problem);
    if (!workLock.CreateAt(work))
        return refuse(QStringLiteral("%1: %2").arg(work, FileSystem::ErrorText(errno)));
    Database fresh;
    fresh.SetDatabaseFile(work);
    // Keyed before its first page is written: not one page of the copy is in the clear.
    fresh.SetEncryptionKey(old_.EncryptionKey());
    if (!fresh.CreateDatabaseFile()) {
        // refuse only logs and closes here; fail does the cleanup.
        refuse(fresh.ErrorMessage());
        return fail(Outcome::Failed);
    }
    Say(QStringLiteral("New database created."));
    StepHook<Step>::Reached(Step::Created);
    const bool built = Build(fresh);
    // Both connections close whether or not Build succeeded, so the old database is closed on
    // every path that gets this far.
    fresh.Close();
    old_.Close();
    if (!built)
        return fail(Outcome::Failed);
    StepHook<Step>::Reached(Step::Filled);
    // The filled work file is removed too, and the old file keeps the name.
    if (!Swap(file, work))
        return fail(Outcome::RenameFailed);
    return Outcome::Converted;
}

bool OldLayoutConverter::Build(Database& fresh) {
    if (!Schema(fresh).Create()) {
        Say(QStringLiteral("Unable to open the new database."));
        Say(fresh.ErrorMessage());
        return false;
    }
    Say(QStringLiteral("Processing records..."));
    std::unique_ptr<RecordSet> categories = old_.SQLSelect(QStringLiteral("SELECT ID, Category FROM Categories"));
    // Entries are only queried when the category query worked.
    std::unique_ptr<RecordSet> rows =
        categories ? old_.SQLSelect(QStringLiteral("SELECT Description, Username, Password, Email, Additional1, "
                                                   "Additional2, URL, Notes, Cmd, CategoryID FROM Passwords"))
                   : nullptr;
    if (!categories || !rows) {
        Say(QStringLiteral("Unable to access database."));
        Say(old_.ErrorMessage());
        return false;
    }

    // One pass over the entries, kept in query order within each category.
    QHash<QString, QList<OldEntry>> byCategory;
    for (; !rows->IsEOF(); rows->MoveNext()) {
        byCategory[rows->IdxField(10).StringValue()].append(
            {rows->IdxField(1).StringValue(), rows->IdxField(2).StringValue(), rows->IdxField(3).StringValue(),
             rows->IdxField(4).StringValue(), rows->IdxField(5).StringValue(), rows->IdxField(6).StringValue(),
             rows->IdxField(7).StringValue(), rows->IdxField(8).StringValue(), rows->IdxField(9).StringValue()});
    }
    // All rows read, including those whose category does not exist; they are never inserted.
    const int allEntries = rows->RowCount();
    rows->Close();

    // Example: three entries in category 1, one in 2 and one naming a missing 9 give an expected
    // count of 4 and, at the end, one entry left out.
    int expectedEntries = 0;
    for (; !categories->IsEOF(); categories->MoveNext())
        expectedEntries += int(byCategory.value(categories->IdxField(1).StringValue()).size());
    if (Progress)
        Progress(0, expectedEntries);

    int done = 0;
    // The first category set was read to its end, so it is queried again; a failed query ends the
    // loop with a null set, caught below.
    for (categories = old_.SQLSelect(QStringLiteral("SELECT ID, Category FROM Categories"));
         categories && !categories->IsEOF(); categories->MoveNext()) {
        DatabaseRecord category;
        category.SetColumn(QStringLiteral("Category"), categories->IdxField(2).StringValue());
        if (!fresh.InsertRecord(QStringLiteral("Categories"), category)) {
            Say(QStringLiteral("Unable to add new category."));
            Say(fresh.ErrorMessage());
            return false;
        }
        ++categories_;
        // Entries point at the category's new row ID, not its old one.
        const QString newId = QString::number(fresh.LastRowID());
        for (const OldEntry& old : byCategory.value(categories->IdxField(1).StringValue())) {
            const Fields fields =
                ConvertFields(old.username, old.password, old.email, old.additional1, old.additional2, old.url);
            DatabaseRecord entry;
            entry.SetColumn(QStringLiteral("Description"), old.description);
            entry.SetColumn(QStringLiteral("FieldName"), fields.names.join(kEndOfLine));
            entry.SetColumn(QStringLiteral("FieldValue"), fields.values.join(kEndOfLine));
            entry.SetColumn(QStringLiteral("FieldMask"), fields.masks.join(kEndOfLine));
            entry.SetColumn(QStringLiteral("File"), fields.file);
            entry.SetColumn(QStringLiteral("Notes"), old.notes);
            entry.SetColumn(QStringLiteral("Cmd"), old.cmd);
            entry.SetColumn(QStringLiteral("CategoryID"), newId);
            if (!fresh.InsertRecord(QStringLiteral("Passwords"), entry)) {
                Say(QStringLiteral("Unable to add new password record."));
                Say(fresh.ErrorMessage());
                return false;
            }
            ++entries_;
            // With 250 entries, progress is reported at 100, 200 and 250.
            if (Progress && (++done % 100 == 0 || done == expectedEntries))
                Progress(done, expectedEntries);
        }
    }
    if (!categories) {
        Say(QStringLiteral("Unable to access database."));
        Say(old_.ErrorMessage());
        return false;
    }
    if (!fresh.Commit()) {
        Say(QStringLiteral("Unable to save the new database."));
        Say(fresh.ErrorMessage());
        return false;
    }
    // A count that differs from the expected one fails the run even after the commit, and Run then
    // removes the work file.
    if (entries_ != expectedEntries) {
        Say(QStringLiteral("Not every password record was converted."));
        return false;
    }
    Say(QStringLiteral("%1 categories and %2 passwords converted.").arg(categories_).arg(entries_));
    // Left out means rows read minus rows written.
    if (const int leftOut = allEntries - entries_; leftOut == 1)
        Say(QStringLiteral("1 password belonged to no category and was left out."));
    else if (leftOut > 1)
        Say(QStringLiteral("%1 passwords belonged to no category and were left out.").arg(leftOut));
    return true;
}

// The old file keeps a second name before the new one takes the first, so
// that some complete database bears the name at every moment.
bool OldLayoutConverter::Swap(const QString& file, const QString& work) {
    const QString kept = KeptName(file);
    const QByteArray nativeFile = Native(file);
    // A hard link gives the old file its second name without a copy; when linking fails, the old
    // file is renamed to the kept name instead.
    const bool linked = ::link(nativeFile.constData(), Native(kept).constData()) == 0;
    if (!linked && std::rename(nativeFile.constData(), Native(kept).constData()) != 0)
        return false;
    // The kept name is flushed to disk before the work file takes the database's name.
    FileSystem::SyncFolder(QFileInfo(file).absolutePath());
    StepHook<Step>::Reached(Step::OldKept);
    if (std::rename(Native(work).constData(), nativeFile.constData()) != 0) {
        // Undoes the first step: a renamed old file gets its name back, and a linked one only
        // loses its extra name.
        if (!linked)
            std::rename(Native(kept).constData(), nativeFile.constData());
        else
            ::unlink(Native(kept).constData());
        FileSystem::SyncFolder(QFileInfo(file).absolutePath());
        return false;
    }
    FileSystem::SyncFolder(QFileInfo(file).absolutePath());
    StepHook<Step>::Reached(Step::Swapped);
    return true;
}
