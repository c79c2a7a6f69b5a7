#pragma once

#include "database/reports/report_id_table.h"
#include "database/reports/report_store.h"
#include "database/sqlite/database.h"
#include "models/reports/party_report_data.h"
#include "models/reports/report_filter.h"

#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace erp {

// The CUSTOMER PROFIT tab's groups as `ReportPartyStore::customerProfit`
// makes them: the period's bills by customer (walk-in bills by folded name
// and mobile) in the order they first appear, newest bill first, less the
// period's sale return lines; then named by their customers' records.
class ReportProfitGroups {
public:
    // A customer's record as the tab reads it, with its opening as it counts.
    struct Record {
        QString name;
        QString mobile;
        double opening = 0.0;
    };

    ReportProfitGroups(Database &database, qint64 largestCustomer);

    // The period's bills: `bills` when given; else, where the file keeps
    // the bills' figures, a few numbers per bill from them (a customer's
    // group named by its newest bill's texts, read in `name` if its record
    // does not name it); else the shared bill read.
    void addBills(const ReportFilter &filter, const ReportBillRows *bills);
    // Each sale return line of the branch and period lowers its customer's
    // sales revenue and cost; answers how many lines had no known cost.
    // With `returns` the lines are those the load's reads share.
    qint64 lowerBySaleReturns(const ReportFilter &filter, ReportReturnFigures *returns = nullptr);
    // Whether the customer has a group of its own.
    bool hasGroup(qint64 customerId) const;
    // A customer's group named by its record, the others by the kept bill
    // that first named them, if any; the groups' openings by place (a
    // walk-in group has none).
    QList<double> name(const IdTable<Record> &records);

    const QList<CustomerProfitGroup> &groups() const { return m_groups; }

private:
    // The place of the group of a bill's customer, or of its name and
    // mobile for a walk-in bill, made when there is none yet.
    template <typename Name, typename Mobile>
    qsizetype groupOf(qint64 customerId, const Name &name, const Mobile &mobile);
    void addBill(qsizetype index, qint64 jid, double revenue, double cost);

    Database &m_database;
    QList<CustomerProfitGroup> m_groups;
    // Groups of a customer id by id (their place plus one: a look-up per
    // bill), walk-in groups by folded name and mobile.
    IdTable<qsizetype> m_byId;
    QHash<QString, qsizetype> m_byWalkIn;
    // By a group's place, the kept bill whose texts name it when no customer
    // record does (0: none, or named already).
    std::vector<qint64> m_namedBy;
};

} // namespace erp
