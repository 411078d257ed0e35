#pragma once

#include <QString>

class QObject;

namespace SupShell {

// Opens a document (the user guide) with the desktop's viewer for its type,
// without waiting. When the desktop says it could not open it, a message
// starting with `failure` says so and names the file, so the user can open
// it another way.
void OpenWithPreview(const QString& path, const QString& failure, QObject* context);
// Opens an address in the desktop's browser, as above; the message names the address.
void OpenInBrowser(const QString& url, const QString& failure, QObject* context);
// Starts a message to `address` in the desktop's e-mail program, as above;
// the message names the address.
void WriteMail(const QString& address, const QString& failure, QObject* context);

// Opens an entry's launch file with the desktop's program for its type, without
// waiting. A file that is not a full path ("/…") is not handed over: the user
// is told so and which file it is. A full path that names nothing is passed
// over without a word. When the desktop says it could not open the file, the
// user is told as for the guide. Nothing is said once `context` is gone.
void LaunchFile(const QString& file, QObject* context);

// Opens an entry's web address (a URL field). One that is neither a URL with
// a scheme nor a file's full path is not opened, and the user is told why.
void OpenAddress(const QString& address);

}  // namespace SupShell
