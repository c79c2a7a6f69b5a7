// Times the version-9 report and record screens on the window's thread: a
// cash and bank movements report of 1,000 items shown 100 at a time (the
// first page after "Load report", then each "Load more"), and opening a loan
// record that carries 200 nested payment rows. The movements are the five-
// year data set's expenses (money out) and customer payments (money in),
// read only by a small company server in a child process, so the figures are
// the client's alone. Times are the UI thread's CPU time; the wall time of a
// page (network included) is shown apart.
//
// Usage: bench_server_module_reports [folder] [--runs N]   (run generate_dataset first)
#include "bench_child_server.h"
#include "bench_common.h"

#include "data/api/v9_catalogue.h"
#include "database/sqlite/database.h"
#include "pages/server/server_module_record_page.h"
#include "pages/server/server_module_report_page.h"
#include "pages/server/server_record_value_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListView>
#include <QPushButton>
#include <QUrlQuery>

#include <cstdio>
#include <memory>

using namespace erp;
using json = nlohmann::ordered_json;

namespace {

constexpr int kMovements = 1000;
constexpr int kNestedPayments = 200;
constexpr qint64 kLoanId = 7;

struct Served {
    std::vector<json> movements;
    json loan;
};

Served dataSetReports(int argc, char **argv)
{
    Served served;
    const std::unique_ptr<Database> db = openBenchDataSetReadOnly(argc, argv);
    if (!db)
        return served;
    const auto rows = db->rawQuery(
        QStringLiteral("SELECT * FROM ("
                       "SELECT expense_date AS day, branch, payment_mode, -amount AS amount, category AS head, "
                       "description FROM expenses WHERE expense_status = 'ACTIVE' "
                       "UNION ALL SELECT payment_date, branch, payment_mode, amount, 'Customer payment', "
                       "receipt_number FROM customer_payments) ORDER BY day DESC LIMIT %1")
            .arg(kMovements));
    for (const auto &row : rows) {
        const auto text = [&row](const char *column) {
            return row.value(QString::fromLatin1(column)).toString().toStdString();
        };
        const double amount = row.value(QStringLiteral("amount")).toDouble();
        served.movements.push_back(json{{"movement_date", text("day")},
                                        {"branch", text("branch")},
                                        {"account", text("payment_mode") == "Cash" ? "CASH" : "DIGITAL"},
                                        {"direction", amount < 0 ? "OUT" : "IN"},
                                        {"amount", QString::number(std::abs(amount), 'f', 2).toStdString()},
                                        {"head", text("head")},
                                        {"description", text("description")}});
    }
    json payments = json::array();
    const auto paid = db->rawQuery(QStringLiteral("SELECT id, payment_date, principal_amount, interest_amount, "
                                                  "payment_mode FROM loan_payments ORDER BY id LIMIT %1")
                                       .arg(kNestedPayments));
    for (const auto &row : paid) {
        payments.push_back(
            json{{"id", row.value(QStringLiteral("id")).toLongLong()},
                 {"payment_date", row.value(QStringLiteral("payment_date")).toString().toStdString()},
                 {"principal_amount",
                  QString::number(row.value(QStringLiteral("principal_amount")).toDouble(), 'f', 2).toStdString()},
                 {"interest_amount",
                  QString::number(row.value(QStringLiteral("interest_amount")).toDouble(), 'f', 2).toStdString()},
                 {"payment_mode", row.value(QStringLiteral("payment_mode")).toString().toStdString()},
                 {"payment_status", "ACTIVE"}});
    }
    served.loan =
        json{{"id", kLoanId},      {"loan_name", "Shop expansion"},  {"lender_name", "Canara Bank"}, {"branch", "Main"},
             {"status", "ACTIVE"}, {"total_principal", "500000.00"}, {"payments", payments}};
    return served;
}

BenchAnswer reportAnswers(Served served)
{
    auto shared = std::make_shared<Served>(std::move(served));
    return [shared](const QUrl &target) {
        if (target.path().endsWith(QLatin1String("/loans/") + QString::number(kLoanId)))
            return shared->loan;
        const QUrlQuery query(target);
        const int limit = query.queryItemValue(QStringLiteral("limit")).toInt();
        const int offset = query.queryItemValue(QStringLiteral("offset")).toInt();
        json items = json::array();
        for (int at = offset; at < int(shared->movements.size()) && int(items.size()) < limit; ++at)
            items.push_back(shared->movements[std::size_t(at)]);
        return json{{"opening_cash", "1000.00"}, {"closing_cash", "2000.00"}, {"items", items}};
    };
}

// The cards the page's record view shows.
int shownCards(const QWidget &page)
{
    const QAbstractItemModel *rows = page.findChild<QListView *>(QStringLiteral("v9-record-rows"))->model();
    int cards = 0;
    for (int row = 0; row < rows->rowCount(); ++row)
        cards +=
            rows->index(row, 0).data(ServerRecordValueModel::KindRole).toInt() == int(ServerRecordPiece::Kind::Card)
                ? 1
                : 0;
    return cards;
}

// Runs one load to its end; answers UI-thread CPU and wall milliseconds.
template <typename Page, typename F> std::pair<double, double> timed(Page &page, F &&start)
{
    QEventLoop loop;
    QObject::connect(&page, &Page::loadFinished, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    wall.start();
    const double cpu = benchThreadMillis();
    start();
    if (page.isLoading())
        loop.exec();
    page.repaint();
    return {benchThreadMillis() - cpu, double(wall.nsecsElapsed()) / 1e6};
}

} // namespace

int main(int argc, char **argv)
{
    const auto server =
        startBenchJsonServer(argc, argv, "the data set's movements and a loan",
                             [](int count, char **args) { return reportAnswers(dataSetReports(count, args)); });
    if (!server->ok())
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 5);
    const OstrelServerConfig config = server->config();
    const OstrelServerSession session = benchServerSession(9);

    std::vector<double> firstUi, moreUi, moreWall, detailUi, detailWall;
    int shown = 0;
    int nested = 0;
    bool failed = false;
    for (int run = -1; run < runs; ++run) {
        ServerModuleReportPage page(config, session, OstrelApiClient(), QStringLiteral("accounts/movements"),
                                    QStringLiteral("Cash / Bank movements"), QString());
        page.resize(1280, 720);
        page.show();
        QCoreApplication::processEvents();
        auto *load = page.findChild<QPushButton *>(QStringLiteral("v9-report-load"));
        const auto [firstCpu, firstWall] = timed(page, [load] { load->click(); });
        Q_UNUSED(firstWall);
        if (run >= 0)
            firstUi.push_back(firstCpu);
        auto *more = page.findChild<QPushButton *>(QStringLiteral("v9-report-more"));
        while (page.hasMore() && page.errorText().isEmpty()) {
            const auto [ui, wall] = timed(page, [more] { more->click(); });
            if (run >= 0) {
                moreUi.push_back(ui);
                moreWall.push_back(wall);
            }
        }
        shown = shownCards(page);
        failed = failed || !page.errorText().isEmpty();

        ServerModuleRecordPage detail(config, session, OstrelApiClient(), *V9Catalogue::find(QStringLiteral("loans")),
                                      kLoanId);
        detail.resize(1280, 720);
        const auto [ui, wall] = timed(detail, [&detail] {
            detail.show();
            QCoreApplication::processEvents();
        });
        if (run >= 0) {
            detailUi.push_back(ui);
            detailWall.push_back(wall);
        }
        nested = shownCards(detail);
        failed = failed || !detail.errorText().isEmpty();
    }

    std::printf("movement cards shown: %d, nested payment cards: %d%s\n", shown, nested,
                failed ? " (a step failed)" : "");
    benchReport("movements first page of 100 (UI thread)", firstUi);
    benchReport("Load more, 100 movements (UI thread)", moreUi);
    benchReport("Load more, 100 movements (wall)", moreWall);
    benchReport("open a loan with 200 payments (UI thread)", detailUi);
    benchReport("open a loan with 200 payments (wall)", detailWall);
    return !failed && shown == kMovements && nested == kNestedPayments ? 0 : 1;
}
