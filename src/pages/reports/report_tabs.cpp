#include "pages/reports/report_tabs.h"

#include "database/reports/report_account_store.h"
#include "database/reports/report_bill_figures.h"
#include "database/reports/report_party_store.h"
#include "database/reports/report_read_ahead.h"
#include "database/reports/report_return_figures.h"
#include "database/reports/report_store.h"
#include "database/reports/report_table_store.h"
#include "pages/reports/accounts_report_tab.h"
#include "pages/reports/document_report_tabs.h"
#include "pages/reports/party_report_tabs.h"
#include "pages/reports/report_bill_memo.h"
#include "utils/all_branches.h"

namespace erp {

namespace {

// Positions in the tab list that other tabs' reads refer to.
constexpr int kCustomerProfit = 5;
constexpr int kTrend = 9;

// A tab's content from figures of one type: the one place an answer is read
// back as its type.
template <class Figures>
std::function<QWidget *(const std::any &, const ReportFilter &, QWidget *)> tableOf(QWidget *(*build)(const Figures &,
                                                                                                      QWidget *))
{
    return [build](const std::any &figures, const ReportFilter &, QWidget *parent) {
        return build(std::any_cast<const Figures &>(figures), parent);
    };
}

// A read that needs only the filter.
template <class Read> std::function<BackgroundRead::Compute(const ReportTabRead &)> filtered(Read read)
{
    return [read](const ReportTabRead &in) -> BackgroundRead::Compute {
        return [read, filter = in.filter](Database &db) { return std::any(read(db, filter)); };
    };
}

// The period's bill rows the P&L, CUSTOMER PROFIT and DAILY / MONTHLY reads
// share, read once per memo inputs. None where the file keeps each bill's
// figures: each of the three then sums those itself, which costs less than
// one read of every bill's row before any of them can start.
auto billRowsOf(const ReportTabRead &in)
{
    return [filter = in.filter, bills = in.bills,
            inputs = in.inputs](Database &db) -> std::shared_ptr<const ReportBillRows> {
        if (ReportBillFigures::kept(db))
            return nullptr;
        return bills->rows(inputs, [&] { return ReportStore(db).readPeriodBills(filter); });
    };
}

std::any customerProfitOf(Database &db, const ReportFilter &filter, const ReportBillRows *rows)
{
    return std::any(ReportPartyStore(db).customerProfit(filter, rows));
}

std::any trendOf(Database &db, const ReportFilter &filter, const ReportBillRows *rows)
{
    return std::any(ReportTableStore(db).trend(filter, rows));
}

// The answer the P&L read started ahead for this part, else read now.
std::function<BackgroundRead::Compute(const ReportTabRead &)>
takenAheadOr(int part, std::any (*read)(Database &, const ReportFilter &, const ReportBillRows *))
{
    return [part, read](const ReportTabRead &in) -> BackgroundRead::Compute {
        return [ahead = in.ahead, inputs = in.inputs, filter = in.filter, billRows = billRowsOf(in), part,
                read](Database &db) {
            if (std::optional<std::any> taken = ahead->take(inputs, part))
                return std::move(*taken);
            return read(db, filter, billRows(db).get());
        };
    };
}

BackgroundRead::Compute profitLossRead(const ReportTabRead &in)
{
    return [filter = in.filter, ahead = in.ahead, inputs = in.inputs, billRows = billRowsOf(in)](Database &db) {
        const std::shared_ptr<const ReportBillRows> rows = billRows(db);
        const bool own = BackgroundRead::hasOwnFile(db);
        // The period's return lines, which all three sum, are read once by
        // the first of them to need them.
        const auto returns = std::make_shared<ReportReturnFigures>(filter);
        // The card's two reads run beside this one on connections of their
        // own; the figures still show first.
        if (own)
            ahead->start(inputs, kCustomerProfit, db.path(), [rows, returns, filter](Database &card) {
                return std::any(ReportPartyStore(card).customerProfit(filter, rows.get(), returns.get()));
            });
        // The kept bills' sums per day serve the P&L and the daily rows: one
        // walk of the period's bills for both.
        const auto days = std::make_shared<const ReportBillDaySums>(ReportStore(db).readBillDaySums(filter));
        if (own)
            ahead->start(inputs, kTrend, db.path(), [rows, days, returns, filter](Database &card) {
                return std::any(ReportTableStore(card).trend(filter, rows.get(), days.get(), returns.get()));
            });
        return std::any(ReportStore(db).profitLoss(filter, rows.get(), days.get(), returns.get()));
    };
}

QList<ReportTab> build()
{
    const auto bills = filtered([](Database &db, const ReportFilter &f) { return ReportTableStore(db).bills(f); });
    return {
        {QStringLiteral("PROFIT & LOSS"), QStringLiteral("_profitLoss"), profitLossRead, {}},
        {QStringLiteral("SALES"), QStringLiteral("_bills"), bills, tableOf(&DocumentReportTabs::salesTab)},
        {QStringLiteral("PURCHASE"), QStringLiteral("_periodPurchases"),
         filtered([](Database &db, const ReportFilter &f) { return ReportTableStore(db).purchases(f); }),
         tableOf(&DocumentReportTabs::purchaseTab)},
        {QStringLiteral("INVENTORY"), QStringLiteral("_products"),
         filtered([](Database &db, const ReportFilter &) { return ReportTableStore(db).inventory(); }),
         [](const std::any &figures, const ReportFilter &filter, QWidget *parent) {
             return DocumentReportTabs::inventoryTab(std::any_cast<const InventoryReport &>(figures),
                                                     AllBranches::is(filter.branch), parent);
         }},
        {QStringLiteral("CUSTOMERS"), QStringLiteral("_customerRows"),
         filtered([](Database &db, const ReportFilter &f) { return ReportPartyStore(db).customers(f); }),
         tableOf(&PartyReportTabs::customerTab)},
        {QStringLiteral("CUSTOMER PROFIT"), QStringLiteral("_customerProfitRows"),
         takenAheadOr(kCustomerProfit, customerProfitOf), tableOf(&PartyReportTabs::customerProfitTab)},
        {QStringLiteral("SUPPLIERS"), QStringLiteral("_supplierRows"),
         filtered([](Database &db, const ReportFilter &f) { return ReportPartyStore(db).suppliers(f); }),
         tableOf(&PartyReportTabs::supplierTab)},
        {QStringLiteral("SERVICE"), QStringLiteral("_bills"), bills, tableOf(&DocumentReportTabs::serviceTab)},
        {QStringLiteral("ACCOUNTS"), QStringLiteral("_accountsMovements"),
         filtered([](Database &db, const ReportFilter &f) { return ReportAccountStore(db).accounts(f); }),
         tableOf(&AccountsReportTab::build)},
        {QStringLiteral("DAILY / MONTHLY"), QStringLiteral("_trendRows"), takenAheadOr(kTrend, trendOf),
         tableOf(&DocumentReportTabs::trendTab)},
    };
}

} // namespace

const QList<ReportTab> &ReportTabs::all()
{
    static const QList<ReportTab> tabs = build();
    return tabs;
}

QStringList ReportTabs::titles()
{
    QStringList titles;
    for (const ReportTab &tab : all())
        titles.append(tab.title);
    return titles;
}

QList<int> ReportTabs::sourcesOf(int tab)
{
    if (tab == kProfitLoss)
        return {kProfitLoss, kCustomerProfit, kTrend};
    return {tab};
}

const ProfitLossFigures &ReportTabs::profitLoss(const std::any &figures)
{
    return std::any_cast<const ProfitLossFigures &>(figures);
}

QList<ReconciliationCheck> ReportTabs::reconciliation(const std::any &profitLoss, const std::any &customerProfit,
                                                      const std::any &trend)
{
    return ReportReconciliation::checks(std::any_cast<const ProfitLossFigures &>(profitLoss),
                                        std::any_cast<const CustomerProfitReport &>(customerProfit),
                                        std::any_cast<const TrendReport &>(trend));
}

} // namespace erp
