/*
 * Gives each connection one exchange: acceptConnections() wires up the socket, and answer() waits
 * for a full line, runs the callback on a match and writes back what it returned. An unknown line
 * is closed without a reply. This all runs from signals, so the thread needs a running event loop,
 * and a slow callback delays other callers.
 */
#include "platform/instance_activation_server.h"

#include <QLocalSocket>
#include <QTimer>

namespace erp {

namespace {

// A request is one short line; anything longer is not ours.
constexpr qint64 kMaxRequestBytes = 64;
// A caller that connects and says nothing is dropped after this long.
constexpr int kIdleTimeoutMs = 3000;

} // namespace

InstanceActivationServer::InstanceActivationServer(RaiseWindow raiseWindow, QObject *parent)
    : QObject(parent), m_raiseWindow(std::move(raiseWindow))
{
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceActivationServer::acceptConnections);
}

InstanceActivationServer::~InstanceActivationServer()
{
    m_server.close();
}

bool InstanceActivationServer::listen(const QString &serverName)
{
    if (serverName.isEmpty())
        return false;
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(serverName))
        return true;
    // Only a name already in use is worth a second try; after another error, removing the socket
    // would not help.
    if (m_server.serverError() != QAbstractSocket::AddressInUseError)
        return false;
    QLocalServer::removeServer(serverName);
    return m_server.listen(serverName);
}

QString InstanceActivationServer::errorString() const
{
    return m_server.errorString();
}

void InstanceActivationServer::acceptConnections()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
        // With the socket as context, the timer is dropped if the socket is deleted first.
        QTimer::singleShot(kIdleTimeoutMs, socket, [socket] { socket->abort(); });
        // Bytes that came before readyRead was connected raise no signal here, so they are read
        // now.
        if (socket->bytesAvailable() > 0)
            answer(socket);
    }
}

void InstanceActivationServer::answer(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        // No newline yet: 64 bytes still wait for more, 65 end the connection.
        if (socket->bytesAvailable() > kMaxRequestBytes)
            socket->abort();
        return;
    }
    const QByteArray request = socket->readLine(kMaxRequestBytes + 1);
    if (request == raiseRequest()) {
        const bool visible = m_raiseWindow && m_raiseWindow();
        socket->write(visible ? visibleReply() : hiddenReply());
    }
    // Sends what was written, then closes.
    socket->disconnectFromServer();
}

} // namespace erp

#include "moc_instance_activation_server.cpp"
