/*
 * Converts between Qt values and the SQLCipher engine: binds QVariant parameters, reads columns
 * back as variants, quotes identifiers and keys connections. For an encrypted file, keySalt reads
 * the salt from the file's first bytes, and deriveRawKey runs the engine's default PBKDF2 on the
 * password with that salt to produce the raw key text the engine accepts in a password's place.
 * Password and key bytes are wiped once used, and createPrivateFile makes files only their owner
 * can use.
 */
#include "database/DatabaseSupport.h"

#include "platform/SecretText.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace {

// The engine's defaults for a key made from a password: PBKDF2-HMAC-SHA1,
// 64,000 rounds, a 32-byte key and the 16-byte salt at the file's start.
constexpr int kKeyBytes = 32;
constexpr int kSaltBytes = 16;
constexpr int kDerivationRounds = 64000;

// Writes two lowercase hex digits per byte, high nibble first, so count bytes fill 2*count
// characters; the byte 0xA7 becomes "a7". The caller sizes the buffer.
void putHex(const unsigned char* bytes, int count, char16_t* to) {
    static constexpr char16_t digits[] = u"0123456789abcdef";
    for (int i = 0; i < count; ++i) {
        *to++ = digits[bytes[i] >> 4];
        *to++ = digits[bytes[i] & 0xf];
    }
}

}  // namespace

namespace DatabaseSupport {

// Doubles each embedded quote and wraps the name in quotes, so my"col becomes "my""col" and cannot
// end the identifier early.
QString quoteIdentifier(QString name) { return u'"' + name.replace(u'"', QLatin1String("\"\"")) + u'"'; }

// Returns the engine's result code for the bind. Bools bind as the integers 0 or 1, and every
// integer type goes through toLongLong.
int bindValue(sqlite3_stmt* statement, int index, const QVariant& value) {
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr)
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int64(statement, index, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // An empty byte array binds a zero-length blob, so the parameter is still a blob.
        if (bytes.isEmpty())
            return sqlite3_bind_zeroblob(statement, index, 0);
        // SQLITE_TRANSIENT makes the engine copy the bytes, which is needed because the local
        // array is freed on return.
        return sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    // Any other type binds as its toString() text.
    default: {
        // Never a null pointer: that would bind NULL instead of "".
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(statement, index, text.isEmpty() ? "" : text.constData(), int(text.size()),
                                 SQLITE_TRANSIENT);
    }
    }
}

// NULL, and any storage class not listed, yields an invalid QVariant, which bindValue binds back
// as NULL.
QVariant columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                          sqlite3_column_bytes(statement, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                                   sqlite3_column_bytes(statement, column)));
    default:
        return {};
    }
}

// A null pointer gives a null QString.
QString utf8Text(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// An empty key leaves the connection unkeyed and reports success. The UTF-8 copy is wiped whether
// or not keying succeeded.
int applyKey(sqlite3* handle, QStringView key) {
    if (key.isEmpty())
        return SQLITE_OK;
    QByteArray bytes = key.toUtf8();
    const int rc = sqlite3_key(handle, bytes.constData(), int(bytes.size()));
    SecretText::Wipe(bytes);
    return rc;
}

QByteArray keySalt(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray salt = file.read(kSaltBytes);
    // A plain database begins with the 16 bytes of kPlainHeader, NUL included, which would
    // otherwise be read as a salt.
    if (salt.size() != kSaltBytes || salt == QByteArray(kPlainHeader, sizeof kPlainHeader))
        return {};
    return salt;
}

// Derives nothing for an empty password or a salt that is not exactly 16 bytes.
bool deriveRawKey(QStringView password, const QByteArray& salt, SecretText& rawKey) {
    if (password.isEmpty() || salt.size() != kSaltBytes)
        return false;
    // The password's bytes exactly as applyKey hands them to the engine.
    QByteArray bytes = password.toUtf8();
    unsigned char key[kKeyBytes];
    const bool derived = PKCS5_PBKDF2_HMAC_SHA1(bytes.constData(), int(bytes.size()),
                                                reinterpret_cast<const unsigned char*>(salt.constData()), kSaltBytes,
                                                kDerivationRounds, kKeyBytes, key) == 1;
    SecretText::Wipe(bytes);
    if (derived) {
        // Holds x, a quote, 64 hex digits of key, 32 of salt and the closing quote: 2*(32+16)+3 =
        // 99 characters, with no terminator because the view is given its length.
        char16_t text[2 * (kKeyBytes + kSaltBytes) + 3];
        text[0] = u'x';
        text[1] = u'\'';
        putHex(key, kKeyBytes, text + 2);
        putHex(reinterpret_cast<const unsigned char*>(salt.constData()), kSaltBytes, text + 2 + 2 * kKeyBytes);
        text[std::size(text) - 1] = u'\'';
        rawKey.Set(QStringView(text, qsizetype(std::size(text))));
        // OPENSSL_cleanse is not optimised away the way a plain memset of a dying buffer can be.
        OPENSSL_cleanse(text, sizeof text);
    }
    // The key is cleansed whether or not the derivation succeeded.
    OPENSSL_cleanse(key, sizeof key);
    return derived;
}

// Reads errno, so it must be called before any other call can change it.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Writes problem only on failure. O_EXCL fails on any existing name, and O_NOFOLLOW fails when the
// last part of the path is a symbolic link.
bool createPrivateFile(const QString& path, QString* problem) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *problem = systemError();
        return false;
    }
    ::fchmod(fd, 0600);  // whatever the umask
    ::close(fd);
    return true;
}

}  // namespace DatabaseSupport
