// Times the version-9 module screens on the window's thread: the loan
// payment list filled page by page ("Load more records") up to 5,000 rows,
// each keystroke of a search over those 5,000 loaded rows, opening the loan
// form, and adding the 500th item row of an E-Sevai bill followed by a save
// that runs the totals check. The payments are the five-year data set's
// (opened read-only), served 100 at a time by a small company server in a
// child process, so the figures are the client's alone. Times are the UI
// thread's CPU time; the wall time of a page (network included) is shown apart.
//
// Usage: bench_server_module_lists [folder] [--runs N]   (run generate_dataset first)
#include "bench_child_server.h"
#include "bench_common.h"

#include "data/api/v9_catalogue.h"
#include "database/sqlite/database.h"
#include "pages/server/server_module_form.h"
#include "pages/server/server_module_list_page.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QUrlQuery>

#include <cstdio>
#include <memory>

using namespace erp;
using json = nlohmann::ordered_json;

namespace {

constexpr int kPayments = 5000;

std::vector<json> dataSetPayments(int argc, char **argv)
{
    std::vector<json> payments;
    const std::unique_ptr<Database> db = openBenchDataSetReadOnly(argc, argv);
    if (!db)
        return payments;
    const auto rows = db->rawQuery(
        QStringLiteral(
            "SELECT id, loan_id, payment_date, payment_type, principal_amount, interest_amount, total_amount, "
            "payment_mode, reference_number, notes, payment_status FROM loan_payments ORDER BY id DESC LIMIT %1")
            .arg(kPayments));
    for (const auto &row : rows) {
        const auto text = [&row](const char *column) {
            return row.value(QString::fromLatin1(column)).toString().toStdString();
        };
        const auto money = [&row](const char *column) {
            return QString::number(row.value(QString::fromLatin1(column)).toDouble(), 'f', 2).toStdString();
        };
        payments.push_back(json{{"id", row.value(QStringLiteral("id")).toLongLong()},
                                {"loan_id", row.value(QStringLiteral("loan_id")).toLongLong()},
                                {"branch", "Main"},
                                {"payment_date", text("payment_date")},
                                {"payment_type", text("payment_type")},
                                {"principal_amount", money("principal_amount")},
                                {"interest_amount", money("interest_amount")},
                                {"total_amount", money("total_amount")},
                                {"payment_mode", text("payment_mode")},
                                {"reference_number", text("reference_number")},
                                {"notes", text("notes")},
                                {"payment_status", text("payment_status")}});
    }
    return payments;
}

// The loan payment list route: "limit" and "offset" page the payments.
BenchAnswer paymentPages(std::vector<json> payments)
{
    auto shared = std::make_shared<std::vector<json>>(std::move(payments));
    return [shared](const QUrl &target) {
        const QUrlQuery query(target);
        const int limit = query.queryItemValue(QStringLiteral("limit")).toInt();
        const int offset = query.queryItemValue(QStringLiteral("offset")).toInt();
        json items = json::array();
        for (int at = offset; at < int(shared->size()) && int(items.size()) < limit; ++at)
            items.push_back((*shared)[std::size_t(at)]);
        return json{{"items", items}};
    };
}

// Runs the body, then waits for the page's load and paints the rows; the UI
// thread's CPU time and the wall time of the whole step.
template <typename F> std::pair<double, double> timedLoad(ServerModuleListPage &page, F &&start)
{
    QEventLoop loop;
    QObject::connect(&page, &ServerModuleListPage::loadFinished, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    wall.start();
    const double cpu = benchThreadMillis();
    start();
    if (page.isLoading())
        loop.exec();
    page.findChild<QListView *>(QStringLiteral("v9-list-rows"))->viewport()->repaint();
    return {benchThreadMillis() - cpu, double(wall.nsecsElapsed()) / 1e6};
}

} // namespace

int main(int argc, char **argv)
{
    const auto server = startBenchJsonServer(argc, argv, "the data set's loan payments", [](int count, char **args) {
        return paymentPages(dataSetPayments(count, args));
    });
    if (!server->ok())
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 5);
    const OstrelServerConfig config = server->config();
    const OstrelServerSession session = benchServerSession(9);
    const V9Module &payments = *V9Catalogue::find(QStringLiteral("loan-payments"));

    std::vector<double> appendUi, appendWall, keyUi, formUi, itemUi;
    int loaded = 0;
    int shown = 0;
    bool failed = false;
    for (int run = -1; run < runs; ++run) {
        ServerModuleListPage page(config, session, payments);
        page.resize(1280, 720);
        timedLoad(page, [&page] {
            page.show();
            page.repaint();
        });
        auto *more = page.findChild<QPushButton *>(QStringLiteral("v9-list-more"));
        while (page.hasMore() && page.errorText().isEmpty()) {
            const auto [ui, wall] = timedLoad(page, [more] { more->click(); });
            if (run >= 0) {
                appendUi.push_back(ui);
                appendWall.push_back(wall);
            }
        }
        loaded = page.loadedCount();
        failed = failed || !page.errorText().isEmpty();
        // A user types "2024-05-1" into the search, one key at a time, then
        // clears it again.
        auto *search = page.findChild<QLineEdit *>(QStringLiteral("v9-list-search"));
        auto *view = page.findChild<QListView *>(QStringLiteral("v9-list-rows"));
        const QString typed = QStringLiteral("2024-05-1");
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            const double ui = benchUiMillis([&] {
                search->setText(typed.left(length));
                view->viewport()->repaint();
            });
            if (run >= 0)
                keyUi.push_back(ui);
        }
        shown = page.shownCount();
        const double cleared = benchUiMillis([&] {
            search->clear();
            view->viewport()->repaint();
        });
        if (run >= 0)
            keyUi.push_back(cleared);
    }

    const V9Module &loans = *V9Catalogue::find(QStringLiteral("loans"));
    const V9Module &bills = *V9Catalogue::find(QStringLiteral("e-sevai/bills"));
    for (int run = -1; run < runs; ++run) {
        const double ui = benchUiMillis([&] {
            ServerModuleForm form(config, session, OstrelApiClient(), loans, std::nullopt, json::object());
            form.resize(1280, 720);
            form.show();
            form.repaint();
        });
        if (run >= 0)
            formUi.push_back(ui);

        ServerModuleForm bill(config, session, OstrelApiClient(), bills, std::nullopt, json::object());
        bill.resize(1280, 720);
        bill.show();
        auto *add = bill.findChild<QPushButton *>(QStringLiteral("v9-item-add"));
        for (int row = 1; row < 499; ++row)
            add->click();
        QCoreApplication::processEvents();
        auto *save = bill.findChild<QPushButton *>(QStringLiteral("v9-form-save"));
        const double added = benchUiMillis([&] {
            add->click();
            QCoreApplication::processEvents();
            bill.repaint();
        });
        bill.findChild<QLineEdit *>(QStringLiteral("v9-field-branch"))->setText(QStringLiteral("Main"));
        int named = 0;
        for (QLineEdit *name : bill.findChildren<QLineEdit *>(QStringLiteral("v9-item-name")))
            name->setText(QStringLiteral("Service %1").arg(++named));
        // Cash in 0 on an E-Sevai bill fails the totals check, so the save
        // stops before asking.
        const double checked = benchUiMillis([&] {
            save->click();
            bill.repaint();
        });
        failed = failed || !bill.errorText().startsWith(QStringLiteral("Check bill totals"));
        if (run >= 0)
            itemUi.push_back(added + checked);
    }

    std::printf("loan payments loaded: %d, shown for \"2024-05-1\": %d%s\n", loaded, shown,
                failed ? " (a step failed)" : "");
    benchReport("Load more records, 100 rows (UI thread)", appendUi);
    benchReport("Load more records, 100 rows (wall)", appendWall);
    benchReport("search keystroke over 5,000 rows (UI)", keyUi);
    benchReport("open the loans form (UI thread)", formUi);
    benchReport("500th E-Sevai row + totals check (UI)", itemUi);
    return !failed && loaded == kPayments ? 0 : 1;
}
