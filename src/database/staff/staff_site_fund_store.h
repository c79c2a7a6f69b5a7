#pragma once

#include "database/sqlite/database.h"

#include <QString>

namespace erp {

// Site funds: cash handed to an active staff member for work at a site,
// spent through expense entries (and purchase entries written by the
// purchase side) and settled by returning what is left.
class StaffSiteFundStore {
public:
    explicit StaffSiteFundStore(Database &database) : m_database(database) {}

    // Every fund with spent_amount and balance_amount, newest first; the
    // spending is summed in one grouped pass, not per row.
    Rows getStaffSiteFunds() const;
    // One page of the same list, for a lazily filled table; only the page's
    // funds have their spending summed.
    Rows getStaffSiteFundsPage(qint64 limit, qint64 offset) const;
    qint64 issueStaffSiteFund(qint64 staffId, const QString &issueDate, const QString &siteName, const QString &purpose,
                              double amount, const QString &paymentMode, const QString &referenceNumber,
                              const QString &notes);
    // Every entry of the fund, of both types and all statuses.
    Rows getStaffSiteFundExpenses(qint64 fundId) const;
    qint64 addStaffSiteFundExpense(qint64 fundId, const QString &expenseDate, const QString &category,
                                   const QString &description, double amount, const QString &notes);
    // 0 when there is no such entry.
    int deleteStaffSiteFundExpense(qint64 entryId);
    // Returns the unspent money and closes the fund.
    int settleStaffSiteFund(qint64 fundId, const QString &returnDate, const QString &returnPaymentMode);
    // 0 when missing or already cancelled.
    int cancelStaffSiteFund(qint64 fundId);

    // The fund's unspent money (amount - active entries - returned, not below
    // 0, to the paisa), read through the caller's handle or transaction; the
    // one reading of a fund's balance, shared with purchase payments.
    static double siteFundRemainingBalanceInTxn(const SqlReader &reader, qint64 fundId);

private:
    // Adds balance_amount to rows that carry spent_amount.
    static Rows withBalances(Rows funds);

    Database &m_database;
};

} // namespace erp
