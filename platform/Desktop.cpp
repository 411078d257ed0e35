#include "platform/Desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QUrl>

namespace Desktop {
namespace {
Recorder* activeRecorder = nullptr;

// xdg-open says 3 when no program opens that kind of document.
constexpr int kNoProgramExit = 3;
// Long enough for a desktop to hand the document to its viewer or for a
// viewer to fail as it starts; not as long as a viewer may stay open.
int answerWindowMs = 5000;

// The target is one argument of its own, never read by a shell, and never
// begins with "-". The opener may live as long as the program it starts
// (xdg-open waits for the viewer on a desktop without its own opener): it
// keeps no pipe to this program, so a viewer that writes after the program
// has quit goes on.
void OpenWithOpener(const QString& target, QObject* context, std::function<void(Failure)> failed) {
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({target});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    const QPointer<QObject> caller(context);
    QElapsedTimer asked;
    asked.start();
    const auto report = [opener, caller, asked, failed = std::move(failed)](std::optional<Failure> failure) {
        opener->deleteLater();
        if (!failure || !caller || !failed)
            return;
        // Past the window the user has moved on: a viewer that ends badly
        // long after it showed the document is no failure to open it. "No
        // program" means nothing was shown, however long the opener took.
        if (*failure == Failure::NoProgram || asked.elapsed() <= answerWindowMs)
            failed(*failure);
    };
    QObject::connect(opener, &QProcess::finished, opener, [report](int code, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && code == 0)
            report(std::nullopt);
        else
            report(status == QProcess::NormalExit && code == kNoProgramExit ? Failure::NoProgram : Failure::Failed);
    });
    // A missing opener never finishes; once started, a crash is reported by
    // finished. Queued: the failure may be known inside start(), and the
    // caller's window goes on before anything is said.
    QObject::connect(
        opener, &QProcess::errorOccurred, opener,
        [report](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                report(Failure::Failed);
        },
        Qt::QueuedConnection);
    opener->start();
}
}  // namespace

void SetRecorder(Recorder* recorder) { activeRecorder = recorder; }

bool IsAbsolutePath(const QString& path) { return path.startsWith(QLatin1Char('/')); }

std::optional<QString> OpenerArgument(const QString& address) {
    const QUrl url(address, QUrl::TolerantMode);
    if (url.isValid() && !url.scheme().isEmpty()) {
        // A scheme starts with a letter, so neither form can pass for an option.
        const bool asItStands = QUrl(address, QUrl::StrictMode).isValid() &&
                                address.startsWith(url.scheme() + QLatin1Char(':'), Qt::CaseInsensitive);
        return asItStands ? address : url.toString(QUrl::FullyEncoded);
    }
    if (IsAbsolutePath(address))
        return QDir::cleanPath(address);
    return std::nullopt;
}

bool ShowURL(const QString& url) { return ShowURL(url, nullptr, {}); }

bool ShowURL(const QString& url, QObject* context, std::function<void(Failure)> failed) {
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

bool LaunchFile(const QString& path, QObject* context, std::function<void(Failure)> failed) {
    // Absolute, so the opener never takes the name for one of its options,
    // nor looks for it in the folder the program was started in.
    if (!IsAbsolutePath(path))
        return false;
    const QString file = QDir::cleanPath(path);
    if (activeRecorder) {
        activeRecorder->launches << file;
        return true;
    }
    OpenWithOpener(file, context, std::move(failed));
    return true;
}

void SetAnswerWindow(int milliseconds) { answerWindowMs = milliseconds; }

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
