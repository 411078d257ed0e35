#include "platform/InstanceChannel.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>

#include <unistd.h>

namespace {
const QByteArray kReopen = QByteArrayLiteral("reopen\n");
}

InstanceChannel::InstanceChannel(const QString& name, QObject* parent) : QObject(parent), name_(name) {}

InstanceChannel::~InstanceChannel() {
    if (server_)
        server_->close();
}

QString InstanceChannel::DefaultName() {
    return QStringLiteral("brindlecove-passwords-%1").arg(static_cast<qulonglong>(getuid()));
}

bool InstanceChannel::SendReopen(int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kReopen);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    return true;
}

bool InstanceChannel::Listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // A stale socket left by a crashed run: nobody answered SendReopen.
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
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // The request may arrive in pieces; anything longer or different is refused.
            QByteArray request = socket->property("request").toByteArray() + socket->readAll();
            if (kReopen.startsWith(request) && request.size() < kReopen.size()) {
                socket->setProperty("request", request);
                return;
            }
            if (request == kReopen)
                emit ReopenRequested();
            socket->disconnectFromServer();
        });
    }
}
