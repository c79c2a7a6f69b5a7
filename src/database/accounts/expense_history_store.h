#pragma once

#include "database/sqlite/database.h"
#include "database/sqlite/sql_executor.h"
#include "models/accounts/expense_history_rules.h"

#include <QList>
#include <QStringList>

#include <utility>

namespace erp {

// The expense history read in SQL over the three sources of the expense
// list, with the same rules as ExpenseHistoryRules (the period through the
// one lenient date rule, installed as an SQL function): the shown rows a page
// at a time, and the figures of the counted rows.
class ExpenseHistoryStore {
public:
    struct Figures {
        double overallTotal = 0;
        qint64 activeCount = 0;
        // The shown rows (category and "Show cancelled" applied).
        qint64 shownCount = 0;
        QStringList allCategories;
        // One entry per category of allCategories, in that order.
        QList<std::pair<QString, double>> categoryTotals;
    };

    explicit ExpenseHistoryStore(Database &database) : m_database(database) {}

    // Shown rows: the branch, category and period tests pass, and the row is
    // not cancelled unless cancelled rows are shown; in list order, shaped as
    // ExpenseStore::getExpenses shapes them. A negative limit reads all.
    Rows shownPage(const ExpenseHistoryFilter &filter, qint64 limit, qint64 offset) const;
    // In one pass over every row: the counted rows (active, branch and
    // period only), the number of shown rows and the category list of every
    // row in the list.
    Figures figures(const ExpenseHistoryFilter &filter) const;

private:
    void installFunctions() const;

    Database &m_database;
};

} // namespace erp
