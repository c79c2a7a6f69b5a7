/*
 * Reads the expense history in SQL instead of loading the whole list: a filter becomes conditions
 * over a source's column expressions, and ExpenseStore runs them on its sources. shownPage() uses
 * the joined condition as a WHERE, while figures() puts the same tests in the select list, so one
 * grouped pass yields both totals and counts. The condition helpers append bound values as they
 * write placeholders, so text order and argument order must stay in step. The period test calls an
 * SQL function, so installFunctions() runs before either query.
 */
#include "database/accounts/expense_history_store.h"

#include "database/accounts/expense_store.h"
#include "database/sqlite/sql_text_function.h"
#include "utils/all_branches.h"
#include "utils/app_date.h"
#include "utils/money.h"

namespace erp {

namespace {

constexpr const char *kInDays = "expense_in_days";

// expense_in_days(date, first, end): the date's day lies in [first, end).
bool inDays(const QByteArrayView *utf8, int)
{
    // Reads three arguments without checking the count, which relies on the 3 given to
    // installPredicate().
    return ExpenseHistoryRules::dayInRange(utf8[0], utf8[1], utf8[2]);
}

// The branch and period tests, true for every row when they do not narrow.
QString scopeCondition(const ExpenseHistoryFilter &filter, const ExpenseStore::Columns &c, QVariantList &arguments)
{
    QStringList parts;
    if (!AllBranches::is(filter.branch)) {
        // A NULL branch compares as empty text, and the cast lets a branch stored as a number
        // match its text.
        parts.append(QStringLiteral("COALESCE(CAST(%1 AS TEXT), '') = ?").arg(c.branch));
        arguments << filter.branch;
    }
    if (const auto days = ExpenseHistoryRules::periodDays(filter)) {
        parts.append(QStringLiteral("%1(%2, ?, ?)").arg(QLatin1String(kInDays), c.date));
        // The second date is an exclusive end: with 1 March and 1 April bound, 31 March passes and
        // 1 April does not.
        arguments << days->first.toString(AppDate::kStoragePattern) << days->second.toString(AppDate::kStoragePattern);
    }
    // "1" keeps the text a valid operand when neither test applies, since condition() appends AND
    // after it.
    return parts.isEmpty() ? QStringLiteral("1") : parts.join(QStringLiteral(" AND "));
}

QString categoryCondition(const ExpenseHistoryFilter &filter, const ExpenseStore::Columns &c, QVariantList &arguments)
{
    if (filter.category == ExpenseHistoryRules::kAllCategories)
        return QStringLiteral("1");
    arguments << filter.category;
    return QStringLiteral("COALESCE(CAST(%1 AS TEXT), '') = ?").arg(c.category);
}

QString activeCondition(const ExpenseStore::Columns &c)
{
    return QStringLiteral("UPPER(COALESCE(CAST(%1 AS TEXT), '')) <> 'CANCELLED'").arg(c.status);
}

// Shown rows: in scope, of the category, and active unless cancelled rows
// are shown.
QString condition(const ExpenseHistoryFilter &filter, const ExpenseStore::Columns &c, QVariantList &arguments)
{
    // One statement each: the values are bound in the order the text reads.
    QString sql = scopeCondition(filter, c, arguments);
    sql += QStringLiteral(" AND ") + categoryCondition(filter, c, arguments);
    if (!filter.showCancelled)
        sql += QStringLiteral(" AND ") + activeCondition(c);
    return sql;
}

ExpenseStore::Condition shownCondition(const ExpenseHistoryFilter &filter)
{
    // The filter is captured by value, so the returned condition stays valid after the caller's
    // filter is gone.
    return [filter](const ExpenseStore::Columns &columns, QVariantList &arguments) {
        return condition(filter, columns, arguments);
    };
}

} // namespace

void ExpenseHistoryStore::installFunctions() const
{
    SqlTextFunction::installPredicate(m_database, kInDays, 3, inDays);
}

Rows ExpenseHistoryStore::shownPage(const ExpenseHistoryFilter &filter, qint64 limit, qint64 offset) const
{
    installFunctions();
    return ExpenseStore(m_database).getExpensesPage(limit, offset, shownCondition(filter));
}

ExpenseHistoryStore::Figures ExpenseHistoryStore::figures(const ExpenseHistoryFilter &filter) const
{
    installFunctions();
    // One pass over every row of each source, grouped by the stored
    // category and whether the row is in scope (branch and period), active
    // and of the chosen category; the trimmed keys and the counted and shown
    // rows are summed here.
    const Rows groups =
        ExpenseStore(m_database)
            .groupedBySource(
                [&filter](const ExpenseStore::Columns &c, QVariantList &arguments) {
                    QString sql = QStringLiteral("COALESCE(CAST(%1 AS TEXT), '') AS category, ").arg(c.category);
                    // Scope values are appended before the category value because their
                    // placeholders come first in the select list; the active test binds nothing.
                    sql += QStringLiteral("(%1) AS in_scope, ").arg(scopeCondition(filter, c, arguments));
                    sql += QStringLiteral("(%1) AS in_category, ").arg(categoryCondition(filter, c, arguments));
                    // Each amount is rounded to whole paise before summing, so 0.10 and 0.20 add
                    // as 10 + 20 = 30 with no binary fraction creeping in; a NULL amount counts as
                    // 0.
                    return sql + QStringLiteral("(%1) AS active, SUM(CAST(ROUND(COALESCE(%2, 0) * 100) AS INTEGER)) AS "
                                                "paise, COUNT(*) AS entries")
                                     .arg(activeCondition(c), c.amount);
                },
                [](const ExpenseStore::Columns &, QVariantList &) { return QStringLiteral("1, 2, 3, 4"); });
    Figures figures;
    QStringList keys;
    QHash<QString, qint64> paiseByKey;
    qint64 totalPaise = 0;
    for (const QVariantMap &group : groups) {
        const QString key = ExpenseHistoryRules::categoryKey(group.value(QStringLiteral("category")));
        // A key is noted even when its group is out of scope or cancelled, so the category list
        // does not shrink with the filter. Stored spellings that give the same key share one sum.
        if (!paiseByKey.contains(key)) {
            keys.append(key);
            paiseByKey.insert(key, 0);
        }
        const bool inScope = group.value(QStringLiteral("in_scope")).toBool();
        const bool active = group.value(QStringLiteral("active")).toBool();
        const qint64 entries = group.value(QStringLiteral("entries")).toLongLong();
        if (inScope && active) {
            const qint64 paise = group.value(QStringLiteral("paise")).toLongLong();
            paiseByKey[key] += paise;
            totalPaise += paise;
            figures.activeCount += entries;
        }
        // The overall figures above ignore the chosen category; this count applies it.
        if (inScope && group.value(QStringLiteral("in_category")).toBool() && (active || filter.showCancelled))
            figures.shownCount += entries;
    }
    figures.overallTotal = Money::fromPaise(totalPaise);
    figures.allCategories = ExpenseHistoryRules::allCategories(keys);
    // value() answers 0 for a category that no stored row has.
    for (const QString &category : std::as_const(figures.allCategories))
        figures.categoryTotals.append({category, Money::fromPaise(paiseByKey.value(category))});
    return figures;
}

} // namespace erp
