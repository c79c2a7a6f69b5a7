#pragma once

// A company-server route for the benchmarks, served from a child process so
// that its work (reading the data set, filtering, writing JSON) never counts
// as the client's: every request gets the handler's JSON answer with 200.

#include "bench_http_request.h"

#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <functional>
#include <unistd.h>

// CPU time of the calling thread in milliseconds.
inline double benchThreadMillis()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

class BenchJsonServer : public QTcpServer {
public:
    using Handler = std::function<nlohmann::ordered_json(const BenchHttpRequest &)>;

    explicit BenchJsonServer(Handler handler) : m_handler(std::move(handler))
    {
        connect(this, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const std::optional<BenchHttpRequest> taken = takeHttpRequest(buffer);
        if (!taken)
            return;
        m_buffers.remove(socket);
        const std::string text = m_handler(*taken).dump();
        QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                           "Content-Length: " +
                           QByteArray::number(qsizetype(text.size())) + "\r\n\r\n";
        reply += QByteArray::fromStdString(text);
        socket->write(reply);
        socket->disconnectFromHost();
    }

    Handler m_handler;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Forks a child that builds the handler (the child alone reads the data set)
// and serves it on 127.0.0.1; the child's id (-1 when it could not start),
// with its port in `port` (0 when it does not listen).
inline pid_t startBenchJsonServer(int argc, char **argv, const char *what,
                                  const std::function<BenchJsonServer::Handler(int, char **)> &makeHandler,
                                  quint16 *port)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        QCoreApplication app(argc, argv);
        BenchJsonServer server(makeHandler(argc, argv));
        quint16 listening = 0;
        if (server.listen(QHostAddress::LocalHost, 0) && server.serverPort() != 0)
            listening = server.serverPort();
        std::fprintf(stderr, "serving %s\n", what);
        if (write(fds[1], &listening, sizeof listening) != sizeof listening)
            _exit(1);
        close(fds[1]);
        app.exec();
        _exit(0);
    }
    close(fds[1]);
    if (read(fds[0], port, sizeof *port) != sizeof *port)
        *port = 0;
    close(fds[0]);
    return child;
}
