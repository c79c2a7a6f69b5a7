// Times the server CRM lead list on the window's thread: the first page of
// 100 leads from the moment the list is loaded afresh until its rows are
// painted, and each "Load more" that takes the list on by 100 rows up to
// 1,000. The leads are the five-year data set's CRM leads (opened
// read-only) with their follow-up and site visit counts and the lock of an
// active sale or job card conversion, served as the company server pages
// them by a small server in a child process, so the figures are the
// client's alone. Times are the UI thread's CPU time; the wall time of a
// page (network included) is shown apart.
//
// Usage: bench_server_crm_leads [folder] [--runs N]   (run generate_dataset first)
#include "bench_child_server.h"
#include "bench_common.h"

#include "config/ostrel_server_config.h"
#include "database/sqlite/database.h"
#include "pages/server/server_crm_leads_page.h"

#include <QApplication>
#include <QEventLoop>
#include <QListView>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <cstdio>

using namespace erp;
using json = nlohmann::ordered_json;

namespace {

constexpr int kPages = 10;

std::vector<json> dataSetLeads(int argc, char **argv)
{
    std::vector<json> leads;
    const std::unique_ptr<Database> db = openBenchDataSetReadOnly(argc, argv);
    if (!db)
        return leads;
    const auto rows = db->rawQuery(QStringLiteral(
        "SELECT l.id, l.lead_number, l.name, l.status, l.priority, l.department, l.mobile, l.temperature, "
        "(SELECT COUNT(*) FROM crm_lead_followups f WHERE f.lead_id = l.id) AS followup_count, "
        "(SELECT COUNT(*) FROM crm_lead_site_visits v WHERE v.lead_id = l.id) AS site_visit_count, "
        "EXISTS (SELECT 1 FROM crm_lead_conversion_history c WHERE c.lead_id = l.id "
        "AND c.conversion_status = 'ACTIVE' AND c.conversion_type IN ('Sales Bill', 'Service Job Card')) AS locked "
        "FROM crm_leads l ORDER BY l.id DESC"));
    const auto text = [](const QVariantMap &row, const char *key) {
        const QVariant value = row.value(QLatin1String(key));
        return value.isNull() ? json() : json(value.toString().toStdString());
    };
    for (const auto &row : rows) {
        leads.push_back(json{{"id", row.value(QStringLiteral("id")).toLongLong()},
                             {"lead_number", text(row, "lead_number")},
                             {"name", text(row, "name")},
                             {"status", text(row, "status")},
                             {"priority", text(row, "priority")},
                             {"department", text(row, "department")},
                             {"mobile", text(row, "mobile")},
                             {"temperature", text(row, "temperature")},
                             {"followup_count", row.value(QStringLiteral("followup_count")).toLongLong()},
                             {"site_visit_count", row.value(QStringLiteral("site_visit_count")).toLongLong()},
                             {"locked", row.value(QStringLiteral("locked")).toLongLong() != 0}});
    }
    return leads;
}

// The lead list route: "search" in the number, name and mobile, the three
// filters exact, "limit" and "offset" page the list.
BenchAnswer leadPages(std::vector<json> leads)
{
    return [leads = std::move(leads)](const QUrl &target) {
        const QUrlQuery query(target);
        const auto value = [&query](const char *key) {
            return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded).toStdString();
        };
        const std::string search = value("search");
        const int limit = std::stoi("0" + value("limit"));
        const int offset = std::stoi("0" + value("offset"));
        const json items = benchPage(leads, query, [&](const json &lead) {
            for (const char *filter : {"status", "priority", "temperature"}) {
                const std::string wanted = value(filter);
                if (!wanted.empty() && !(lead[filter].is_string() && lead[filter] == wanted))
                    return false;
            }
            if (search.empty())
                return true;
            for (const char *key : {"lead_number", "name", "mobile"}) {
                if (lead[key].is_string() && lead[key].get<std::string>().find(search) != std::string::npos)
                    return true;
            }
            return false;
        });
        return json{{"items", items}, {"limit", limit}, {"offset", offset}};
    };
}

// Runs one load of the page (started by `start`) to its end and the paint of
// its rows; the UI thread's time and the wall time.
template <typename Start> std::pair<double, double> timedLoad(ServerCrmLeadsPage &page, QListView *list, Start start)
{
    QEventLoop loop;
    QObject::connect(&page, &ServerCrmLeadsPage::loadFinished, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    wall.start();
    const double ui = benchUiMillis([&] {
        start();
        if (page.isLoading())
            loop.exec();
        list->viewport()->repaint();
    });
    return {ui, double(wall.nsecsElapsed()) / 1e6};
}

} // namespace

int main(int argc, char **argv)
{
    const auto server = startBenchJsonServer(argc, argv, "the data set's CRM leads", [](int count, char **args) {
        return leadPages(dataSetLeads(count, args));
    });
    if (!server->ok())
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 20);
    const OstrelServerConfig config = server->config();

    ServerCrmLeadsPage page(config, benchServerSession(8));
    page.resize(1280, 720);
    page.show();
    auto *list = page.findChild<QListView *>(QStringLiteral("crm-leads-list"));
    // The page's own first load also loads fonts and styles once.
    timedLoad(page, list, [] { QCoreApplication::processEvents(); });

    std::vector<double> firstUi, firstWall, moreUi, moreWall;
    int rows = 0;
    bool failed = false;
    for (int run = 0; run < runs && !failed; ++run) {
        const auto [ui, wall] = timedLoad(page, list, [&] { page.reload(); });
        firstUi.push_back(ui);
        firstWall.push_back(wall);
        for (int more = 1; more < kPages && page.hasMore(); ++more) {
            const auto [stepUi, stepWall] = timedLoad(page, list, [&] { page.loadMore(); });
            moreUi.push_back(stepUi);
            moreWall.push_back(stepWall);
        }
        rows = page.leadCount();
        failed = !page.errorText().isEmpty() || rows != kPages * 100;
    }

    std::printf("leads listed: %d%s\n", rows,
                page.errorText().isEmpty() ? ""
                                           : qPrintable(QStringLiteral(" (") + page.errorText() + QLatin1Char(')')));
    if (!failed) {
        benchReport("first page of 100 leads (UI thread)", firstUi);
        benchReport("first page of 100 leads (wall)", firstWall);
        benchReport("Load more, 100 to 1,000 rows (UI thread)", moreUi);
        benchReport("Load more, 100 to 1,000 rows (wall)", moreWall);
    }

    return failed ? 1 : 0;
}
