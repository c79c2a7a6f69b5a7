// Times the server job card list on the window's thread: building the page
// and showing its first 200 job cards, from the moment it is shown until the
// rows are painted, and one change of the "Status" filter until its rows are
// painted. The job cards come from the five-year data set (opened read-only),
// served newest first and filtered by a small company server in a child
// process, so the figures are the client's alone. Times are the UI thread's
// CPU time; the wall time (network included) is shown apart.
//
// Usage: bench_server_job_cards [folder] [--runs N]   (run generate_dataset first)
#include "bench_child_server.h"
#include "bench_common.h"

#include "config/ostrel_server_config.h"
#include "database/sqlite/database.h"
#include "pages/server/server_job_cards_page.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QListView>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>

using namespace erp;
using json = nlohmann::ordered_json;

namespace {

QString textOf(const json &row, const char *key)
{
    return QString::fromStdString(row[key].get<std::string>());
}

// The job card list route over the data set's job cards, newest first:
// "status" and "category" match exactly when given, "search" matches the
// number, customer or product, "limit" and "offset" page.
json listPage(const std::vector<json> &cards, const QUrl &target)
{
    const QUrlQuery query(target);
    const QString search = query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded);
    const QString status = query.queryItemValue(QStringLiteral("status"), QUrl::FullyDecoded);
    const QString category = query.queryItemValue(QStringLiteral("category"), QUrl::FullyDecoded);
    return json{{"items", benchPage(cards, query, [&](const json &row) {
                     if ((!status.isEmpty() && textOf(row, "job_status") != status) ||
                         (!category.isEmpty() && textOf(row, "service_category") != category))
                         return false;
                     return search.isEmpty() || textOf(row, "job_card_number").contains(search, Qt::CaseInsensitive) ||
                            textOf(row, "customer_name").contains(search, Qt::CaseInsensitive) ||
                            textOf(row, "product_or_project").contains(search, Qt::CaseInsensitive);
                 })}};
}

std::vector<json> dataSetJobCards(int argc, char **argv)
{
    std::vector<json> cards;
    const std::unique_ptr<Database> db = openBenchDataSetReadOnly(argc, argv);
    if (!db)
        return cards;
    const auto rows = db->rawQuery(QStringLiteral(
        "SELECT id, job_card_number, customer_name, mobile_number, job_status, service_category, product_or_project, "
        "estimate_amount, delivery_date FROM service_job_cards ORDER BY id DESC"));
    for (const auto &row : rows) {
        const qint64 id = row.value(QStringLiteral("id")).toLongLong();
        const auto text = [&row](const char *column) {
            return row.value(QString::fromLatin1(column)).toString().toStdString();
        };
        cards.push_back(json{{"id", id},
                             {"job_card_number", text("job_card_number")},
                             {"customer_name", text("customer_name")},
                             {"mobile", text("mobile_number")},
                             {"job_status", text("job_status")},
                             {"service_category", text("service_category")},
                             {"product_or_project", text("product_or_project")},
                             {"estimate_amount", row.value(QStringLiteral("estimate_amount")).toDouble()},
                             {"delivery_date", text("delivery_date")},
                             // About one card in four holds device login details.
                             {"has_credentials", id % 4 == 0}});
    }
    return cards;
}

// Runs the body, then waits for the page's load and paints the rows; the
// UI thread's CPU time and the wall time of the whole step.
template <typename F> std::pair<double, double> timedLoad(ServerJobCardsPage &page, F &&start)
{
    QEventLoop loop;
    QObject::connect(&page, &ServerJobCardsPage::loadFinished, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    wall.start();
    const double cpu = benchThreadMillis();
    start();
    if (page.isLoading())
        loop.exec();
    page.findChild<QListView *>(QStringLiteral("job-cards-list"))->viewport()->repaint();
    return {benchThreadMillis() - cpu, double(wall.nsecsElapsed()) / 1e6};
}

} // namespace

int main(int argc, char **argv)
{
    const auto server = startBenchJsonServer(
        argc, argv, "the data set's job cards", [](int childArgc, char **childArgv) -> BenchAnswer {
            auto cards = std::make_shared<std::vector<json>>(dataSetJobCards(childArgc, childArgv));
            return [cards](const QUrl &target) { return listPage(*cards, target); };
        });
    if (!server->ok())
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 20);
    const OstrelServerConfig config = server->config();

    std::vector<double> showUi, showWall, filterUi, filterWall;
    int listed = 0;
    bool failed = false;
    // The first page loads fonts and styles once; it is not what a user waits for again.
    for (int run = -1; run < runs; ++run) {
        ServerJobCardsPage page(config, benchServerSession(9));
        page.resize(1280, 720);
        const auto [ui, wall] = timedLoad(page, [&page] {
            page.show();
            page.repaint();
        });
        auto *status = page.findChild<QComboBox *>(QStringLiteral("job-cards-status"));
        const int delivered = status->findText(QStringLiteral("Delivery / Done"));
        const auto [fui, fwall] = timedLoad(page, [status, delivered] {
            status->setCurrentIndex(delivered);
            Q_EMIT status->activated(delivered);
        });
        listed = page.findChild<QListView *>(QStringLiteral("job-cards-list"))->model()->rowCount();
        failed = failed || !page.errorText().isEmpty();
        if (run < 0)
            continue;
        showUi.push_back(ui);
        showWall.push_back(wall);
        filterUi.push_back(fui);
        filterWall.push_back(fwall);
    }

    std::printf("job cards listed after the filter: %d%s\n", listed, failed ? " (a load failed)" : "");
    benchReport("show the list of 200 job cards (UI thread)", showUi);
    benchReport("show the list of 200 job cards (wall)", showWall);
    benchReport("status filter change, 200 rows (UI thread)", filterUi);
    benchReport("status filter change, 200 rows (wall)", filterWall);

    return !failed && listed == 200 ? 0 : 1;
}
