#include "platform/Desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace Desktop {
namespace {
Recorder* activeRecorder = nullptr;
}

void SetRecorder(Recorder* recorder) { activeRecorder = recorder; }

bool ShowURL(const QString& url) {
    if (activeRecorder) {
        activeRecorder->urls << url;
        return true;
    }
    return QDesktopServices::openUrl(QUrl(url));
}

bool LaunchFile(const QString& path) {
    if (activeRecorder) {
        activeRecorder->launches << path;
        return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void Beep() {
    if (activeRecorder) {
        ++activeRecorder->beeps;
        return;
    }
    QApplication::beep();
}

void SetClipboardText(const QString& text) {
    auto* mime = new QMimeData;
    mime->setText(text);
    mime->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

QString ClipboardText() { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); }

void ClearClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->clear(QClipboard::Selection);
}

}  // namespace Desktop
