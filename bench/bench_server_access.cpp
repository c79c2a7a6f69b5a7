// Times the mobile access and cloud staff access screens on the window's
// thread: each page from its creation until its list of 500 phones (with
// 500 accounts) or 500 staff accounts is shown and painted, and a phone
// setup QR code for a pairing link encoded and painted in its 300 x 300
// square. The lists come from the fake company server of the tests (HTTPS
// from the test authority) in a child process, so its work is not counted.
// Times are the UI thread's CPU time; wall times (network included) are shown
// apart.
//
// Usage: bench_server_access [--runs N]
#include "bench_child_server.h"
#include "bench_common.h"
#include "bench_data_copy.h"

#include "config/ostrel_server_config.h"
#include "pages/settings/cloud_staff_access_page.h"
#include "pages/settings/mobile_access_page.h"
#include "pages/settings/pairing_qr_dialog.h"
#include "services/session/memory_secure_store.h"
#include "services/sync/automatic_sync_controller.h"
#include "services/sync/data_connection_mode.h"
#include "services/sync/mobile_pairing_link.h"
#include "support/fake_company_server.h"
#include "support/test_certificates.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

using namespace erp;
using json = nlohmann::ordered_json;

namespace {

constexpr int kRows = 500;
constexpr const char *kCompany = "0f8fad5b-d9cb-469f-a165-70867728950e";

QByteArray hex(int seed, int length)
{
    QByteArray out;
    while (out.size() < length)
        out += QByteArray::number(quint64(seed) * 2654435761u + quint64(out.size()), 16);
    return out.left(length);
}

json phones()
{
    json devices = json::array();
    json accounts = json::array();
    for (int i = 0; i < kRows; ++i) {
        devices.push_back({{"device_id", hex(i, 48).toStdString()},
                           {"user_id", 1000 + i},
                           {"mobile_number", "+9198765" + std::to_string(10000 + i)},
                           {"full_name", "Staff member " + std::to_string(i)},
                           {"role", i % 7 == 0 ? "MD" : "MANAGER"},
                           {"active", i % 5 != 0}});
        accounts.push_back({{"id", 1000 + i}, {"full_name", "Staff member " + std::to_string(i)}, {"role", "MANAGER"}});
    }
    return {{"company_id", kCompany}, {"devices", devices}, {"accounts", accounts}};
}

json staff()
{
    json users = json::array();
    for (int i = 0; i < kRows; ++i) {
        users.push_back({{"id", 100 + i},
                         {"username", "user" + std::to_string(i)},
                         {"full_name", "Staff member " + std::to_string(i)},
                         {"role", i % 9 == 0 ? "MD" : "STAFF"},
                         {"branch_scope", "Main"},
                         {"is_active", i % 4 == 0 ? 0 : 1},
                         {"devices", i % 3}});
    }
    return {{"company_id", kCompany}, {"users", users}};
}

// The fake company server with the two lists.
BenchServing serveLists()
{
    auto server = std::make_shared<test::FakeCompanyServer>(test::FakeCompanyServer::Security::TrustedTls);
    using test::FakeAnswer;
    server->answer("GET", QStringLiteral("api/v1/offline-sync/capabilities"),
                   FakeAnswer::json(200, {{"entities", json::array()}}));
    server->answer("GET", QStringLiteral("api/v1/device-session/lease"),
                   FakeAnswer::json(200, {{"device_controlled", false}}));
    server->answer("GET", QStringLiteral("api/v1/mobile-access/devices"), FakeAnswer::json(200, phones()));
    server->answer("GET", QStringLiteral("api/v1/staff-access/users"), FakeAnswer::json(200, staff()));
    return {server, server->port()};
}

// UI-thread and wall time from the page's creation until its list is shown
// and painted.
template <typename Page, typename Busy>
std::pair<double, double> openList(SessionContext &session, Busy busy, qsizetype *rows)
{
    QElapsedTimer wall;
    wall.start();
    const double start = benchThreadMillis();
    auto *page = new Page(session);
    page->resize(1280, 720);
    page->show();
    while (busy(page))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    page->repaint();
    const double ui = benchThreadMillis() - start;
    const double total = double(wall.nsecsElapsed()) / 1e6;
    *rows = page->template findChild<QAbstractItemView *>()->model()->rowCount();
    delete page;
    return {ui, total};
}

} // namespace

int main(int argc, char **argv)
{
    // Made before the fork, so the server's certificate is one this process
    // trusts; the TLS library wants an application object while it loads.
    {
        QCoreApplication boot(argc, argv);
        test::TestCertificates::instance();
    }
    const auto server = startBenchChildServer(argc, argv, serveLists);
    if (!server->ok())
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/share")).toUtf8());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brivane"));
    QCoreApplication::setApplicationName(QStringLiteral("BRIVANE ZURI ERP"));
    test::TestCertificates::trustTestAuthority();
    const int runs = benchRuns(argc, argv, 10);

    DatabaseHelper &helper = DatabaseHelper::instance();
    SessionContext session(std::make_shared<MemorySecureStore>());
    if (!signInBenchAdmin(helper, session))
        return 1;
    AutomaticSyncController::Options options;
    options.connectionModePath = home.path() + QStringLiteral("/mode.json");
    options.supportFolder = home.path();
    // No timed cycles while the screens are measured.
    options.period = std::chrono::hours(1);
    AutomaticSyncController controller(helper, session, options);
    DataConnectionMode(options.connectionModePath).write(true);
    controller.loadConnectionMode();
    session.setSyncController(&controller);
    const OstrelServerConfig config =
        OstrelServerConfig::parse(QStringLiteral("https://127.0.0.1:%1/").arg(server->port()), false);
    OstrelServerSession serverSession;
    serverSession.accessToken = QStringLiteral("bench-token");
    serverSession.user.id = 1;
    serverSession.capabilities.baseApiVersion = 9;
    serverSession.signedInAt = QDateTime::currentDateTime();
    controller.connectSession(config, serverSession);
    while (controller.running())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    // The first opening loads fonts, styles and the TLS library once.
    qsizetype rows = 0;
    openList<MobileAccessPage>(
        session, [](MobileAccessPage *page) { return page->isBusy(); }, &rows);
    std::vector<double> phoneUi, phoneWall, staffUi, staffWall, qrUi;
    qsizetype phoneRows = 0;
    qsizetype staffRows = 0;
    for (int run = 0; run < runs; ++run) {
        auto [ui, wall] = openList<MobileAccessPage>(
            session, [](MobileAccessPage *page) { return page->isBusy(); }, &phoneRows);
        phoneUi.push_back(ui);
        phoneWall.push_back(wall);
        std::tie(ui, wall) = openList<CloudStaffAccessPage>(
            session, [](CloudStaffAccessPage *page) { return page->isLoading(); }, &staffRows);
        staffUi.push_back(ui);
        staffWall.push_back(wall);
    }
    const QString token = QString::fromLatin1(hex(7, 64));
    for (int run = 0; run < runs; ++run) {
        const double start = benchThreadMillis();
        const QString link = MobilePairingLink::build(config, token, QStringLiteral("+919876543210"));
        auto matrix = std::make_shared<const QrMatrix>(QrMatrix::encode(link.toUtf8()));
        PairingQrDialog dialog(matrix);
        dialog.show();
        dialog.repaint();
        qrUi.push_back(benchThreadMillis() - start);
    }
    std::printf("phones listed %lld, staff listed %lld\n", static_cast<long long>(phoneRows),
                static_cast<long long>(staffRows));
    benchReport("phone list of 500 shown (UI thread)", phoneUi);
    benchReport("phone list of 500 shown (wall)", phoneWall);
    benchReport("staff list of 500 shown (UI thread)", staffUi);
    benchReport("staff list of 500 shown (wall)", staffWall);
    benchReport("pairing QR encoded and painted (UI thread)", qrUi);
    std::printf("goal: each under 50 ms of UI-thread time\n");
    session.setSyncController(nullptr);
    return 0;
}
