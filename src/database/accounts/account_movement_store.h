#pragma once

#include "database/sqlite/database.h"

#include <QDate>
#include <QString>
#include <QVariantMap>

namespace erp {

// The accounts dashboard's money: every record that moves cash or bank/UPI
// money as one list of movement rows, with balances and period totals, read
// from what MoneyLedger keeps in the file (the rows by branch and sort key,
// the money by branch and day), so that no figure reads the records again.
class AccountMovementStore {
public:
    // Paise moved in and out, per kind.
    struct Totals {
        qint64 cashIn = 0;
        qint64 cashOut = 0;
        qint64 digitalIn = 0;
        qint64 digitalOut = 0;
    };
    struct Balances {
        qint64 cash = 0;
        qint64 digital = 0;
    };

    // The periods the dashboard offers, in its order.
    static const QStringList &periods();

    explicit AccountMovementStore(Database &database);

    // Makes the kept money tables when the file lacks them.
    static void ensureSources(Database &database);

    // Brings the kept rows up to date where a write left records unsettled
    // (on a connection that may write), with developer sales under
    // `developerBranch` (the first active branch).
    void refresh(const QString &developerBranch);
    // The rows kept.
    qint64 gatheredRows() const;

    // Opening plus every movement of every date, for `branch` or "All Branches".
    Balances balances(const QString &branch) const;
    // The two parts of balances(): the stored opening balances and what the
    // kept rows moved.
    Balances openingBalances(const QString &branch) const;
    Balances movedBalances(const QString &branch) const;
    // refresh() then balances(), for a screen that shows the balances only.
    Balances currentBalances(const QString &branch, const QString &developerBranch);
    // The money of `period` ("Today", "Week", "Month", "Year" or "All") as of
    // the day `today`.
    Totals periodTotals(const QString &branch, const QString &period, const QDate &today) const;
    // Listed rows of the period, newest first; rows whose date is unreadable
    // come last and only under "All". Keys: date, sort, type, direction,
    // description, mode, branch, amount (rupees, never negative) and, on rows
    // from the expense list, expense_id (the list id of ExpenseStore); unit
    // and src order rows of one moment.
    Rows movementPage(const QString &branch, const QString &period, const QDate &today, qint64 offset,
                      qint64 limit) const;

private:
    Database &m_database;
};

} // namespace erp
