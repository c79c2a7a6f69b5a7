/*
 * Reads and writes the rows of esavai_expenses. Both writing methods check the amount before they
 * open a transaction, so a refused amount touches no table, and then run their work through
 * MoneyLedger::settledAfter. Cancelling changes the status and keeps the row, which the listing
 * then leaves out; removing takes the row out of the table.
 */
#include "database/esavai/esavai_expense_store.h"

#include "database/accounts/money_ledger.h"

#include "database/esavai/internal_receipts.h"
#include "utils/erp_error.h"
#include "utils/timestamp.h"

#include <cmath>

namespace erp {

namespace {

// A missing key, a null, text that is not a number, infinity, 0 and negative values all fail.
// Numeric text passes: "12.50" is read as 12.5.
bool positiveAmount(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    bool ok = false;
    const double amount = value.toDouble(&ok);
    return ok && std::isfinite(amount) && amount > 0.0;
}

} // namespace

Rows EsavaiExpenseStore::esavaiExpenses()
{
    // A row whose status is null is listed as active, and the case of the status does not matter.
    return m_database.rawQuery(QStringLiteral("SELECT * FROM esavai_expenses "
                                              "WHERE UPPER(COALESCE(expense_status, 'ACTIVE')) <> 'CANCELLED' "
                                              "ORDER BY expense_date DESC, id DESC"));
}

qint64 EsavaiExpenseStore::addEsavaiExpense(const NewExpense &expense)
{
    // The finite test has to stand beside the comparison: NaN <= 0 is false, so NaN would pass the
    // second test alone.
    if (!std::isfinite(expense.amount) || expense.amount <= 0.0)
        throw StateError(QStringLiteral("Expense amount must be greater than zero."));
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        return txn.insert(QStringLiteral("esavai_expenses"),
                          {{QStringLiteral("expense_date"), expense.expenseDate},
                           {QStringLiteral("branch"), InternalReceipts::counterBranch()},
                           {QStringLiteral("category"), expense.category},
                           {QStringLiteral("description"), expense.description},
                           {QStringLiteral("amount"), expense.amount},
                           {QStringLiteral("payment_mode"), expense.paymentMode},
                           {QStringLiteral("reference_number"), expense.referenceNumber},
                           {QStringLiteral("remarks"), expense.remarks},
                           {QStringLiteral("duplicate_guard_note"),
                            QStringLiteral("User confirmed not duplicated in main Payroll/Expense")},
                           {QStringLiteral("expense_status"), QStringLiteral("ACTIVE")},
                           // In the shop's time: the accounts list orders the day's entries by it.
                           {QStringLiteral("created_at"), Timestamp::now()}});
    }));
}

int EsavaiExpenseStore::updateEsavaiExpense(qint64 id, const QVariantMap &values, bool cancel, bool remove)
{
    // An edit must carry the amount even when only another field changes. Cancel and remove do not
    // use the values, so they skip the check.
    if (!remove && !cancel && !positiveAmount(values.value(QStringLiteral("amount"))))
        throw StateError(QStringLiteral("Enter a valid expense amount."));
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // Tested first, so remove wins when both flags are set.
        if (remove)
            return txn.remove(QStringLiteral("esavai_expenses"), QStringLiteral("id = ?"), {id});
        QVariantMap columns;
        if (cancel) {
            columns.insert(QStringLiteral("expense_status"), QStringLiteral("CANCELLED"));
        } else {
            // Only the table's own columns; the screen's map never picks the
            // row or its status.
            columns = txn.knownColumnsOnly(QStringLiteral("esavai_expenses"), values);
            columns.remove(QStringLiteral("id"));
            columns.remove(QStringLiteral("expense_status"));
        }
        if (columns.isEmpty())
            return 0;
        // Answers 0 for an unknown id or a row that is no longer ACTIVE, so cancelling the same
        // expense twice changes nothing the second time.
        return txn.update(QStringLiteral("esavai_expenses"), columns, QStringLiteral("id = ? AND expense_status = ?"),
                          {id, QStringLiteral("ACTIVE")});
    }));
}

} // namespace erp
