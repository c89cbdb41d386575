#include "sync/ClientThread.h"

#include "sync/CardDavClient.h"

ClientThread::ClientThread(QObject* parent) : QObject(parent), m_client(new CardDavClient)
{
    m_thread.setObjectName(QStringLiteral("CardDAV"));
    m_client->moveToThread(&m_thread);
    m_thread.start();
}

ClientThread::~ClientThread()
{
    // The client and its network objects belong to the thread: they go there, and only then
    // does the thread stop, so that no answer arrives for a caller that has gone.
    QMetaObject::invokeMethod(
        m_client, [client = m_client] { delete client; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}
