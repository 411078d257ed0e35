#pragma once

#include <QList>
#include <QString>

#include <utility>

// The preferences file: one "key=value" line per key, read once and kept
// (read again only when the file is another one, after this program or the
// user wrote it) and rewritten whole at every change (a work file beside
// it, flushed to the disk, renamed over it), so that a kill leaves the old
// file or the new one, and the next start removes the work file. Keys match
// regardless of case.
namespace SupPrefs {

// "" when the key, its value or the file is missing, and on any failure.
QString GetPref(const QString& key);
// Replaces the value of the key's first line or appends the key. False when
// the file cannot be read or written; it is then as it was.
bool PutPref(const QString& key, const QString& value);
// Stores each key's value as PutPref does, in order and in one write: all
// of them, or none (false, the file as it was).
bool PutPrefs(const QList<std::pair<QString, QString>>& values);
// Appends, in one write, each key that has no line yet with its value;
// keys already there keep theirs. False as for PutPref.
bool PutMissingPrefs(const QList<std::pair<QString, QString>>& defaults);
// A yes/no preference is stored as "True" or "False". "True" in any case reads
// as true; anything else, a missing key included, as false.
bool PrefIsTrue(const QString& key);
bool PutPrefBool(const QString& key, bool value);
// The stored text of a yes/no value: "True" or "False".
QString BoolText(bool value);

// What the user is told when `what` (the subject of the sentence, "The new
// location") could not be written to the preferences file: the sentence
// without its end, which the caller gives.
QString NotStoredText(const QString& what);

// Absolute path of the preferences file when it exists, else "".
QString PrefFileName();

// Where the work files made away from the database are noted (see
// WorkFileRecord): beside the preferences file, named after it.
QString WorkFileRecordName();
// Where a move of the database notes its steps (see MoveJournal): beside
// the preferences file, named after it.
QString MoveJournalName();
// Removes what a killed run left of the work files these three are written
// through (never one a running copy still writes). False, with *problem
// set, when one stays behind.
bool RemoveStaleWorkFiles(QString* problem);

// The folder holding the preferences file (and the default data folder),
// ending with "/"; created with mode 0700 when missing. "" when it cannot be had.
QString PrefsFolder();

// Tests point the store elsewhere; "" restores the user's folder and the
// executable's own name.
void SetLocationOverride(const QString& folder, const QString& fileName = QString());

}  // namespace SupPrefs
