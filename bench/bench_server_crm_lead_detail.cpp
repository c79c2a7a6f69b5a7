// Times the server CRM lead detail on the window's thread: opening a lead
// with 200 follow-ups, 100 site visits, 100 status changes and 100
// conversions until its page is painted, and the reload that follows every
// confirmed follow-up, site-visit or link (the same load over a page that
// already shows the lead). The lead and its lists are the five-year data
// set's CRM rows (opened read-only): its first lead with follow-ups and site
// visits taken from the whole set, conversions from its conversion history
// and status changes built from its leads' statuses (the set records no
// status history), served by a small server in a child process, so the
// figures are the client's alone. Times are the UI thread's CPU time; the
// wall time (network included) is shown apart.
//
// Usage: bench_server_crm_lead_detail [folder] [--runs N]   (run generate_dataset first)
#include "bench_child_server.h"
#include "bench_common.h"

#include "database/sqlite/database.h"
#include "pages/server/server_crm_lead_detail_page.h"

#include <QApplication>
#include <QEventLoop>
#include <QScrollArea>

#include <nlohmann/json.hpp>

#include <cstdio>

using namespace erp;
using json = nlohmann::ordered_json;

namespace {

constexpr qint64 kLeadId = 1;

json rowsOf(Database &db, const QString &sql, const QStringList &keys)
{
    json list = json::array();
    for (const auto &row : db.rawQuery(sql)) {
        json entry = json::object();
        for (const QString &key : keys) {
            const QVariant value = row.value(key);
            if (value.isNull())
                entry[key.toStdString()] = nullptr;
            else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
                entry[key.toStdString()] = value.toLongLong();
            else if (value.typeId() == QMetaType::Double)
                entry[key.toStdString()] = value.toDouble();
            else
                entry[key.toStdString()] = value.toString().toStdString();
        }
        list.push_back(entry);
    }
    return list;
}

json dataSetDetail(int argc, char **argv)
{
    const std::unique_ptr<Database> db = openBenchDataSetReadOnly(argc, argv);
    if (!db)
        return json::object();
    json leads =
        rowsOf(*db,
               QStringLiteral("SELECT id, lead_number, name, mobile, whatsapp, department, status, temperature, "
                              "priority, expected_value, assigned_to, requirement, address, notes "
                              "FROM crm_leads ORDER BY id LIMIT 1"),
               {QStringLiteral("id"), QStringLiteral("lead_number"), QStringLiteral("name"), QStringLiteral("mobile"),
                QStringLiteral("whatsapp"), QStringLiteral("department"), QStringLiteral("status"),
                QStringLiteral("temperature"), QStringLiteral("priority"), QStringLiteral("expected_value"),
                QStringLiteral("assigned_to"), QStringLiteral("requirement"), QStringLiteral("address"),
                QStringLiteral("notes")});
    if (leads.empty())
        return json::object();
    json lead = leads.front();
    lead["id"] = kLeadId;
    // Any status but Won/Lost, so the follow-up controls show as they would.
    lead["status"] = "Contacted";
    json detail = {{"lead", lead}, {"locked", false}};
    detail["followups"] =
        rowsOf(*db,
               QStringLiteral("SELECT id, follow_up_date, status, note, next_follow_up_date, completion_note "
                              "FROM crm_lead_followups ORDER BY id LIMIT 200"),
               {QStringLiteral("id"), QStringLiteral("follow_up_date"), QStringLiteral("status"),
                QStringLiteral("note"), QStringLiteral("next_follow_up_date"), QStringLiteral("completion_note")});
    detail["site_visits"] =
        rowsOf(*db,
               QStringLiteral("SELECT id, visit_date, visit_time, status, site_address, requirement, visit_result, "
                              "estimated_value FROM crm_lead_site_visits ORDER BY id LIMIT 100"),
               {QStringLiteral("id"), QStringLiteral("visit_date"), QStringLiteral("visit_time"),
                QStringLiteral("status"), QStringLiteral("site_address"), QStringLiteral("requirement"),
                QStringLiteral("visit_result"), QStringLiteral("estimated_value")});
    detail["status_history"] =
        rowsOf(*db,
               QStringLiteral("SELECT 'New' AS old_status, status AS new_status, created_at AS changed_at, "
                              "assigned_to AS changed_by, notes FROM crm_leads ORDER BY id LIMIT 100"),
               {QStringLiteral("old_status"), QStringLiteral("new_status"), QStringLiteral("changed_at"),
                QStringLiteral("changed_by"), QStringLiteral("notes")});
    detail["conversion_history"] =
        rowsOf(*db,
               QStringLiteral("SELECT conversion_type, reference_number, converted_at, conversion_status, notes "
                              "FROM crm_lead_conversion_history ORDER BY id LIMIT 100"),
               {QStringLiteral("conversion_type"), QStringLiteral("reference_number"), QStringLiteral("converted_at"),
                QStringLiteral("conversion_status"), QStringLiteral("notes")});
    return detail;
}

// One load of the page (started by `start`) to its end and the paint of
// what shows; the UI thread's time and the wall time.
template <typename Start> std::pair<double, double> timedLoad(ServerCrmLeadDetailPage &page, Start start)
{
    QEventLoop loop;
    QObject::connect(&page, &ServerCrmLeadDetailPage::loadFinished, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    wall.start();
    const double ui = benchUiMillis([&] {
        start();
        if (page.isLoading())
            loop.exec();
        QCoreApplication::processEvents();
        page.repaint();
    });
    return {ui, double(wall.nsecsElapsed()) / 1e6};
}

} // namespace

int main(int argc, char **argv)
{
    const auto server =
        startBenchJsonServer(argc, argv, "a data-set lead with its CRM rows", [](int count, char **args) {
            const json detail = dataSetDetail(count, args);
            return BenchAnswer([detail](const QUrl &) { return detail; });
        });
    if (!server->ok())
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 20);
    const OstrelServerConfig config = server->config();
    const OstrelServerSession session = benchServerSession(8);

    // A first page loads fonts, icons and styles once.
    {
        ServerCrmLeadDetailPage warm(config, session, kLeadId, OstrelApiClient());
        warm.resize(1280, 720);
        warm.show();
        timedLoad(warm, [] { QCoreApplication::processEvents(); });
    }

    std::vector<double> openUi, openWall, reloadUi, reloadWall;
    QString failure;
    int rows = 0;
    for (int run = 0; run < runs && failure.isEmpty(); ++run) {
        std::unique_ptr<ServerCrmLeadDetailPage> page;
        const auto [ui, wall] = [&] {
            // Building the page is part of opening it.
            QEventLoop loop;
            QElapsedTimer clock;
            clock.start();
            const double spent = benchUiMillis([&] {
                page = std::make_unique<ServerCrmLeadDetailPage>(config, session, kLeadId, OstrelApiClient());
                QObject::connect(page.get(), &ServerCrmLeadDetailPage::loadFinished, &loop, &QEventLoop::quit);
                page->resize(1280, 720);
                page->show();
                loop.exec();
                QCoreApplication::processEvents();
                page->repaint();
            });
            return std::pair{spent, double(clock.nsecsElapsed()) / 1e6};
        }();
        openUi.push_back(ui);
        openWall.push_back(wall);
        const auto [stepUi, stepWall] = timedLoad(*page, [&] { page->reload(); });
        reloadUi.push_back(stepUi);
        reloadWall.push_back(stepWall);
        const ServerCrmLeadDetail &shown = page->detail();
        rows = int(shown.followups.size() + shown.siteVisits.size() + shown.statusHistory.size() +
                   shown.conversionHistory.size());
        failure = page->errorText();
        if (failure.isEmpty() && rows != 500)
            failure = QStringLiteral("%1 rows instead of 500").arg(rows);
    }

    std::printf("rows shown: %d%s\n", rows,
                failure.isEmpty() ? "" : qPrintable(QStringLiteral(" (") + failure + QLatin1Char(')')));
    if (!failure.isEmpty())
        return 1;
    benchReport("open a lead with 500 rows (UI thread)", openUi);
    benchReport("open a lead with 500 rows (wall)", openWall);
    benchReport("reload after a flow (UI thread)", reloadUi);
    benchReport("reload after a flow (wall)", reloadWall);
    return 0;
}
