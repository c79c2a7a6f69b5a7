#pragma once

#include "database/sqlite/database.h"

#include <QVariantMap>

#include <functional>
#include <optional>

namespace erp {

class Statement;

// General business expenses and the one list of every expense the accounts
// see: ordinary expenses (id n), E-Sevai counter expenses (id -(n +
// 1000000000)) and site-fund spending entries (id -(n + 2000000000)).
// Expenses are cancelled, never deleted, apart from the development desk's
// own, which it may delete outright.
class ExpenseStore {
public:
    static constexpr qint64 kEsavaiOffset = 1000000000;
    static constexpr qint64 kSiteFundOffset = 2000000000;

    // The expressions of one source's date, branch, category, amount and
    // status columns, so one condition reads every source alike.
    struct Columns {
        QString date;
        QString branch;
        QString category;
        QString amount;
        QString status;
    };
    // An SQL condition over a source's columns; appends its bound values.
    using Condition = std::function<QString(const Columns &, QVariantList &arguments)>;

    explicit ExpenseStore(Database &database) : m_database(database) {}

    // Ordinary expenses newest first, then E-Sevai expenses (when that table
    // exists), then active expense entries of funds that are not cancelled.
    Rows getExpenses() const;
    // One page of the same list in the same order, read in SQL.
    Rows getExpensesPage(qint64 limit, qint64 offset) const;
    // The rows of the list that meet `where`, in list order.
    Rows getExpensesPage(qint64 limit, qint64 offset, const Condition &where) const;
    // The same rows in the same order, read for lists of money movements
    // without a map per row: `row` sees each as a statement whose columns
    // are the branch, date, amount, description and payment mode (a site
    // fund's entries "Site Fund").
    void eachMovement(const Condition &where, const std::function<void(const Statement &)> &row) const;
    // "SELECT <select> FROM <source> GROUP BY <groupBy>" on each source in
    // turn, for figures summed in SQL; the rows of all three.
    Rows groupedBySource(const Condition &select, const Condition &groupBy) const;
    // One row of the list by its list id, shaped as getExpenses shapes it;
    // none when it is not (or no longer) in the list.
    std::optional<QVariantMap> getExpense(qint64 listId) const;
    // "FROM ... WHERE ..." of the active expense entries of funds that are not
    // cancelled, as `e` (the entry) and `f` (its fund), for reports that sum
    // them in SQL.
    static QString activeSiteFundEntriesSource();
    // New (no id, or an ordinary id below 1): the new id. Otherwise the rows
    // changed; an E-Sevai row that is cancelled or missing answers 0.
    qint64 saveExpense(const QVariantMap &values, std::optional<qint64> listId = std::nullopt);
    qint64 cancelExpense(qint64 listId);
    // Deletes an ordinary expense of the category "Developer Expense";
    // answers the rows deleted (0 for any other row).
    int deleteDeveloperExpense(qint64 id);

private:
    struct Source {
        QString select;
        // "FROM ... WHERE ...", so further conditions join with AND.
        QString from;
        QString order;
        Columns columns;
        QVariantMap (*shape)(QVariantMap);
        // The select list of a movement's five columns.
        QString movement;
    };
    QList<Source> sources() const;

    Database &m_database;
};

} // namespace erp
