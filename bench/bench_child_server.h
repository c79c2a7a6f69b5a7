#pragma once

// The company server of the benchmarks of server screens, on 127.0.0.1 in a
// child process of its own (which alone reads the data set), so the figures
// of the screen are the client's alone. Most benchmarks serve a JSON object
// made from each request; any other server (the tests' fake company server)
// can be started in the child the same way.

#include "bench_http_request.h"

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_server_session.h"

#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

// A JSON answer with its HTTP status.
struct BenchJsonReply {
    int status = 200;
    nlohmann::ordered_json body;
};

// The whole request in, status and body out: for routes that store what is
// posted.
using BenchRoute = std::function<BenchJsonReply(const BenchHttpRequest &request)>;
// Only the target in, 200 and the body out: for routes that list.
using BenchAnswer = std::function<nlohmann::ordered_json(const QUrl &target)>;

// The page of the rows `keep` lets through that a list route answers: the
// query's "limit" rows after its first "offset".
template <typename Keep>
nlohmann::ordered_json benchPage(const std::vector<nlohmann::ordered_json> &rows, const QUrlQuery &query, Keep keep)
{
    const int limit = query.queryItemValue(QStringLiteral("limit")).toInt();
    const int offset = query.queryItemValue(QStringLiteral("offset")).toInt();
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    int seen = 0;
    for (const nlohmann::ordered_json &row : rows) {
        if (!keep(row) || seen++ < offset)
            continue;
        if (int(items.size()) >= limit)
            break;
        items.push_back(row);
    }
    return items;
}

inline nlohmann::ordered_json benchPage(const std::vector<nlohmann::ordered_json> &rows, const QUrlQuery &query)
{
    return benchPage(rows, query, [](const nlohmann::ordered_json &) { return true; });
}

class BenchJsonServer : public QTcpServer {
public:
    explicit BenchJsonServer(BenchRoute route) : m_route(std::move(route))
    {
        connect(this, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    explicit BenchJsonServer(BenchAnswer answer)
        : BenchJsonServer(BenchRoute([answer = std::move(answer)](const BenchHttpRequest &request) {
              return BenchJsonReply{200, answer(QUrl(QString::fromLatin1(request.target)))};
          }))
    {}

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const std::optional<BenchHttpRequest> taken = takeHttpRequest(buffer);
        if (!taken)
            return;
        m_buffers.remove(socket);
        const BenchJsonReply answer = m_route(*taken);
        const std::string text = answer.body.dump();
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) +
                           (answer.status == 201 ? " Created" : " OK") +
                           "\r\nContent-Type: application/json\r\nConnection: close\r\n"
                           "Content-Length: " +
                           QByteArray::number(qsizetype(text.size())) + "\r\n\r\n";
        reply += QByteArray::fromStdString(text);
        socket->write(reply);
        socket->disconnectFromHost();
    }

    BenchRoute m_route;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// The server's child process, stopped and waited for when this goes.
class BenchChildServer {
public:
    BenchChildServer(pid_t pid, quint16 port) : m_pid(pid), m_port(port)
    {
        if (!ok())
            std::fprintf(stderr, "the benchmark server did not start\n");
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
    quint16 port() const { return m_port; }
    // Plain HTTP; a TLS server builds its own address from port().
    erp::OstrelServerConfig config() const
    {
        return erp::OstrelServerConfig::parse(QStringLiteral("http://127.0.0.1:%1/").arg(m_port), true);
    }

private:
    pid_t m_pid;
    quint16 m_port;
};

// What a server keeps alive in the child, and the port it listens on (0
// when it could not listen).
using BenchServing = std::pair<std::shared_ptr<void>, quint16>;

// Forks the child: it makes its own QCoreApplication, runs `listen` and
// serves until it is stopped.
inline std::unique_ptr<BenchChildServer> startBenchChildServer(int argc, char **argv,
                                                               const std::function<BenchServing()> &listen)
{
    quint16 port = 0;
    int fds[2];
    if (pipe(fds) != 0)
        return std::make_unique<BenchChildServer>(-1, port);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // Ends with the benchmark even when that dies without stopping it.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
            _exit(1);
        QCoreApplication app(argc, argv);
        const auto [held, listening] = listen();
        if (write(fds[1], &listening, sizeof listening) != sizeof listening)
            _exit(1);
        close(fds[1]);
        if (listening != 0)
            app.exec();
        _exit(0);
    }
    close(fds[1]);
    if (read(fds[0], &port, sizeof port) != sizeof port)
        port = 0;
    close(fds[0]);
    return std::make_unique<BenchChildServer>(child, port);
}

// Forks a JSON server: `makeAnswer(argc, argv)` runs in the child (reading
// what it serves) and gives a BenchAnswer or a BenchRoute; `what` names it
// on stderr.
template <typename MakeAnswer>
std::unique_ptr<BenchChildServer> startBenchJsonServer(int argc, char **argv, const char *what, MakeAnswer makeAnswer)
{
    return startBenchChildServer(argc, argv, [&]() -> BenchServing {
        auto server = std::make_shared<BenchJsonServer>(makeAnswer(argc, argv));
        quint16 listening = 0;
        if (server->listen(QHostAddress::LocalHost, 0) && server->serverPort() != 0)
            listening = server->serverPort();
        std::fprintf(stderr, "serving %s\n", what);
        return {server, listening};
    });
}
