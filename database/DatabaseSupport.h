#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

class SecretText;

struct sqlite3;
struct sqlite3_stmt;

// Helpers shared by the files that implement Database.
namespace DatabaseSupport {

inline constexpr char kPlainHeader[] = "SQLite format 3";  // 16 bytes with its NUL

QString quoteIdentifier(QString name);
int bindValue(sqlite3_stmt* statement, int index, const QVariant& value);
QVariant columnValue(sqlite3_stmt* statement, int column);
QString utf8Text(const char* text);
int applyKey(sqlite3* handle, QStringView key);
// The first bytes of an encrypted file: the salt its key was derived with.
// Empty when there is none to read (a missing, short or plain file).
QByteArray keySalt(const QString& path);
// The engine's own derivation of a key from a password, with its default
// settings, done here once and written as the raw key the engine takes in a
// password's place ("x'<key><salt>'" in hexadecimal): keyed with it, a
// connection skips the derivation. False when it could not be done.
bool deriveRawKey(QStringView password, const QByteArray& salt, SecretText& rawKey);
QString systemError();
// A new, empty file only this user can read and write; never through a link.
bool createPrivateFile(const QString& path, QString* problem);

}  // namespace DatabaseSupport
