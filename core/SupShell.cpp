/*
 * Wraps the desktop opener so that each way of leaving the program (a document, an entry's launch
 * file, a web page, an e-mail, an entry's address) reports trouble in one message. The three
 * openers that take a context hand Desktop a callback that receives a Desktop::Failure and builds
 * the message from copies of the caller's lead sentence and the path or address. The message joins
 * three paragraphs: that sentence, a reason chosen by the failure's kind, and the text the user
 * can use by hand. OpenAddress uses the form of ShowURL that answers at once with a bool.
 */
#include "core/SupShell.h"

#include "core/Globals.h"
#include "platform/Desktop.h"

#include <QDir>
#include <QFileInfo>

namespace SupShell {

namespace {

// Two end-of-line sequences per join leave a blank line between parts; {"A", "B", "c"} gives A,
// blank line, B, blank line, c.
QString Paragraphs(const QStringList& parts) { return parts.join(Globals::EndOfLine + Globals::EndOfLine); }

// "No program" only where the opener says it found none: a viewer that
// failed, or a missing opener, is another matter for the user to look into.
QString Reason(Desktop::Failure failure, const QString& noProgram, const QString& failed) {
    return failure == Desktop::Failure::NoProgram ? noProgram : failed;
}

// The reason both file openers give for every failure kind other than NoProgram.
const QString kFileFailed = QStringLiteral("The desktop could not open it. Open this file yourself:");

}  // namespace

void OpenWithPreview(const QString& path, const QString& failure, QObject* context) {
    // Made absolute and native so that the message names a path the user can paste; a relative
    // "guide.pdf" becomes its full path under the current directory.
    const QString file = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // The callback may run after this call returns, so failure and file are captured by value, not
    // by reference.
    Desktop::LaunchFile(file, context, [failure, file](Desktop::Failure why) {
        Globals::ErrorMsg(Paragraphs({failure,
                                      Reason(why,
                                             QStringLiteral("The desktop found no program to open it (is a PDF viewer "
                                                            "installed?). Open this file yourself:"),
                                             kFileFailed),
                                      file}));
    });
}

void LaunchFile(const QString& file, QObject* context) {
    // An entry without a launch file does nothing and says nothing.
    if (file.isEmpty())
        return;
    const QString failure = QStringLiteral("Unable to open the launch file.");
    // Never resolved against the folder the program happened to start in.
    if (!Desktop::IsAbsolutePath(file)) {
        Globals::ErrorMsg(Paragraphs({failure,
                                      QStringLiteral("It is not a full path (one that begins with \"/\"), so it was "
                                                     "not handed to the desktop. Choose it again with the \"...\" "
                                                     "button of the entry editor:"),
                                      file}));
        return;
    }
    // QFileInfo::exists follows symbolic links, so a link whose target is gone is passed over
    // silently too.
    if (!QFileInfo::exists(file))
        return;
    Desktop::LaunchFile(file, context, [failure, file](Desktop::Failure why) {
        Globals::ErrorMsg(
            Paragraphs({failure,
                        Reason(why, QStringLiteral("The desktop found no program to open it. Open this file yourself:"),
                               kFileFailed),
                        file}));
    });
}

// The URL is handed over as given, with no path resolution, and the message shows it unchanged.
void OpenInBrowser(const QString& url, const QString& failure, QObject* context) {
    Desktop::ShowURL(url, context, [failure, url](Desktop::Failure why) {
        Globals::ErrorMsg(
            Paragraphs({failure,
                        Reason(why,
                               QStringLiteral("The desktop found no program to open it (is a web browser "
                                              "installed?). Open this address in a browser:"),
                               QStringLiteral("The desktop could not open it. Open this address in a browser:")),
                        url}));
    });
}

void WriteMail(const QString& address, const QString& failure, QObject* context) {
    // The scheme is added here, so `address` is a bare address and the message shows it without
    // "mailto:".
    Desktop::ShowURL(QStringLiteral("mailto:") + address, context, [failure, address](Desktop::Failure why) {
        Globals::ErrorMsg(
            Paragraphs({failure,
                        Reason(why,
                               QStringLiteral("The desktop found no program to write it (is an e-mail "
                                              "program installed?). Write to this address yourself:"),
                               QStringLiteral("The desktop could not start it. Write to this address yourself:")),
                        address}));
    });
}

void OpenAddress(const QString& address) {
    // A true return means the address was handed over and nothing more is said; only false reaches
    // the message.
    if (Desktop::ShowURL(address))
        return;
    // The address itself is not shown: a URL field may be a masked one.
    Globals::ErrorMsg(
        QStringLiteral("A web address was not opened: it does not begin with a scheme such as "
                       "\"https:\" or \"mailto:\", and it is not the full path of a file. Write the "
                       "scheme in front of the address, as in \"https://www.example.com\"."));
}

}  // namespace SupShell
