#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// Keeps one running copy per user: a second start asks the running one to
// show itself ("reopen") over a local socket only this user can reach, and
// exits. Nothing but that one request is accepted.
class InstanceChannel : public QObject {
    Q_OBJECT

public:
    explicit InstanceChannel(const QString& name, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // True when a running copy took the request.
    bool SendReopen(int timeoutMs = 1000) const;
    // Starts listening; false when the name cannot be had.
    bool Listen();

    // The per-user socket name for the program.
    static QString DefaultName();

signals:
    void ReopenRequested();

private:
    void AcceptConnection();

    QString name_;
    QLocalServer* server_ = nullptr;
};
