#pragma once

#include <QByteArray>
#include <QString>

// What the file operations that go past Qt to the system calls share.
namespace FileSystem {

// A path as the system calls take it.
QByteArray Native(const QString& path);

// The system's text for an error number, for a message.
QString ErrorText(int error);

// Flushes the names in a folder (a file made, renamed or removed) to the disk.
void SyncFolder(const QString& folder);

}  // namespace FileSystem
