/*
 * Builds the profit groups of a period in two passes, one group per customer id or per walk-in
 * buyer. Bills add revenue and cost first, then sale return lines take theirs off, and last the
 * customer records replace the names taken from bills. Groups are only ever appended, so an index
 * into m_groups stays good across all passes. Bills must come before returns: a group first made
 * by a return line is called "Customer" plus its id, and a later bill would not rename it.
 */
#include "database/reports/report_profit_groups.h"

#include "database/reports/report_bill_figures.h"
#include "database/reports/report_bill_read.h"
#include "database/reports/report_return_figures.h"
#include "models/reports/report_row_rules.h"
#include "models/returns/return_report_summary.h"
#include "utils/money.h"

namespace erp {

ReportProfitGroups::ReportProfitGroups(Database &database, qint64 largestCustomer)
    : m_database(database), m_byId(largestCustomer)
{}

// The name and mobile come as callables so that a bill of an already known customer id fetches
// neither text. The first bill of a group sets its name and mobile; later ones only find the
// index.
template <typename Name, typename Mobile>
qsizetype ReportProfitGroups::groupOf(qint64 customerId, const Name &name, const Mobile &mobile)
{
    QString walkInKey;
    qsizetype index = -1;
    if (customerId > 0) {
        // m_byId holds the index plus one, so its 0 for an unknown id becomes -1 here, while the
        // first group, stored as 1, becomes index 0.
        index = m_byId.value(customerId) - 1;
    } else {
        walkInKey = ReportRowRules::folded(name()) + QLatin1Char('|') + ReportRowRules::folded(mobile());
        index = m_byWalkIn.value(walkInKey, -1);
    }
    if (index < 0) {
        CustomerProfitGroup group;
        group.customerId = customerId;
        const QString billName = Lenient::toText(name());
        group.name = billName.isEmpty() ? CustomerProfitReport::kWalkInName : billName;
        group.mobile = Lenient::toText(mobile());
        index = m_groups.size();
        if (customerId > 0)
            m_byId[customerId] = index + 1;
        else
            m_byWalkIn.insert(walkInKey, index);
        m_groups.append(group);
    }
    return index;
}

// Only revenue is split by jid; cost, profit and the bill count cover both kinds together.
void ReportProfitGroups::addBill(qsizetype index, qint64 jid, double revenue, double cost)
{
    CustomerProfitGroup &group = m_groups[index];
    if (jid > 0)
        group.serviceRevenue += revenue;
    else
        group.salesRevenue += revenue;
    group.cost += cost;
    group.grossProfit += revenue - cost;
    ++group.invoiceCount;
}

void ReportProfitGroups::addBills(const ReportFilter &filter, const ReportBillRows *bills)
{
    if (!bills && ReportBillFigures::kept(m_database)) {
        // A row of texts for each of every year's bills costs more than the
        // sums.
        const auto figures = ReportBillRead(m_database)
                                 .readKeptFigures(filter, [&](qint64 customerId, qint64 billId, const QVariant &name,
                                                              const QVariant &mobile) {
                                     const qsizetype made = m_groups.size();
                                     const qsizetype index = groupOf(
                                         customerId, [&] { return name; }, [&] { return mobile; });
                                     // An index equal to the size before the call means the group
                                     // was just made. Its bill's id is kept so that name() can
                                     // fetch the texts of that one bill if the customer has no
                                     // record. The resize fills walk-in groups in between with 0,
                                     // meaning no bill to look up.
                                     if (customerId > 0 && index == made) {
                                         m_namedBy.resize(std::size_t(made) + 1, 0);
                                         m_namedBy[std::size_t(made)] = billId;
                                     }
                                     return index;
                                 });
        for (const ReportBillRead::KeptFigures &bill : figures)
            addBill(bill.group, bill.jid, bill.revenue, bill.cost);
        return;
    }
    // Declared outside the if because `bills` may point to it until the loop ends.
    ReportBillRows ownBills;
    if (!bills) {
        ownBills = ReportStore(m_database).readPeriodBills(filter);
        bills = &ownBills;
    }
    for (const ReportBillRow &bill : *bills) {
        const qsizetype index = groupOf(
            bill.customerId, [&] { return bill.customerName; }, [&] { return bill.customerMobile; });
        addBill(index, bill.jid, bill.revenue, bill.cost);
    }
}

// Returns how many sale return lines had no cost. Returns come off salesRevenue, never
// serviceRevenue, and leave invoiceCount as it was, so a customer with returns but no bills ends
// with negative sales.
qint64 ReportProfitGroups::lowerBySaleReturns(const ReportFilter &filter, ReportReturnFigures *returns)
{
    qint64 withoutCost = 0;
    const Rows lines = returns ? returns->rows(m_database) : ReportStore(m_database).periodReturnFigures(filter);
    for (const Row &line : lines) {
        if (line.value(QStringLiteral("kind")).toString() != QLatin1String("sale") ||
            !ReportFilterRules::branchMatches(filter, line.value(QStringLiteral("branch"))) ||
            !ReportFilterRules::dateMatches(filter, line.value(QStringLiteral("return_date"))))
            continue;
        const qint64 party = ReportRowRules::id(line.value(QStringLiteral("party_id")));
        // By id, also a line without a party (id 0).
        qsizetype found = m_byId.value(party) - 1;
        if (found < 0) {
            CustomerProfitGroup group;
            group.customerId = party;
            group.name = QStringLiteral("Customer ") + QString::number(party);
            found = m_groups.size();
            m_byId[party] = found + 1;
            m_groups.append(group);
        }
        // Summed one line at a time so that each amount reaches its own party; the date test
        // accepts everything because the period was checked above.
        const ReturnReportSummary one =
            ReturnReportSummary::calculate({line}, filter.branch, [](const QVariant &) { return true; });
        withoutCost += one.saleLinesWithoutCost;
        const double revenue = Money::fromPaise(one.saleTotalPaise - one.saleTaxPaise);
        const double cost = Money::fromPaise(one.saleCostPaise);
        CustomerProfitGroup &group = m_groups[found];
        group.salesRevenue -= revenue;
        group.cost -= cost;
        // A line of 118 with 18 tax and a cost of 70 lowers sales by 100 and cost by 70, so the
        // profit changes by 70 - 100 = -30.
        group.grossProfit += cost - revenue;
    }
    return withoutCost;
}

// True also for id 0 once a return line without a party has made a group; walk-in groups are not
// in m_byId and do not count.
bool ReportProfitGroups::hasGroup(qint64 customerId) const
{
    return m_byId.value(customerId) > 0;
}

// Gives the opening balances in the order of m_groups, 0 where there is no record. It has to run
// after bills and returns, since groups added later would have neither a record's name nor an
// opening.
QList<double> ReportProfitGroups::name(const IdTable<Record> &records)
{
    QList<double> openings(m_groups.size(), 0.0);
    for (qsizetype i = 0; i < m_groups.size(); ++i) {
        CustomerProfitGroup &group = m_groups[i];
        // Walk-in groups have none.
        if (m_byId.value(group.customerId) - 1 != i || !records.touched(group.customerId)) {
            // m_namedBy can be shorter than m_groups, as walk-in or return groups may follow the
            // last entry, hence the size check. Groups without an entry keep the name they have.
            if (std::size_t(i) < m_namedBy.size() && m_namedBy[std::size_t(i)] > 0) {
                const auto [name, mobile] = ReportBillRead(m_database).keptTexts(m_namedBy[std::size_t(i)]);
                const QString billName = Lenient::toText(name);
                group.name = billName.isEmpty() ? CustomerProfitReport::kWalkInName : billName;
                group.mobile = Lenient::toText(mobile);
            }
            continue;
        }
        const Record &record = records.value(group.customerId);
        group.name = record.name;
        group.mobile = record.mobile;
        openings[i] = record.opening;
    }
    return openings;
}

} // namespace erp
