#pragma once

// A company-server route for the benchmarks, served from a child process so
// that its work (reading the data set, filtering, writing JSON) never counts
// as the client's: every request gets the handler's JSON answer with 200.

#include "bench_http_request.h"

#include "data/api/ostrel_server_session.h"

#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <sys/wait.h>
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

// The child server for one benchmark run: started on construction (a line
// on stderr says when it could not start), ended with the benchmark.
class BenchJsonServerProcess {
public:
    BenchJsonServerProcess(int argc, char **argv, const char *what,
                           const std::function<BenchJsonServer::Handler(int, char **)> &makeHandler)
        : m_pid(startBenchJsonServer(argc, argv, what, makeHandler, &m_port))
    {
        if (!started())
            std::fprintf(stderr, "the benchmark server did not start (is there a data set?)\n");
    }
    ~BenchJsonServerProcess()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    BenchJsonServerProcess(const BenchJsonServerProcess &) = delete;
    BenchJsonServerProcess &operator=(const BenchJsonServerProcess &) = delete;

    bool started() const { return m_pid > 0 && m_port != 0; }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }

private:
    quint16 m_port = 0;
    pid_t m_pid;
};

// A signed-in server session of an MD over every branch at this API level.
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
