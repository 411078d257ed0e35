#pragma once

#include <QString>

// The preferences file: one "key=value" line per key, read at every use and
// rewritten whole at every change. Keys match regardless of case.
namespace SupPrefs {

// "" when the key, its value or the file is missing, and on any failure.
QString GetPref(const QString& key);
// Replaces the value of the key's first line or appends the key; failures are silent.
void PutPref(const QString& key, const QString& value);
// A yes/no preference is stored as "True" or "False". "True" in any case reads
// as true; anything else, a missing key included, as false.
bool PrefIsTrue(const QString& key);
void PutPrefBool(const QString& key, bool value);

// Absolute path of the preferences file when it exists, else "".
QString PrefFileName();

// The folder holding the preferences file (and the default data folder),
// ending with "/"; created with mode 0700 when missing. "" when it cannot be had.
QString PrefsFolder();

// Tests point the store elsewhere; "" restores the user's folder and the
// executable's own name.
void SetLocationOverride(const QString& folder, const QString& fileName = QString());

}  // namespace SupPrefs
