#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

// The program's only doors to the desktop: opening URLs and files, the
// clipboard and the bell. Tests install a recorder to see what went out
// without a browser, a file manager or a speaker.
namespace Desktop {

struct Recorder {
    QStringList urls;      // every address handed over by ShowURL, as the opener gets it
    QStringList launches;  // every file handed over by LaunchFile, as the opener gets it
    int beeps = 0;
};

// While a recorder is installed nothing reaches the desktop (the clipboard
// still does: tests read it back).
void SetRecorder(Recorder* recorder);

// A path that starts with "/". Qt takes ":name" for an absolute path too (one
// of its compiled-in resources), which the opener would look for in whatever
// folder it runs in.
bool IsAbsolutePath(const QString& path);

// What the opener is handed for an address: a URL with a scheme ("https:",
// "mailto:", "file:" …) as its text stands (percent-encoded only where the
// text is not a valid URL as it is, a space say), or a file's absolute path.
// Nothing for anything else, which the opener could take for one of its
// options ("-x", "--help") or for a file in whatever folder it runs in.
std::optional<QString> OpenerArgument(const QString& address);

// False, and nothing opened, when the address is not one OpenerArgument
// hands over; true means only that the desktop was asked.
bool ShowURL(const QString& url);

// How the desktop's opener (xdg-open) answered a request it could not carry out.
enum class Failure {
    NoProgram,  // no program opens that kind of document or address (it exited 3)
    Failed,     // anything else: the opener is missing, failed or was killed
};
// The same through xdg-open, whose answer they take without blocking:
// `failed` runs later, from the event loop, when the opener says it could not
// open the address or file, unless `context` is gone by then. "No program"
// counts whenever it comes: on a busy desktop the opener may take long to
// find there is none. Any other failure counts only while the user still
// waits for the document: xdg-open may wait for the viewer it started, which
// can end badly hours later.
bool ShowURL(const QString& url, QObject* context, std::function<void(Failure)> failed);
// False, and nothing opened, when the path is not absolute (IsAbsolutePath).
bool LaunchFile(const QString& path, QObject* context, std::function<void(Failure)> failed);
// How long after the request an answer other than "no program" still counts
// (tests make every answer late with -1); read when the answer comes.
void SetAnswerWindow(int milliseconds);
void Beep();

// Copied secrets carry the password-manager hint so clipboard managers
// do not keep a history of them.
void SetClipboardText(const QString& text);
QString ClipboardText();
void ClearClipboard();

}  // namespace Desktop
