#pragma once

#include <QString>
#include <QStringList>

// The program's only doors to the desktop: opening URLs and files, the
// clipboard and the bell. Tests install a recorder to see what went out
// without a browser, a file manager or a speaker.
namespace Desktop {

struct Recorder {
    QStringList urls;      // every ShowURL
    QStringList launches;  // every LaunchFile
    int beeps = 0;
};

// While a recorder is installed nothing reaches the desktop (the clipboard
// still does: tests read it back).
void SetRecorder(Recorder* recorder);

bool ShowURL(const QString& url);
bool LaunchFile(const QString& path);
void Beep();

// Copied secrets carry the password-manager hint so clipboard managers
// do not keep a history of them.
void SetClipboardText(const QString& text);
QString ClipboardText();
void ClearClipboard();

}  // namespace Desktop
