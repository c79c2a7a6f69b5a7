#pragma once

#include "database/sqlite/database.h"
#include "models/customers/customer.h"

#include <QDateTime>
#include <QHash>
#include <QList>

#include <optional>

namespace erp {

// The reads of the customer list: which customers a search finds, a page of
// their records, the period figures of the dashboard and each customer's due.
// Every read is an indexed query or aggregate, so the list of a busy branch
// opens without summarising every customer.
//
// A bill counts unless its status, trimmed and upper-cased, is "CANCELLED";
// a receipt counts unless it names a cancelled bill (a receipt without a
// bill, an advance, counts). A date counts in a period only when it reads as
// an ISO date whose day lies in the current day, week, month or year.
class CustomerListStore {
public:
    explicit CustomerListStore(Database &database) : m_database(database) {}

    // The dashboard figures of one period ("Day", "Week", "Month", "Year"),
    // all in paise, each amount rounded to paise before it is added.
    struct PeriodFigures {
        // Grand totals of the counted bills dated in the period.
        qint64 totalPaise = 0;
        // Counted receipts dated in the period (refunds lower it).
        qint64 collectionPaise = 0;
        // What is still due on the counted bills dated in the period.
        qint64 duePendingPaise = 0;
        // The period's counted receipts per customer id.
        QHash<qint64, qint64> collectionByCustomer;
    };
    PeriodFigures getPeriodFigures(const QString &period, const QDateTime &now);

    // Ids of the customers whose name, mobile, city, email, GST number or
    // WhatsApp number contains the text trimmed and lower-cased (every
    // customer for an empty text), highest id first.
    QList<qint64> searchCustomerIds(const QString &text);
    qint64 countCustomers();
    // The customers with these ids, in the order given; ids no longer stored
    // are left out.
    QList<Customer> getCustomersByIds(const QList<qint64> &ids);

    // Each customer's closing balance over all branches and dates, in paise,
    // for customers whose balance is not 0, from the balances the file keeps
    // (the dashboard reads the same). Always answered; the row budget is
    // kept for callers.
    std::optional<QHash<qint64, qint64>> getDueBalances(qint64 rowBudget = 0);
    // The whole calendar days the customer's oldest unpaid bill is overdue
    // (0 when none is), from the oldest due date the file keeps.
    int getOldestDueDays(qint64 customerId, const QDateTime &now);
    // The same for a page of customers at once; every id asked for has an
    // answer.
    QHash<qint64, int> getOldestDueDays(const QList<qint64> &customerIds, const QDateTime &now);

private:
    Database &m_database;
};

} // namespace erp
