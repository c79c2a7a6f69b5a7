/*
 * Presents three kinds of expense as one list and writes back to the two that may be changed here.
 * sources() describes each kind as SQL fragments plus an optional reshaping function, and the
 * paged, movement and grouped reads walk that description in the same order. The sign and size of
 * a list id tell which table a row belongs to, so getExpense(), saveExpense() and cancelExpense()
 * decode the id first and then work on that table. Writes run in a transaction wrapped by
 * MoneyLedger::settledAfter(); changes to site-fund rows are refused with a StateError.
 */
#include "database/accounts/expense_store.h"

#include "database/accounts/money_ledger.h"
#include "database/sqlite/statement.h"

#include "models/esavai/esavai_money.h"
#include "utils/erp_error.h"
#include "utils/input_bounds.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

const QString kEsavaiExpenses = QStringLiteral("esavai_expenses");

const QString &siteFundRefusal()
{
    static const QString sentence = QStringLiteral("Correct this expense in Staff Site Fund before settlement.");
    return sentence;
}

bool isSiteFundId(qint64 id)
{
    // Entry 7 has the list id -2000000007. The same bound closes the E-Sevai range, so the two
    // tests cannot both hold.
    return id <= -ExpenseStore::kSiteFundOffset;
}

bool isEsavaiId(qint64 id)
{
    // Covers -1000000000 down to -1999999999: E-Sevai row 5 is -1000000005. Own ids must stay
    // below 1000000000 to remain in this range.
    return id <= -ExpenseStore::kEsavaiOffset && id > -ExpenseStore::kSiteFundOffset;
}

// The text ends inside its WHERE clause, so callers add tests with AND. NULL types and statuses
// take the defaults EXPENSE, ACTIVE and OPEN, which keeps rows without those values in the list.
const QString kSiteFundFrom =
    QStringLiteral("FROM staff_site_fund_expenses e JOIN staff_site_funds f ON f.id = e.site_fund_id "
                   "WHERE COALESCE(e.entry_type, 'EXPENSE') = 'EXPENSE' AND COALESCE(e.entry_status, 'ACTIVE') = "
                   "'ACTIVE' AND COALESCE(f.fund_status, 'OPEN') <> 'CANCELLED'");

QVariantMap esavaiRow(QVariantMap row)
{
    // The table's own id is read before the list id overwrites it, and stays available as
    // source_id.
    const qint64 own = RowValue::integer(row, QStringLiteral("id"));
    row.insert(QStringLiteral("id"), -(own + ExpenseStore::kEsavaiOffset));
    row.insert(QStringLiteral("source_module"), QStringLiteral("E-Sevai"));
    row.insert(QStringLiteral("source_id"), own);
    row.insert(QStringLiteral("notes"), row.value(QStringLiteral("remarks")));
    return row;
}

QVariantMap siteFundRow(QVariantMap row)
{
    const qint64 own = RowValue::integer(row, QStringLiteral("id"));
    row.insert(QStringLiteral("id"), -(own + ExpenseStore::kSiteFundOffset));
    row.insert(QStringLiteral("source_module"), QStringLiteral("Site Fund"));
    row.insert(QStringLiteral("source_id"), own);
    // insert() replaces a value already held under the key, so an entry cannot show a mode or
    // status of its own.
    row.insert(QStringLiteral("payment_mode"), QStringLiteral("Site Fund"));
    row.insert(QStringLiteral("expense_status"), QStringLiteral("ACTIVE"));
    // The reference names the fund, not the entry: an entry of fund 3 reads SITE-3.
    row.insert(QStringLiteral("reference_number"),
               QStringLiteral("SITE-%1").arg(RowValue::integer(row, QStringLiteral("site_fund_id"))));
    return row;
}

} // namespace

QString ExpenseStore::activeSiteFundEntriesSource()
{
    return kSiteFundFrom;
}

Rows ExpenseStore::getExpenses() const
{
    return getExpensesPage(-1, 0);
}

Rows ExpenseStore::getExpensesPage(qint64 limit, qint64 offset) const
{
    return getExpensesPage(limit, offset, nullptr);
}

QList<ExpenseStore::Source> ExpenseStore::sources() const
{
    // The order of the appends is the order of the list. "WHERE 1" gives a source without tests of
    // its own a clause that further AND terms can follow.
    QList<Source> list;
    list.append({QStringLiteral("SELECT *"),
                 QStringLiteral("FROM expenses WHERE 1"),
                 QStringLiteral("ORDER BY expense_date DESC, id DESC"),
                 {QStringLiteral("expense_date"), QStringLiteral("branch"), QStringLiteral("category"),
                  QStringLiteral("amount"), QStringLiteral("expense_status")},
                 nullptr,
                 QStringLiteral("SELECT branch, expense_date, amount, description, payment_mode")});
    // Asked on each call, because a query naming a missing table would fail the whole list.
    if (m_database.tableExists(kEsavaiExpenses)) {
        list.append({QStringLiteral("SELECT *"),
                     QStringLiteral("FROM esavai_expenses WHERE 1"),
                     QStringLiteral("ORDER BY rowid"),
                     {QStringLiteral("expense_date"), QStringLiteral("branch"), QStringLiteral("category"),
                      QStringLiteral("amount"), QStringLiteral("expense_status")},
                     &esavaiRow,
                     QStringLiteral("SELECT branch, expense_date, amount, description, payment_mode")});
    }
    // The branch comes from the fund. The status expression is the literal 'ACTIVE', as
    // kSiteFundFrom has already dropped other entries, so a condition that excludes cancelled rows
    // lets these pass.
    list.append({QStringLiteral("SELECT e.*, f.branch"),
                 kSiteFundFrom,
                 QStringLiteral("ORDER BY e.id"),
                 {QStringLiteral("e.expense_date"), QStringLiteral("f.branch"), QStringLiteral("e.category"),
                  QStringLiteral("e.amount"), QStringLiteral("'ACTIVE'")},
                 &siteFundRow,
                 QStringLiteral("SELECT f.branch, e.expense_date, e.amount, e.description, 'Site Fund'")});
    return list;
}

Rows ExpenseStore::getExpensesPage(qint64 limit, qint64 offset, const Condition &where) const
{
    // Walks the three sources in list order; a negative limit reads all.
    Rows result;
    // The offset counts rows of the whole list, so it is used up source by source. With limit 10,
    // offset 12 and sources of 5 and 9 rows, the first is skipped leaving 7, the second gives its
    // last 2 rows, and the third is asked for 8 from its start. A negative offset counts as 0.
    qint64 skip = std::max<qint64>(offset, 0);
    for (const Source &source : sources()) {
        // A limit of 0 stops here before any source is read, so the result is empty.
        if (limit >= 0 && result.size() >= limit)
            break;
        QVariantList arguments;
        const QString from =
            source.from + (where ? QStringLiteral(" AND ") + where(source.columns, arguments) : QString());
        // The count is needed only while rows remain to be skipped; a first page runs no COUNT.
        if (skip > 0) {
            const qint64 count = m_database.scalar(QStringLiteral("SELECT COUNT(*) ") + from, arguments).toLongLong();
            if (skip >= count) {
                skip -= count;
                continue;
            }
        }
        // SQLite reads a negative LIMIT as no limit.
        const qint64 wanted = limit < 0 ? -1 : limit - result.size();
        // The condition's values come first, then limit and offset, matching the order of the
        // placeholders.
        const Rows rows = m_database.rawQuery(source.select + QLatin1Char(' ') + from + QLatin1Char(' ') +
                                                  source.order + QStringLiteral(" LIMIT ? OFFSET ?"),
                                              arguments + QVariantList{wanted, skip});
        // Only the first source that is not passed over whole starts part way in.
        skip = 0;
        for (const QVariantMap &row : rows)
            result.append(source.shape ? source.shape(row) : row);
    }
    return result;
}

// Steps the statement directly, so rows are neither collected nor reshaped. The statement lives
// only for its source's loop, so `row` must read what it needs before it returns.
void ExpenseStore::eachMovement(const Condition &where, const std::function<void(const Statement &)> &row) const
{
    for (const Source &source : sources()) {
        QVariantList arguments;
        const QString from =
            source.from + (where ? QStringLiteral(" AND ") + where(source.columns, arguments) : QString());
        Statement statement(m_database, source.movement + QLatin1Char(' ') + from + QLatin1Char(' ') + source.order);
        // Statement parameters count from 1, the argument list from 0.
        for (int i = 0; i < arguments.size(); ++i)
            statement.bind(i + 1, arguments.at(i));
        while (statement.next())
            row(statement);
    }
}

Rows ExpenseStore::groupedBySource(const Condition &select, const Condition &groupBy) const
{
    Rows rows;
    for (const Source &source : sources()) {
        QVariantList arguments;
        // `select` runs before `groupBy` because both append to the same arguments, which are
        // bound in text order. A source with no rows adds no group.
        QString sql = QStringLiteral("SELECT ") + select(source.columns, arguments) + QLatin1Char(' ') + source.from;
        sql += QStringLiteral(" GROUP BY ") + groupBy(source.columns, arguments);
        rows += m_database.rawQuery(sql, arguments);
    }
    return rows;
}

std::optional<QVariantMap> ExpenseStore::getExpense(qint64 listId) const
{
    Rows rows;
    if (isSiteFundId(listId)) {
        // Uses the list's own FROM and WHERE, so an entry that is cancelled, or whose fund is, is
        // not found here either. For -2000000007 the bound id is 7.
        rows = m_database.rawQuery(QStringLiteral("SELECT e.*, f.branch ") + kSiteFundFrom +
                                       QStringLiteral(" AND e.id = ?"),
                                   {-listId - kSiteFundOffset});
        return rows.isEmpty() ? std::nullopt : std::optional(siteFundRow(rows.first()));
    }
    if (isEsavaiId(listId)) {
        if (!m_database.tableExists(kEsavaiExpenses))
            return std::nullopt;
        rows = m_database.rawQuery(QStringLiteral("SELECT * FROM esavai_expenses WHERE id = ?"),
                                   {-listId - kEsavaiOffset});
        return rows.isEmpty() ? std::nullopt : std::optional(esavaiRow(rows.first()));
    }
    rows = m_database.rawQuery(QStringLiteral("SELECT * FROM expenses WHERE id = ?"), {listId});
    return rows.isEmpty() ? std::nullopt : std::optional(rows.first());
}

qint64 ExpenseStore::saveExpense(const QVariantMap &values, std::optional<qint64> listId)
{
    // No id becomes 0, which lies outside both negative ranges and so leads to the insert of an
    // ordinary expense below.
    const qint64 id = listId.value_or(0);
    if (isSiteFundId(id))
        throw StateError(siteFundRefusal());
    InputBounds::requireDate(values, QStringLiteral("expense_date"), QStringLiteral("Expense Date"));
    const double amount = RowValue::real(values, QStringLiteral("amount"));

    if (isEsavaiId(id)) {
        // Counter money is exact hundredths: a finite amount above 0 that
        // reads as a plain decimal.
        qint64 hundredths = 0;
        // An amount the scaler refuses by throwing is turned into 0, so it meets the same sentence
        // as a zero or negative one.
        try {
            hundredths = EsavaiMoney::scaled(amount, 2);
        } catch (const ErpError &) {
            hundredths = 0;
        }
        if (hundredths <= 0)
            throw StateError(QStringLiteral("Enter a valid expense amount."));
        if (!InputBounds::isWithinAmountLimit(amount))
            throw StateError(InputBounds::amountLimitSentence(QStringLiteral("Expense amount")));
        // Of the keys below only those the caller gave are changed; remarks is the exception,
        // written from notes on every save.
        QVariantMap changes;
        for (const char *key :
             {"expense_date", "branch", "category", "description", "payment_mode", "reference_number"})
            if (values.contains(QLatin1String(key)))
                changes.insert(QLatin1String(key), values.value(QLatin1String(key)));
        if (values.contains(QStringLiteral("amount")))
            changes.insert(QStringLiteral("amount"), Money::fromPaise(hundredths));
        changes.insert(QStringLiteral("remarks"), RowValue::text(values, QStringLiteral("notes")));
        const qint64 own = -id - kEsavaiOffset;
        // Without the table there is nothing to change, and the answer is the same 0 as for a row
        // not found.
        if (!m_database.tableExists(kEsavaiExpenses))
            return 0;
        return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
            // The status test sits in the update itself, so a cancelled row matches nothing and
            // raises no error.
            return txn.update(kEsavaiExpenses, changes, QStringLiteral("id = ? AND expense_status = 'ACTIVE'"), {own});
        }));
    }

    // The finite test is needed for NaN, for which amount <= 0 is false.
    if (!std::isfinite(amount) || amount <= 0)
        throw StateError(QStringLiteral("Expense amount must be greater than zero."));
    if (!InputBounds::isWithinAmountLimit(amount))
        throw StateError(InputBounds::amountLimitSentence(QStringLiteral("Expense amount")));
    const QString date = RowValue::trimmedText(values, QStringLiteral("expense_date"));
    const QString branch = RowValue::trimmedText(values, QStringLiteral("branch"));
    const QString category = RowValue::trimmedText(values, QStringLiteral("category"));
    const QString description = RowValue::trimmedText(values, QStringLiteral("description"));
    if (date.isEmpty() || branch.isEmpty() || category.isEmpty() || description.isEmpty())
        throw StateError(QStringLiteral("Expense Date, Branch, Category and Description are required."));
    const QString now = Timestamp::now();
    // Trimming only decides whether a mode was given: a given one is stored as received, a blank
    // one becomes Cash.
    const bool modeGiven = !RowValue::trimmedText(values, QStringLiteral("payment_mode")).isEmpty();
    QVariantMap row{
        {QStringLiteral("expense_date"), date},
        {QStringLiteral("branch"), branch},
        {QStringLiteral("category"), category},
        {QStringLiteral("description"), description},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("payment_mode"),
         modeGiven ? values.value(QStringLiteral("payment_mode")) : QVariant(QStringLiteral("Cash"))},
        {QStringLiteral("reference_number"), RowValue::trimmedText(values, QStringLiteral("reference_number"))},
        {QStringLiteral("notes"), RowValue::trimmedText(values, QStringLiteral("notes"))},
        {QStringLiteral("expense_status"), QStringLiteral("ACTIVE")},
        {QStringLiteral("updated_at"), now}};
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) -> qint64 {
        // created_at joins the row only here, so an edit leaves the stored creation time alone.
        if (id < 1) {
            row.insert(QStringLiteral("created_at"), now);
            return txn.insert(QStringLiteral("expenses"), row, ConflictAlgorithm::Abort);
        }
        // Checked before the update because the row carries ACTIVE: without this, editing a
        // cancelled expense would bring it back.
        const std::optional<QVariantMap> found =
            RowValue::first(txn.rawQuery(QStringLiteral("SELECT expense_status FROM expenses WHERE id = ?"), {id}));
        if (!found)
            throw StateError(QStringLiteral("Expense was not found."));
        if (RowValue::text(*found, QStringLiteral("expense_status")).toUpper() == QStringLiteral("CANCELLED"))
            throw StateError(QStringLiteral("Cancelled expenses cannot be edited."));
        return txn.update(QStringLiteral("expenses"), row, QStringLiteral("id = ?"), {id});
    }));
}

qint64 ExpenseStore::cancelExpense(qint64 listId)
{
    if (isSiteFundId(listId))
        throw StateError(siteFundRefusal());
    if (isEsavaiId(listId)) {
        if (!m_database.tableExists(kEsavaiExpenses))
            return 0;
        return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
            return txn.update(kEsavaiExpenses, {{QStringLiteral("expense_status"), QStringLiteral("CANCELLED")}},
                              QStringLiteral("id = ?"), {-listId - kEsavaiOffset});
        }));
    }
    // Ids from 0 down to -999999999 belong to no source.
    if (listId < 1)
        return 0;
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // The guard makes a second cancel answer 0 and keep the updated_at of the first. A NULL
        // status counts as ACTIVE and can be cancelled.
        return txn.update(QStringLiteral("expenses"),
                          {{QStringLiteral("expense_status"), QStringLiteral("CANCELLED")},
                           {QStringLiteral("updated_at"), Timestamp::now()}},
                          QStringLiteral("id = ? AND UPPER(COALESCE(expense_status, 'ACTIVE')) <> 'CANCELLED'"),
                          {listId});
    }));
}

int ExpenseStore::deleteDeveloperExpense(qint64 id)
{
    // Turns away E-Sevai and site-fund list ids, which are negative, as well as 0.
    if (id < 1)
        return 0;
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // The category is tested within the DELETE, so the id of an expense in another category
        // removes nothing.
        return txn.rawUpdate(QStringLiteral("DELETE FROM expenses WHERE id = ? AND category = 'Developer Expense'"),
                             {id});
    }));
}

} // namespace erp
