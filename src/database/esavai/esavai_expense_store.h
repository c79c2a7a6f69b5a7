#pragma once

#include "database/sqlite/database.h"

#include <QString>
#include <QVariantMap>

namespace erp {

// The E-Sevai / Xerox counter's own expenses, kept apart from the shop's.
class EsavaiExpenseStore {
public:
    struct NewExpense {
        QString category;
        QString description;
        QString expenseDate;
        QString paymentMode = QStringLiteral("Cash");
        QString referenceNumber;
        QString remarks;
        double amount = 0.0;
    };

    explicit EsavaiExpenseStore(Database &database) : m_database(database) {}

    // Active expenses, newest first (expense_date, then id).
    Rows esavaiExpenses();
    // Refuses an amount that is not above 0. Answers the new id.
    qint64 addEsavaiExpense(const NewExpense &expense);
    // Deletes the row (whatever its status), cancels it, or writes the
    // values' own columns (never its id or status) while it is active; a
    // cancelled row stays as it is. Answers the rows changed.
    int updateEsavaiExpense(qint64 id, const QVariantMap &values, bool cancel = false, bool remove = false);

private:
    Database &m_database;
};

} // namespace erp
