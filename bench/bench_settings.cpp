// Times the settings screens on a copy of the five-year data set: opening
// the Settings hub (payment details read), the data connection page (the
// connection preference read) and each answer of the server sign-in chain
// (sign-in, capabilities, device enrolment, device session, engine
// connection) as the UI thread handles it, against a loopback server on a
// thread of its own. The figure of the chain is its longest UI-thread step.
//
// Usage: bench_settings [folder] [--runs N]   (run generate_dataset first;
// the data set in the folder is copied, never changed)
#include "bench_data_copy.h"
#include "bench_http_request.h"
#include "bench_preamble.h"
#include "bench_ui_steps.h"

#include "database/database_helper.h"
#include "pages/settings/data_connection_page.h"
#include "pages/settings/payment_settings_page.h"
#include "pages/settings/server_connection_page.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"
#include "services/sync/automatic_sync_controller.h"
#include "services/sync/data_connection_mode.h"
#include "widgets/page_stack.h"

#include <QAbstractButton>
#include <QHostAddress>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>

using namespace erp;

namespace {

using json = nlohmann::ordered_json;

// Just enough of the company server for the sign-in chain and one quiet
// sync cycle; everything else is 404.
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

private:
    static json user()
    {
        return {{"id", 7},
                {"username", "bench"},
                {"full_name", "Bench User"},
                {"role", "ADMIN"},
                {"branch_scope", "All Branches"}};
    }

    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        while (const std::optional<BenchHttpRequest> request = takeHttpRequest(buffer)) {
            const QByteArray &target = request->target;
            int status = 200;
            json body = json::object();
            if (target.endsWith("/api/v1/login")) {
                body = {{"access_token", "password-token"}, {"user", user()}};
            } else if (target.endsWith("/api/v1/backend-capabilities")) {
                body = {{"package_version", 9}, {"base_api_version", 9}, {"schema_tables", 70}};
            } else if (target.endsWith("/device-session/enroll")) {
                body = {{"remembered", true}, {"user_id", 7}};
            } else if (target.endsWith("/device-session/refresh")) {
                body = {{"access_token", "device-token"}, {"user", user()}};
            } else if (target.endsWith("/device-session/revoke")) {
                body = {{"revoked", true}};
            } else if (target.contains("/offline-sync/capabilities")) {
                body = {{"entities", json::array()}};
            } else {
                status = 404;
                body = {{"detail", "Not Found"}};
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

} // namespace

int main(int argc, char **argv)
{
    BenchPreamble<StepTimedApplication> bench(argc, argv, 10, QStringLiteral("bench-settings"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    const std::unique_ptr<QTemporaryDir> &copy = bench.copy;
    DatabaseHelper &helper = DatabaseHelper::instance();
    Database &db = helper.database();
    SessionContext session(std::make_shared<MemorySecureStore>());
    if (!signInBenchAdmin(helper, session))
        return 1;

    QThread serverThread;
    auto *server = new BenchServer;
    server->moveToThread(&serverThread);
    serverThread.start();
    QMetaObject::invokeMethod(
        server, [server] { server->listen(); }, Qt::BlockingQueuedConnection);
    const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(server->port.load());

    AutomaticSyncController::Options options;
    options.connectionModePath = copy->filePath(QStringLiteral("connection_mode.json"));
    options.supportFolder = copy->path();
    AutomaticSyncController controller(helper, session, options);
    DataConnectionMode(options.connectionModePath).write(true);
    session.setSyncController(&controller);

    PageStack stack;
    stack.resize(1280, 720);
    stack.push(new QWidget);
    stack.show();

    std::vector<double> hub, dataPage, chain, failures;
    for (int run = 0; run < runs; ++run) {
        hub.push_back(benchMillis([&] {
            auto *page = new PaymentSettingsPage(session, db, &stack, {});
            stack.push(page);
            QCoreApplication::processEvents();
        }));
        stack.back();
        dataPage.push_back(benchMillis([&] {
            stack.push(new DataConnectionPage(session, &stack));
            QCoreApplication::processEvents();
        }));
        stack.back();

        auto *page = new ServerConnectionPage(session, &stack);
        stack.push(page);
        QCoreApplication::processEvents();
        page->findChild<QLineEdit *>(QStringLiteral("server-address"))->setText(address);
        page->findChild<QLineEdit *>(QStringLiteral("server-user"))->setText(QStringLiteral("bench"));
        page->findChild<QLineEdit *>(QStringLiteral("server-password"))->setText(QStringLiteral("pw"));
        // allowHttp: the server is on this computer.
        page->findChild<QAbstractButton *>(QStringLiteral("allow-http"))->setChecked(true);
        StepTimedApplication::instance().takeSteps();
        page->serverSignIn();
        if (!benchRunUntil([page] { return !page->isSigningIn(); }, 20000) || !page->shownSession()) {
            failures.push_back(run);
            std::printf("sign-in did not finish: %s\n", qPrintable(page->statusMessage()));
        }
        chain.push_back(benchLongest(StepTimedApplication::instance().takeSteps()));
        page->clearServerSession();
        benchRunUntil([page] { return !page->shownSession(); }, 20000);
        stack.back();
        QCoreApplication::processEvents();
    }
    benchReport("open the Settings hub", hub);
    benchReport("open the data connection page", dataPage);
    benchReport("sign-in chain, longest UI-thread step", chain);
    std::printf("sign-ins that failed: %zu of %d\n", failures.size(), runs);
    session.setSyncController(nullptr);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
