#pragma once

// A small company server for the benchmarks of server screens: it answers
// every request with a JSON object made from the request's target, on
// 127.0.0.1, in a child process of its own (which alone reads the data set),
// so the figures of the screen are the client's alone.

#include "bench_http_request.h"

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_server_session.h"

#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

// CPU time of the calling thread in milliseconds.
inline double benchThreadMillis()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The UI thread's CPU time of one step.
template <typename F> double benchUiMillis(F &&body)
{
    const double start = benchThreadMillis();
    body();
    return benchThreadMillis() - start;
}

// A signed-in MD of a server of this API level, as the menus receive it.
inline erp::OstrelServerSession benchServerSession(int level)
{
    erp::OstrelServerSession session;
    session.accessToken = QStringLiteral("bench-token");
    session.user.id = 1;
    session.user.role = QStringLiteral("MD");
    session.user.branchScope = QStringLiteral("All Branches");
    session.capabilities.packageVersion = level;
    session.capabilities.baseApiVersion = level;
    session.capabilities.schemaTables = 70;
    return session;
}

using BenchAnswer = std::function<nlohmann::ordered_json(const QUrl &target)>;

class BenchJsonServer : public QTcpServer {
public:
    explicit BenchJsonServer(BenchAnswer answer) : m_answer(std::move(answer))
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
        const std::string text = m_answer(QUrl(QString::fromLatin1(taken->target))).dump();
        QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                           "Content-Length: " +
                           QByteArray::number(qsizetype(text.size())) + "\r\n\r\n";
        reply += QByteArray::fromStdString(text);
        socket->write(reply);
        socket->disconnectFromHost();
    }

    BenchAnswer m_answer;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// The server's child process, stopped and waited for when this goes.
class BenchChildServer {
public:
    BenchChildServer(pid_t pid, quint16 port) : m_pid(pid), m_port(port)
    {
        if (!ok())
            std::fprintf(stderr, "the benchmark server did not start (is there a data set?)\n");
    }
    ~BenchChildServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    BenchChildServer(const BenchChildServer &) = delete;
    BenchChildServer &operator=(const BenchChildServer &) = delete;

    bool ok() const { return m_pid > 0 && m_port != 0; }
    erp::OstrelServerConfig config() const
    {
        return erp::OstrelServerConfig::parse(QStringLiteral("http://127.0.0.1:%1/").arg(m_port), true);
    }

private:
    pid_t m_pid;
    quint16 m_port;
};

// Forks the server: `makeAnswer(argc, argv)` runs in the child (reading what
// it serves) and `what` names it on stderr.
template <typename MakeAnswer>
std::unique_ptr<BenchChildServer> startBenchJsonServer(int argc, char **argv, const char *what, MakeAnswer makeAnswer)
{
    quint16 port = 0;
    int fds[2];
    if (pipe(fds) != 0)
        return std::make_unique<BenchChildServer>(-1, port);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        QCoreApplication app(argc, argv);
        BenchJsonServer server(makeAnswer(argc, argv));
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
    if (read(fds[0], &port, sizeof port) != sizeof port)
        port = 0;
    close(fds[0]);
    return std::make_unique<BenchChildServer>(child, port);
}
