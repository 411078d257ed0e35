#include "platform/Desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QUrl>

namespace Desktop {
namespace {
Recorder* activeRecorder = nullptr;

// The target is one argument of its own, never read by a shell, and never
// begins with "-". The opener may live as long as the program it starts
// (xdg-open waits for the viewer on a desktop without its own opener): it
// keeps no pipe to this program, so a viewer that writes after the program
// has quit goes on.
void OpenWithOpener(const QString& target, QObject* context, std::function<void()> failed) {
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({target});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    const QPointer<QObject> caller(context);
    const auto report = [opener, caller, failed = std::move(failed)](bool opened) {
        opener->deleteLater();
        if (!opened && caller && failed)
            failed();
    };
    QObject::connect(opener, &QProcess::finished, opener, [report](int code, QProcess::ExitStatus status) {
        report(status == QProcess::NormalExit && code == 0);
    });
    // A missing opener never finishes; once started, a crash is reported by finished.
    QObject::connect(opener, &QProcess::errorOccurred, opener, [report](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            report(false);
    });
    opener->start();
}
}  // namespace

void SetRecorder(Recorder* recorder) { activeRecorder = recorder; }

std::optional<QString> OpenerArgument(const QString& address) {
    const QUrl url(address, QUrl::TolerantMode);
    if (url.isValid() && !url.scheme().isEmpty()) {
        // A scheme starts with a letter, so neither form can pass for an option.
        const bool asItStands = QUrl(address, QUrl::StrictMode).isValid() &&
                                address.startsWith(url.scheme() + QLatin1Char(':'), Qt::CaseInsensitive);
        return asItStands ? address : url.toString(QUrl::FullyEncoded);
    }
    if (QDir::isAbsolutePath(address))
        return QDir::cleanPath(address);
    return std::nullopt;
}

bool ShowURL(const QString& url) { return ShowURL(url, nullptr, {}); }

bool LaunchFile(const QString& path) {
    if (activeRecorder) {
        activeRecorder->launches << path;
        return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool ShowURL(const QString& url, QObject* context, std::function<void()> failed) {
    const std::optional<QString> argument = OpenerArgument(url);
    if (!argument)
        return false;
    if (activeRecorder) {
        activeRecorder->urls << *argument;
        return true;
    }
    OpenWithOpener(*argument, context, std::move(failed));
    return true;
}

void LaunchFile(const QString& path, QObject* context, std::function<void()> failed) {
    if (activeRecorder) {
        activeRecorder->launches << path;
        return;
    }
    // Absolute, so the opener never takes the name for one of its options.
    OpenWithOpener(QFileInfo(path).absoluteFilePath(), context, std::move(failed));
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
