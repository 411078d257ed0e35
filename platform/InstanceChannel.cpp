#include "platform/InstanceChannel.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QVariant>

#include <unistd.h>

namespace {

// The request, and the running copy's answer to it.
const QByteArray kReopen = QByteArrayLiteral("reopen\n");

// $XDG_RUNTIME_DIR counts only when it is a folder of this user that nobody
// else may enter.
QString PrivateRuntimeFolder() {
    const QString path = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (!info.isDir() || info.ownerId() != getuid() || (info.permissions() & others))
        return QString();
    return info.absoluteFilePath();
}

}  // namespace

InstanceChannel::InstanceChannel(const QString& name, QObject* parent) : QObject(parent), name_(name) {}

InstanceChannel::~InstanceChannel() {
    if (server_)
        server_->close();
}

QString InstanceChannel::NameFor(const QString& prefsFolder) {
    QString canonical = QFileInfo(prefsFolder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QFileInfo(prefsFolder).absoluteFilePath());
    const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    const QString file = QStringLiteral("brindlecove-passwords-") + QString::fromLatin1(digest.left(16));
    QString folder = PrivateRuntimeFolder();
    if (folder.isEmpty())
        folder = canonical;
    return QDir(folder).filePath(file);
}

bool InstanceChannel::SendReopen(int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return false;
    socket.write(kReopen);
    QByteArray answer;
    while (answer.size() < kReopen.size() && !deadline.hasExpired()) {
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
        else if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        answer += socket.readAll();
    }
    answer += socket.readAll();
    socket.abort();
    return answer == kReopen;
}

bool InstanceChannel::Listen(bool takeOver) {
    // Listening with access options puts the new socket in place by a
    // rename, over whatever is at the name: look first.
    if (!takeOver && QFileInfo(name_).exists())
        return false;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // Left by a crashed run, or held by a copy that did not answer.
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_))
            return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::AcceptConnection);
    return true;
}

void InstanceChannel::AcceptConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
    }
}

void InstanceChannel::ReadRequest(QLocalSocket* socket) {
    // The request may arrive in pieces; anything longer or different is refused.
    const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    if (kReopen.startsWith(request) && request.size() < kReopen.size()) {
        socket->setProperty("request", request);
        return;
    }
    const bool reopen = request == kReopen;
    if (reopen)
        socket->write(kReopen);
    // Closing may delete the socket (once the event loop turns); it is not
    // used again below.
    socket->disconnectFromServer();
    // The receiver may run a modal window with a nested event loop: it must
    // not run inside this socket's slot.
    if (reopen)
        QTimer::singleShot(0, this, [this] { Q_EMIT ReopenRequested(); });
}
