/*
 * Sets SecureCode on the Passwords row with the given ID; nothing here commits.
 */
#include "data/SecureCodeWriter.h"

#include "database/Database.h"

bool SecureCodeWriter::Write(qint64 entryId, const QString& code) {
    return db_.SQLExecute(QStringLiteral("UPDATE Passwords SET SecureCode = ? WHERE ID = ?"), {code, entryId});
}
