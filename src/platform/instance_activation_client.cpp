#include "platform/instance_activation_client.h"

#include "platform/instance_activation_server.h"

#include <QEventLoop>
#include <QLocalSocket>
#include <QTimer>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace erp {

InstanceActivationClient::Answer InstanceActivationClient::askToRaise(const QString &serverName, int timeoutMs)
{
    if (serverName.isEmpty())
        return Answer::NoAnswer;
#ifdef Q_OS_WIN
    // Windows lets only the foreground process (this new start) bring a
    // window to the front; hand that right to the running instance.
    AllowSetForegroundWindow(ASFW_ANY);
#endif
    QLocalSocket socket;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QByteArray reply;
    bool done = false;
    const auto finish = [&done, &loop] {
        done = true;
        loop.quit();
    };
    QObject::connect(&socket, &QLocalSocket::connected, &socket,
                     [&socket] { socket.write(InstanceActivationServer::raiseRequest()); });
    QObject::connect(&socket, &QLocalSocket::readyRead, &socket, [&socket, &reply, &finish] {
        reply += socket.readAll();
        if (reply.contains('\n') || reply.size() > 64)
            finish();
    });
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, finish);
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, finish);
    QObject::connect(&timer, &QTimer::timeout, &loop, finish);

    timer.start(qMax(0, timeoutMs));
    socket.connectToServer(serverName);
    // Connecting may fail, or even complete, before the loop runs; quit()
    // would then be lost.
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (socket.isOpen())
        reply += socket.readAll();
    socket.abort();

    const qsizetype lineEnd = reply.indexOf('\n');
    if (lineEnd < 0)
        return Answer::NoAnswer;
    const QByteArray line = reply.left(lineEnd + 1);
    if (line == InstanceActivationServer::visibleReply())
        return Answer::Visible;
    if (line == InstanceActivationServer::hiddenReply())
        return Answer::NotVisible;
    return Answer::NoAnswer;
}

} // namespace erp
