#pragma once

#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// Helpers shared by the files that implement Database.
namespace DatabaseSupport {

// Work files sit beside the database, named after it.
inline constexpr char kRekeySuffix[] = ".rekey";  // the re-keyed (or decrypted) export
inline constexpr char kNewSuffix[] = ".new";      // a new database being made

QString quoteIdentifier(QString name);
int bindValue(sqlite3_stmt* statement, int index, const QVariant& value);
QVariant columnValue(sqlite3_stmt* statement, int column);
QString utf8Text(const char* text);
int applyKey(sqlite3* handle, QStringView key);
QString systemError();
// A new, empty file only this user can read and write; never through a link.
bool createPrivateFile(const QString& path, QString* problem);

}  // namespace DatabaseSupport
