// Times the server job card detail on the window's thread: opening it (built,
// shown, loaded and painted with 50 parts, 20 labour lines and 30 status
// changes), the device login editor's load of its details that follows, and
// the reload after a save (the update, its reload and the confirmation). The job
// card, its part names and labour lines come from the five-year data set
// (opened read-only) and are served by a small company server in a child
// process, so the figures are the client's alone. Times are the UI thread's
// CPU time; the wall time (network included) is shown apart.
//
// Usage: bench_server_job_card_detail [folder] [--runs N]   (run generate_dataset first)
#include "bench_child_server.h"
#include "bench_common.h"

#include "config/ostrel_server_config.h"
#include "database/sqlite/database.h"
#include "pages/server/server_job_card_credential_editor.h"
#include "pages/server/server_job_card_detail_page.h"

#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>

using namespace erp;
using json = nlohmann::ordered_json;

namespace {

constexpr int kParts = 50;
constexpr int kLabour = 20;
constexpr int kHistory = 30;

struct ServedCard {
    qint64 id = 0;
    json card;
    json parts = json::array();
    json labour = json::array();
    json history = json::array();
};

// The newest CCTV job card of the data set with part names and labour lines
// of the data set; the status history walks the four statuses.
ServedCard dataSetCard(int argc, char **argv)
{
    ServedCard served;
    const std::unique_ptr<Database> db = openBenchDataSetReadOnly(argc, argv);
    if (!db)
        return served;
    const auto text = [](const Row &row, const char *column) {
        return row.value(QString::fromLatin1(column)).toString().toStdString();
    };
    const auto cards = db->rawQuery(QStringLiteral(
        "SELECT id, job_card_number, customer_name, mobile_number, service_category, product_or_project, "
        "estimate_amount, advance_amount, technician, job_status FROM service_job_cards "
        "WHERE service_category = 'CCTV' ORDER BY id DESC LIMIT 1"));
    if (cards.empty())
        return served;
    const Row &row = cards.front();
    served.id = row.value(QStringLiteral("id")).toLongLong();
    served.card = json{{"id", served.id},
                       {"job_card_number", text(row, "job_card_number")},
                       {"customer_name", text(row, "customer_name")},
                       {"mobile_number", text(row, "mobile_number")},
                       {"service_category", text(row, "service_category")},
                       {"product_or_project", text(row, "product_or_project")},
                       {"estimate_amount", row.value(QStringLiteral("estimate_amount")).toDouble()},
                       {"advance_amount", row.value(QStringLiteral("advance_amount")).toDouble()},
                       {"advance_payment_mode", "Cash"},
                       {"technician", text(row, "technician")},
                       {"notes", ""},
                       {"job_status", text(row, "job_status")}};
    for (const Row &part : db->rawQuery(QStringLiteral("SELECT product_name, quantity, amount FROM "
                                                       "service_job_card_parts ORDER BY id DESC LIMIT %1")
                                            .arg(kParts)))
        served.parts.push_back(json{{"product_name", text(part, "product_name")},
                                    {"quantity", part.value(QStringLiteral("quantity")).toLongLong()},
                                    {"amount", part.value(QStringLiteral("amount")).toDouble()}});
    for (const Row &line : db->rawQuery(QStringLiteral("SELECT description, quantity, total FROM "
                                                       "service_job_card_labour ORDER BY id DESC LIMIT %1")
                                            .arg(kLabour)))
        served.labour.push_back(json{{"description", text(line, "description")},
                                     {"quantity", line.value(QStringLiteral("quantity")).toLongLong()},
                                     {"total", line.value(QStringLiteral("total")).toDouble()}});
    const char *const statuses[] = {"Work in Process", "Waiting", "Completed", "Delivered"};
    for (int i = 0; i < kHistory; ++i)
        served.history.push_back(json{{"old_status", statuses[i % 4]},
                                      {"new_status", statuses[(i + 1) % 4]},
                                      {"changed_at", "2026-03-01T10:00:00.000"},
                                      {"changed_by", text(row, "customer_name")}});
    return served;
}

json answer(const ServedCard &served, const BenchHttpRequest &request)
{
    const QByteArray card = "/api/v1/job-cards/" + QByteArray::number(served.id);
    if (request.target == card + "/credentials")
        return json{{"credentials",
                     {{"job_card_id", served.id},
                      {"dvr_nvr_user_id", "admin"},
                      {"dvr_nvr_password", "bench-pass"},
                      {"mobile_pattern", "1-5-9-6"}}}};
    if (request.method == "PATCH")
        return json{{"id", served.id}};
    return json{{"job_card", served.card},
                {"parts", served.parts},
                {"labour", served.labour},
                {"status_history", served.history}};
}

// Runs the start, then waits for the signal and paints the page; the UI
// thread's CPU time and the wall time of the whole step.
template <typename Sender, typename Signal, typename Start>
std::pair<double, double> timed(QWidget &page, Sender *sender, Signal signal, bool running, Start &&start)
{
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    wall.start();
    const double cpu = benchThreadMillis();
    start();
    if (running)
        loop.exec();
    page.repaint();
    return {benchThreadMillis() - cpu, double(wall.nsecsElapsed()) / 1e6};
}

} // namespace

int main(int argc, char **argv)
{
    const auto server =
        startBenchJsonServer(argc, argv, "a data set job card", [](int childArgc, char **childArgv) -> BenchRoute {
            auto served = std::make_shared<ServedCard>(dataSetCard(childArgc, childArgv));
            return [served](const BenchHttpRequest &request) { return BenchJsonReply{200, answer(*served, request)}; };
        });
    if (!server->ok())
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 20);
    const OstrelServerConfig config = server->config();
    const std::unique_ptr<Database> db = openBenchDataSetReadOnly(argc, argv);
    const qint64 id =
        db ? db->rawQuery(QStringLiteral("SELECT max(id) AS id FROM service_job_cards WHERE service_category = 'CCTV'"))
                 .front()
                 .value(QStringLiteral("id"))
                 .toLongLong()
           : 0;

    std::vector<double> openUi, openWall, saveUi, saveWall, loginUi, loginWall;
    int rows = 0;
    bool failed = false;
    // The first page loads fonts and styles once; it is not what a user waits for again.
    for (int run = -1; run < runs; ++run) {
        ServerJobCardDetailPage page(config, benchServerSession(7), id, OstrelApiClient());
        page.resize(1280, 720);
        const auto [oui, owall] = timed(page, &page, &ServerJobCardDetailPage::loadFinished, true, [&page] {
            page.show();
            page.repaint();
        });
        ServerJobCardCredentialEditor *editor = page.credentialEditor();
        if (!editor) {
            failed = true;
            break;
        }
        // The editor appears with the loaded card and loads its details then.
        const auto [lui, lwall] =
            timed(page, editor, &ServerJobCardCredentialEditor::loadFinished, editor->isLoading(), [] {});
        const auto [sui, swall] =
            timed(page, &page, &ServerJobCardDetailPage::saveFinished, true, [&page] { page._save(); });
        rows = int(page.findChildren<QFrame *>().size());
        const auto heading = [&page](const char *name) {
            return page.findChild<QLabel *>(QString::fromLatin1(name))->text();
        };
        failed = failed || heading("job-card-parts-heading") != QStringLiteral("Parts (%1)").arg(kParts) ||
                 heading("job-card-labour-heading") != QStringLiteral("Labour (%1)").arg(kLabour) ||
                 heading("job-card-history-heading") != QStringLiteral("Status History (%1)").arg(kHistory);
        failed = failed || !page.errorText().isEmpty() || !editor->errorText().isEmpty() ||
                 editor->pattern() != QList<int>{1, 5, 9, 6};
        if (run < 0)
            continue;
        openUi.push_back(oui);
        openWall.push_back(owall);
        saveUi.push_back(sui);
        saveWall.push_back(swall);
        loginUi.push_back(lui);
        loginWall.push_back(lwall);
    }

    std::printf("job card %lld, %d frames on the page%s\n", static_cast<long long>(id), rows,
                failed ? " (a step failed)" : "");
    benchReport("open the detail: 50 parts, 20 labour, 30 history (UI thread)", openUi);
    benchReport("open the detail (wall)", openWall);
    benchReport("save and its reload (UI thread)", saveUi);
    benchReport("save and its reload (wall)", saveWall);
    benchReport("login editor load (UI thread)", loginUi);
    benchReport("login editor load (wall)", loginWall);
    return failed ? 1 : 0;
}
