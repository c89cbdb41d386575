#pragma once

#include <QObject>
#include <QThread>

class CardDavClient;

// A CardDAV client on a thread of its own, so that waiting for the server and reading its
// answers never holds up the window. Set the client up before its first request; it is used
// through SyncEngine, which hands every call over to this thread and every answer back.
// Destroying this drops the client's requests, without calling anybody back, and ends the
// thread before it returns.
class ClientThread : public QObject
{
    Q_OBJECT
public:
    explicit ClientThread(QObject* parent = nullptr);
    ~ClientThread() override;

    CardDavClient& client() { return *m_client; }

private:
    QThread m_thread;
    CardDavClient* m_client;
};
