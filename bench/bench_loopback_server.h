#pragma once

// A small JSON server on 127.0.0.1 in a child process, for benchmarks that
// time the client side of company-server screens: the child alone reads the
// data set and answers, so the parent's figures are the client's alone.

#include "bench_http_request.h"

#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <nlohmann/json.hpp>

#include <ctime>
#include <functional>
#include <memory>
#include <unistd.h>

// CPU time of the calling thread in milliseconds.
inline double benchThreadMillis()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

template <typename F> double benchUiMillis(F &&body)
{
    const double start = benchThreadMillis();
    body();
    return benchThreadMillis() - start;
}

// Answers every request with 200 and the JSON object its function gives.
class BenchJsonServer : public QTcpServer {
public:
    using Answer = std::function<nlohmann::ordered_json(const BenchHttpRequest &)>;

    explicit BenchJsonServer(Answer answer) : m_answer(std::move(answer))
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
        const std::string text = m_answer(*taken).dump();
        QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                           "Content-Length: " +
                           QByteArray::number(qsizetype(text.size())) + "\r\n\r\n";
        reply += QByteArray::fromStdString(text);
        socket->write(reply);
        socket->disconnectFromHost();
    }

    Answer m_answer;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// Forks a child that builds its answer function (reading what it needs) and
// serves it until killed; answers the child's pid and sets the port (0 when
// the server did not start).
inline pid_t startBenchJsonServer(int argc, char **argv, const std::function<BenchJsonServer::Answer()> &build,
                                  quint16 *port)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        QCoreApplication app(argc, argv);
        BenchJsonServer server(build());
        quint16 listening = 0;
        if (server.listen(QHostAddress::LocalHost, 0) && server.serverPort() != 0)
            listening = server.serverPort();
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
