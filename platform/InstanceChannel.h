#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// A second start with the same preferences folder asks the running copy to
// show itself ("reopen") over a local socket only this user can reach, and
// exits once the running copy has answered. Nothing but that one request is
// accepted. Which copy runs is settled by the database's lock (see
// App::ClaimDatabase), not by the socket.
class InstanceChannel : public QObject {
    Q_OBJECT

public:
    explicit InstanceChannel(const QString& name, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // True when a running copy took the request and said so within the
    // time given; a listener that stays silent does not count.
    [[nodiscard]] bool SendReopen(int timeoutMs = 1500) const;
    // Starts listening; false when the name cannot be had. With
    // `takeOver`, a socket left at the name is taken over: only for the
    // holder of the database's lock, when whoever made that socket is gone.
    [[nodiscard]] bool Listen(bool takeOver = true);

    // The socket for the program run with this preferences folder: in
    // $XDG_RUNTIME_DIR when that is a private folder of this user, else in
    // the preferences folder itself; named after the folder's canonical
    // path, so two homes are two programs.
    static QString NameFor(const QString& prefsFolder);

Q_SIGNALS:
    // Raised from the event loop after the request's socket has been dealt
    // with, so a receiver may run modal windows.
    void ReopenRequested();

private:
    void AcceptConnection();
    void ReadRequest(QLocalSocket* socket);

    QString name_;
    QLocalServer* server_ = nullptr;
};
