#pragma once

// Times the rows and totals of every business report tab for one filter, as
// the page's worker reads them: each read is a job on the file's read pool, on
// the pool's own connection, as the program runs it; prints each median with
// the rows it listed.

#include "bench_common.h"

#include "database/reports/report_account_store.h"
#include "database/reports/report_bill_figures.h"
#include "database/reports/report_party_store.h"
#include "database/reports/report_read_ahead.h"
#include "database/reports/report_return_figures.h"
#include "database/reports/report_store.h"
#include "database/reports/report_table_store.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace erp::bench {

// The page's filter for a branch and period on `today`, with "Head Office"
// as the default and first active branch.
inline ReportFilter benchReportFilter(const QString &branch, const QString &period, const QDate &today)
{
    ReportFilter filter;
    filter.branch = branch;
    filter.period = period;
    filter.today = today;
    filter.defaultBranch = QStringLiteral("Head Office");
    filter.firstActiveBranch = QStringLiteral("Head Office");
    return filter;
}

// `only` names one tab ("SALES", "CUSTOMER PROFIT", ...); empty times all.
inline void timeReportTabs(Database &db, const ReportFilter &filter, int runs, const QString &only = {})
{
    // The file's one read pool, which the program keeps for the session.
    const std::shared_ptr<ReadPool> pool = ReadPool::shared(db.path());
    // A tab's read as one pool job; its answer is freed inside the timing.
    const auto onPool = [&pool](std::function<qsizetype(Database &)> read) {
        return std::function<qsizetype()>([&pool, read] {
            ReadTicket ticket = pool->submit([&read](Database &own) { return std::any(read(own)); });
            ticket.wait();
            return ticket.result().has_value() ? std::any_cast<qsizetype>(ticket.result()) : qsizetype(-1);
        });
    };
    const std::pair<const char *, std::function<qsizetype()>> tabs[] = {
        {"SALES", onPool([&](Database &own) { return ReportTableStore(own).bills(filter).salesBills.size(); })},
        {"PURCHASE", onPool([&](Database &own) { return ReportTableStore(own).purchases(filter).purchases.size(); })},
        {"INVENTORY", onPool([](Database &own) { return ReportTableStore(own).inventory().products.size(); })},
        {"CUSTOMERS", onPool([&](Database &own) { return ReportPartyStore(own).customers(filter).parties.size(); })},
        {"CUSTOMER PROFIT",
         onPool([&](Database &own) { return ReportPartyStore(own).customerProfit(filter).rows.size(); })},
        {"SUPPLIERS", onPool([&](Database &own) { return ReportPartyStore(own).suppliers(filter).parties.size(); })},
        {"ACCOUNTS", onPool([&](Database &own) { return ReportAccountStore(own).accounts(filter).movements.size(); })},
        {"DAILY / MONTHLY", onPool([&](Database &own) { return ReportTableStore(own).trend(filter).rows.size(); })},
        // Timed only when named: the ACCOUNTS sources read one after another
        // on the pool's one connection, not on two of its connections at once.
        {"ACCOUNTS ONE CONNECTION", onPool([&](Database &own) {
             return ReportAccountStore(own).accounts(filter, ReportAccountStore::Read::OneConnection).movements.size();
         })},
        // The P&L tab with its reconciliation card, as the page reads them:
        // the P&L read runs on the file's read pool (held for the session,
        // as the program holds it) and starts the card's two reads ahead on
        // the same pool while it sums the P&L figures, then the card takes
        // their answers; the period's bills read once for the three where
        // the file keeps no figures of them, else the kept bills' sums per
        // day once for the P&L and the daily rows, and the period's return
        // lines once for the three, by the first to need them.
        {"P&L WITH CARD",
         [&] {
             ReportReadAhead ahead;
             const QVariantList inputs = {filter.period, filter.branch};
             const QString path = db.path();
             ReadTicket read = pool->submit([&ahead, &inputs, &filter, path](Database &own) {
                 const auto bills =
                     ReportBillFigures::kept(own)
                         ? nullptr
                         : std::make_shared<const ReportBillRows>(ReportStore(own).readPeriodBills(filter));
                 const auto returns = std::make_shared<ReportReturnFigures>(filter);
                 ahead.start(inputs, 0, path, [&filter, bills, returns](Database &card) {
                     return std::any(ReportPartyStore(card).customerProfit(filter, bills.get(), returns.get()));
                 });
                 const auto days = std::make_shared<const ReportBillDaySums>(ReportStore(own).readBillDaySums(filter));
                 ahead.start(inputs, 1, path, [&filter, bills, days, returns](Database &card) {
                     return std::any(ReportTableStore(card).trend(filter, bills.get(), days.get(), returns.get()));
                 });
                 return std::any(ReportStore(own).profitLoss(filter, bills.get(), days.get(), returns.get()));
             });
             read.wait();
             const std::optional<std::any> profit = ahead.take(inputs, 0);
             const std::optional<std::any> trend = ahead.take(inputs, 1);
             if (!read.result().has_value() || !profit || !trend)
                 return qsizetype(-1);
             const auto &figures = std::any_cast<const ProfitLossFigures &>(read.result());
             return std::any_cast<const CustomerProfitReport &>(*profit).rows.size() +
                    std::any_cast<const TrendReport &>(*trend).rows.size() + qsizetype(figures.totalRevenue() != 0.0);
         }},
    };
    for (const auto &[title, read] : tabs) {
        const bool namedOnly = QByteArray(title) == "ACCOUNTS ONE CONNECTION";
        if (only.isEmpty() ? namedOnly : QString::fromUtf8(title) != only)
            continue;
        std::vector<double> times;
        qsizetype rows = 0;
        for (int i = 0; i < runs; ++i)
            times.push_back(benchMillis([&] { rows = read(); }));
        const QByteArray name = (QString::fromUtf8(title) + QLatin1Char(' ') + filter.period).toUtf8();
        benchReport(name.constData(), times);
        std::printf("    %lld rows\n", static_cast<long long>(rows));
    }
}

} // namespace erp::bench
