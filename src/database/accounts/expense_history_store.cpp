#include "database/accounts/expense_history_store.h"

#include "database/accounts/expense_store.h"
#include "database/sqlite/sql_text_function.h"
#include "utils/all_branches.h"
#include "utils/app_date.h"
#include "utils/money.h"

namespace erp {

namespace {

constexpr const char *kInDays = "expense_in_days";
constexpr const char *kCategoryKey = "expense_category_key";

// expense_in_days(date, first, end): the date's day lies in [first, end).
bool inDays(const QByteArrayView *utf8, int)
{
    const std::optional<QByteArray> day = ExpenseHistoryRules::storedDay(utf8[0]);
    return day && QByteArrayView(*day) >= utf8[1] && QByteArrayView(*day) < utf8[2];
}

std::optional<QByteArray> categoryKeyOf(QByteArrayView utf8)
{
    return ExpenseHistoryRules::categoryKey(QString::fromUtf8(utf8)).toUtf8();
}

// Shown rows take the category filter and hide cancelled rows unless asked;
// counted rows never take the category filter and are always active.
QString condition(const ExpenseHistoryFilter &filter, bool shown, const ExpenseStore::Columns &c,
                  QVariantList &arguments)
{
    QStringList parts;
    if (!AllBranches::is(filter.branch)) {
        parts.append(QStringLiteral("COALESCE(CAST(%1 AS TEXT), '') = ?").arg(c.branch));
        arguments << filter.branch;
    }
    if (const auto days = ExpenseHistoryRules::periodDays(filter)) {
        parts.append(QStringLiteral("%1(%2, ?, ?)").arg(QLatin1String(kInDays), c.date));
        arguments << days->first.toString(AppDate::kStoragePattern) << days->second.toString(AppDate::kStoragePattern);
    }
    if (shown && filter.category != ExpenseHistoryRules::kAllCategories) {
        parts.append(QStringLiteral("COALESCE(CAST(%1 AS TEXT), '') = ?").arg(c.category));
        arguments << filter.category;
    }
    if (!shown || !filter.showCancelled)
        parts.append(QStringLiteral("UPPER(COALESCE(CAST(%1 AS TEXT), '')) <> 'CANCELLED'").arg(c.status));
    return parts.isEmpty() ? QStringLiteral("1") : parts.join(QStringLiteral(" AND "));
}

ExpenseStore::Condition shownCondition(const ExpenseHistoryFilter &filter)
{
    return [filter](const ExpenseStore::Columns &columns, QVariantList &arguments) {
        return condition(filter, true, columns, arguments);
    };
}

} // namespace

void ExpenseHistoryStore::installFunctions() const
{
    SqlTextFunction::installPredicate(m_database, kInDays, 3, inDays);
    SqlTextFunction::install(m_database, kCategoryKey, categoryKeyOf);
}

Rows ExpenseHistoryStore::shownPage(const ExpenseHistoryFilter &filter, qint64 limit, qint64 offset) const
{
    installFunctions();
    return ExpenseStore(m_database).getExpensesPage(limit, offset, shownCondition(filter));
}

qint64 ExpenseHistoryStore::shownCount(const ExpenseHistoryFilter &filter) const
{
    installFunctions();
    return ExpenseStore(m_database).countExpenses(shownCondition(filter));
}

ExpenseHistoryStore::Figures ExpenseHistoryStore::figures(const ExpenseHistoryFilter &filter) const
{
    installFunctions();
    // One pass over every row: the category keys of all of them (any branch,
    // period or status), the sums of the counted ones.
    QVariantList arguments;
    const ExpenseStore::Columns plain{QStringLiteral("expense_date"), QStringLiteral("branch"),
                                      QStringLiteral("category"), QStringLiteral("amount"),
                                      QStringLiteral("expense_status")};
    const QString counted = condition(filter, false, plain, arguments);
    const QString rows = ExpenseStore(m_database).unionOfSources(nullptr, arguments);
    const Rows groups = m_database.rawQuery(
        QStringLiteral("SELECT category_key, SUM(CASE WHEN counted THEN paise ELSE 0 END) AS paise, "
                       "SUM(counted) AS counted FROM (SELECT %1(COALESCE(CAST(category AS TEXT), '')) AS "
                       "category_key, (%2) AS counted, CAST(ROUND(COALESCE(amount, 0) * 100) AS INTEGER) AS paise "
                       "FROM (%3)) GROUP BY category_key")
            .arg(QLatin1String(kCategoryKey), counted, rows),
        arguments);
    Figures figures;
    QStringList keys;
    QHash<QString, qint64> paiseByKey;
    qint64 totalPaise = 0;
    for (const QVariantMap &group : groups) {
        const QString key = group.value(QStringLiteral("category_key")).toString();
        const qint64 paise = group.value(QStringLiteral("paise")).toLongLong();
        keys.append(key);
        paiseByKey.insert(key, paise);
        totalPaise += paise;
        figures.activeCount += group.value(QStringLiteral("counted")).toLongLong();
    }
    figures.overallTotal = Money::fromPaise(totalPaise);
    figures.allCategories = ExpenseHistoryRules::allCategories(keys);
    for (const QString &category : std::as_const(figures.allCategories))
        figures.categoryTotals.append({category, Money::fromPaise(paiseByKey.value(category))});
    return figures;
}

} // namespace erp
