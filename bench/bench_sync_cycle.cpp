// Measures the automatic sync cycle on a private copy of the five-year data
// set with its outbox marked synced, against a minimal company server that
// answers on 127.0.0.1 from a thread of its own: the UI-thread time of an
// idle cycle (capabilities and lease, nothing to send), and the upload of
// 10,000 queued customer rows (rows per second through the shipped 250 ms
// follow-up, and UI-thread milliseconds per row).
//
// UI-thread time is the CPU time of the thread that runs the event loop
// (CLOCK_THREAD_CPUTIME_ID): waiting for the server costs none of it. The
// longest stall is the largest gap a 1 ms timer on that thread saw.
//
// Usage: bench_sync_cycle [folder] [--runs N] [--rows N] [--stall-runs N]
#include "bench_data_copy.h"
#include "bench_http_request.h"

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_server_session.h"
#include "database/database_helper.h"
#include "database/sqlite/database.h"
#include "database/sync/offline_sync_store.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"
#include "services/sync/automatic_sync_controller.h"
#include "services/sync/data_connection_mode.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

using namespace erp;

namespace {

double threadCpuMillis()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// HTTP/1.1 with keep-alive, just enough for the cycle: capabilities, no
// staff lease (404) and an apply that accepts every envelope.
class BenchServer : public QObject {
public:
    void listen()
    {
        m_server = new QTcpServer(this);
        m_server->listen(QHostAddress::LocalHost);
        port = m_server->serverPort();
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    std::atomic<quint16> port{0};
    std::atomic<int> applies{0};

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        while (const std::optional<BenchHttpRequest> request = takeHttpRequest(buffer)) {
            const QByteArray &target = request->target;
            int status = 200;
            nlohmann::ordered_json body = nlohmann::ordered_json::object();
            if (target.contains("/offline-sync/capabilities")) {
                body["entities"] = {"customer", "product", "sale", "payment"};
            } else if (target.contains("/offline-sync/apply")) {
                body["id"] = ++applies;
                body["version"] = "v1";
            } else {
                status = 404;
                body["detail"] = "Not Found";
            }
            const QByteArray text = QByteArray::fromStdString(body.dump());
            socket->write("HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") +
                          "\r\nContent-Type: application/json\r\nConnection: keep-alive\r\nContent-Length: " +
                          QByteArray::number(text.size()) + "\r\n\r\n" + text);
        }
    }

    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

qint64 argValue(int argc, char **argv, const char *name, qint64 fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == name)
            return QByteArray(argv[i + 1]).toLongLong();
    }
    return fallback;
}

// Runs the event loop, sleeping between events, until done() holds; false
// when that took longer than the limit.
bool runUntil(const std::function<bool()> &done, int limitMs = 600000)
{
    QElapsedTimer waited;
    waited.start();
    QTimer limit;
    limit.start(limitMs);
    while (!done()) {
        if (waited.elapsed() >= limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The longest gap between two ticks of a 1 ms timer from the start of
// `work` until done() holds.
double longestStall(const std::function<void()> &work, const std::function<bool()> &done, int *overBudget = nullptr)
{
    double longest = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const double gap = double(sinceTick.nsecsElapsed()) / 1e6;
        if (overBudget && gap > 50)
            ++*overBudget;
        longest = std::max(longest, gap);
        sinceTick.restart();
    });
    probe.start();
    QTimer::singleShot(0, work);
    runUntil(done);
    return longest;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int runs = benchRuns(argc, argv, 20);
    const qint64 rows = argValue(argc, argv, "--rows", 10000);
    qputenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", "1000");
    const std::unique_ptr<QTemporaryDir> copy = copyBenchDataSet(argc, argv, QStringLiteral("bench_sync_cycle"));
    if (!copy)
        return 1;

    DatabaseHelper &helper = DatabaseHelper::instance();
    Database &db = helper.database();
    // The data set as a device that has sent everything sees it.
    db.transaction([](Transaction &txn) {
        txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET status = 'synced', server_id = local_id, "
                                     "baseline = 0, server_version = 'v1', inflight = NULL"));
        txn.rawUpdate(QStringLiteral("UPDATE document_returns SET sync_status = 'synced'"));
        txn.rawUpdate(QStringLiteral("UPDATE return_credit_allocations SET sync_status = 'synced'"));
    });
    SessionContext session(std::make_shared<MemorySecureStore>());
    if (!signInBenchAdmin(helper, session))
        return 1;

    QThread serverThread;
    auto *server = new BenchServer;
    server->moveToThread(&serverThread);
    serverThread.start();
    QMetaObject::invokeMethod(
        server, [server] { server->listen(); }, Qt::BlockingQueuedConnection);

    AutomaticSyncController::Options options;
    options.connectionModePath = copy->filePath(QStringLiteral("connection_mode.json"));
    options.supportFolder = copy->path();
    AutomaticSyncController controller(helper, session, options);
    DataConnectionMode(options.connectionModePath).write(true);
    controller.loadConnectionMode();
    OstrelServerSession serverSession;
    serverSession.accessToken = QStringLiteral("bench-token");
    serverSession.user.id = 7;
    serverSession.capabilities.baseApiVersion = 9;
    serverSession.signedInAt = QDateTime::currentDateTime().addYears(1);
    controller.connectSession(
        OstrelServerConfig::parse(QStringLiteral("http://127.0.0.1:%1/").arg(server->port.load()), true),
        serverSession);
    runUntil([&] { return !controller.running(); });
    std::printf("first cycle: %s\n", qPrintable(controller.statusText()));

    std::vector<double> idleCpu;
    std::vector<double> idleStall;
    for (int i = 0; i < runs; ++i) {
        const double before = threadCpuMillis();
        const QFuture<void> cycle = controller.runCycle();
        runUntil([&] { return cycle.isFinished(); });
        idleCpu.push_back(threadCpuMillis() - before);
    }
    for (int i = 0; i < runs; ++i) {
        QFuture<void> cycle;
        bool started = false;
        idleStall.push_back(longestStall(
            [&] {
                cycle = controller.runCycle();
                started = true;
            },
            [&] { return started && cycle.isFinished(); }));
    }
    std::printf("idle cycle status: %s\n", qPrintable(controller.statusText()));
    benchReport("idle cycle: UI-thread CPU (target <= 20)", idleCpu);
    benchReport("idle cycle: longest event-loop stall", idleStall);

    // The rows queue through the change triggers as customers are written.
    db.transaction([&](Transaction &txn) {
        for (qint64 i = 0; i < rows; ++i) {
            txn.rawInsert(QStringLiteral("INSERT INTO customers (name, mobile) VALUES (?, ?)"),
                          {QStringLiteral("Bench Upload %1").arg(i), QStringLiteral("66%1").arg(10000000 + i)});
        }
    });
    db.scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const qint64 pending =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue WHERE status = 'pending'")).toLongLong();
    int appliesBefore = server->applies.load();
    const auto uploaded = [&] { return !controller.running() && server->applies.load() - appliesBefore >= pending; };
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = threadCpuMillis();
    controller.runCycle();
    if (!runUntil(uploaded)) {
        const auto counts = controller.queueCounts();
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            std::fprintf(stderr, "queue %s: %lld\n", qPrintable(it.key()), static_cast<long long>(it.value()));
        std::fprintf(stderr, "upload did not finish: %s\n", qPrintable(controller.statusText()));
    }
    const double cpu = threadCpuMillis() - cpuBefore;
    const double seconds = double(wall.elapsed()) / 1e3;
    const int sent = server->applies.load() - appliesBefore;
    std::printf("upload: %lld queued, %d sent in %.1f s, status: %s\n", static_cast<long long>(pending), sent, seconds,
                qPrintable(controller.statusText()));
    std::printf("upload: %.0f rows/s (100 rows per cycle, 250 ms between cycles)\n", sent / seconds);
    std::printf("upload: UI-thread CPU %.3f ms per row (%.0f ms in all)\n", cpu / std::max(1, sent), cpu);

    // The same rows again, several times, watching the event loop for stalls.
    const int stallRuns = int(argValue(argc, argv, "--stall-runs", 3));
    std::vector<double> uploadStalls;
    std::vector<double> slowSteps;
    for (int run = 0; run < stallRuns; ++run) {
        appliesBefore = server->applies.load();
        db.transaction([&](Transaction &txn) {
            txn.rawUpdate(QStringLiteral("UPDATE customers SET name = name || ' B' WHERE name LIKE 'Bench Upload %'"));
        });
        // The bulk setup write is checkpointed here, so its WAL copy is not
        // counted as a stall of the cycle that happens to commit next.
        db.scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        if (run == 0) {
            OfflineSyncStore outbox(db);
            const QStringList entities = {QStringLiteral("customer"), QStringLiteral("product"), QStringLiteral("sale"),
                                          QStringLiteral("payment")};
            std::printf("with %lld rows pending: pending() %.1f ms, counts() %.1f ms\n",
                        static_cast<long long>(pending), benchMillis([&] { outbox.pending(entities); }),
                        benchMillis([&] { outbox.counts(); }));
            const Rows batch = outbox.pending(entities);
            double longestPrepare = 0;
            for (int i = 0; i < std::min<int>(20, int(batch.size())); ++i) {
                longestPrepare =
                    std::max(longestPrepare, benchMillis([&] { outbox.prepare(batch.at(i), UploadFlags{}); }));
            }
            std::printf("longest prepare() of 20: %.1f ms\n", longestPrepare);
        }
        bool again = false;
        int overBudget = 0;
        uploadStalls.push_back(longestStall(
            [&] {
                controller.runCycle();
                again = true;
            },
            [&] { return again && uploaded(); }, &overBudget));
        slowSteps.push_back(overBudget);
    }
    benchReport("upload: longest event-loop stall per run (target <= 50)", uploadStalls);
    std::vector<double> sorted = slowSteps;
    std::sort(sorted.begin(), sorted.end());
    std::printf("upload: event-loop stalls over 50 ms per run: min %.0f median %.0f max %.0f\n", sorted.front(),
                sorted[sorted.size() / 2], sorted.back());

    QMetaObject::invokeMethod(
        server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
