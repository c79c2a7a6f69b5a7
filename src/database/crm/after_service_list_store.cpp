/*
 * Finds one page of after-service lead ids in SQL and lets AfterServiceStore turn them into full
 * rows. Without a search, a date filter walks the pending reminders in due order; a search goes
 * through the leads, newest first, with the filter as an extra condition. Both paths share
 * dueCondition, which expects today's date as parameter 1.
 */
#include "database/crm/after_service_list_store.h"

#include "database/crm/after_service_store.h"
#include "database/sqlite/folded_text.h"
#include "database/sqlite/sql_text_function.h"
#include "utils/erp_error.h"
#include "utils/month_shift.h"
#include "utils/row_value.h"

namespace erp {

namespace {

// The lower-cased query, then the searched columns; SQLite's own lower()
// folds ASCII only, so "ÉMILE" would never match a typed "émile".
const char *const kSearch = "erp_after_service_search";

// The inner NOT EXISTS keeps only a lead's earliest pending reminder, with the lower id winning a
// tie. A lead with reminders due on the 1st and the 20th is thus listed once, under the 1st. The
// EXISTS passes over reminders whose lead is gone, which would otherwise take up places in the
// page.
const QString kPendingRun =
    QStringLiteral("SELECT r.after_service_lead_id AS id FROM after_service_reminders r "
                   "WHERE r.status = 'Pending' AND %1 "
                   "AND EXISTS (SELECT 1 FROM after_service_leads l WHERE l.id = r.after_service_lead_id) "
                   "AND NOT EXISTS (SELECT 1 FROM after_service_reminders x WHERE x.status = 'Pending' "
                   "AND x.after_service_lead_id = r.after_service_lead_id AND (x.due_date < r.due_date "
                   "OR (x.due_date = r.due_date AND x.id < r.id))) "
                   "ORDER BY r.due_date ASC, r.after_service_lead_id DESC LIMIT ? OFFSET ?");
// Refers to the lead as l, so a query that uses it must give after_service_leads that alias.
const QString kNoPending = QStringLiteral("NOT EXISTS (SELECT 1 FROM after_service_reminders p WHERE p.status = "
                                          "'Pending' AND p.after_service_lead_id = l.id)");

// The condition on a pending reminder's due date `column` for a date filter.
QString dueCondition(const QString &filter, const QString &column)
{
    if (filter == AfterServiceListStore::kToday)
        return column + QStringLiteral(" = ?1");
    // An empty text sorts before any date, so without the first test a reminder with no due date
    // would count as overdue.
    if (filter == AfterServiceListStore::kOverdue)
        return column + QStringLiteral(" <> '' AND ") + column + QStringLiteral(" < ?1");
    if (filter == AfterServiceListStore::kUpcoming)
        return column + QStringLiteral(" > ?1");
    // "All" and "Completed" have no due condition; the callers deal with them before they come
    // here.
    throw ArgumentError(QStringLiteral("Unknown After Service Call filter: ") + filter);
}

QList<qint64> idsOf(const Rows &rows)
{
    QList<qint64> ids;
    ids.reserve(rows.size());
    for (const Row &row : rows)
        ids.append(RowValue::integer(row, QStringLiteral("id")));
    return ids;
}

} // namespace

Rows AfterServiceListStore::getAfterServiceLeadPage(const QString &filter, const QString &search, const QDate &today,
                                                    qint64 limit, qint64 offset)
{
    const QString query = search.trimmed().toLower();
    const QString day = MonthShift::dateOnly(today);
    // This case must leave here, since filteredIds has no branch for "All" and would end in the
    // unknown-filter error.
    if (query.isEmpty() && filter == kAll)
        return AfterServiceStore(m_database).getAfterServiceLeads(limit, offset);
    // One deferred transaction around both reads, so the rows are built from the same state of the
    // database that the ids came from.
    return m_database.transaction(
        [&](Transaction &txn) {
            const QList<qint64> ids = query.isEmpty() ? filteredIds(txn, filter, day, limit, offset)
                                                      : searchedIds(txn, filter, query, day, limit, offset);
            return AfterServiceStore::leadRows(txn, ids);
        },
        Database::TransactionMode::Deferred);
}

// Date filters walk the pending reminders in due order, each lead at its
// earliest one, so a page reads only its own leads.
QList<qint64> AfterServiceListStore::filteredIds(const SqlReader &reader, const QString &filter, const QString &today,
                                                 qint64 limit, qint64 offset)
{
    if (filter == kCompleted) {
        return idsOf(reader.rawQuery(
            QStringLiteral("SELECT l.id AS id FROM after_service_leads l WHERE l.status = 'COMPLETED' OR ") +
                kNoPending + QStringLiteral(" ORDER BY l.id DESC LIMIT ?1 OFFSET ?2"),
            {limit, offset}));
    }
    QString sql = kPendingRun.arg(dueCondition(filter, QStringLiteral("r.due_date")));
    // The due condition uses ?1, perhaps twice. Numbering the other two ties them to the bound
    // list: today, limit, offset. The text replaced must stay the same as the end of kPendingRun.
    sql.replace(QStringLiteral("LIMIT ? OFFSET ?"), QStringLiteral("LIMIT ?2 OFFSET ?3"));
    return idsOf(reader.rawQuery(sql, {today, limit, offset}));
}

QList<qint64> AfterServiceListStore::searchedIds(const SqlReader &reader, const QString &filter, const QString &query,
                                                 const QString &today, qint64 limit, qint64 offset)
{
    // Gives null for a lead without a pending reminder; no comparison with null is true, so such a
    // lead drops out of the date filters.
    const QString next = QStringLiteral("(SELECT MIN(x.due_date) FROM after_service_reminders x WHERE x.status = "
                                        "'Pending' AND x.after_service_lead_id = l.id)");
    // A condition that is always true, for "All".
    QString where = QStringLiteral("1");
    if (filter == kCompleted)
        where = QStringLiteral("(l.status = 'COMPLETED' OR ") + kNoPending + QLatin1Char(')');
    else if (filter != kAll)
        where = dueCondition(filter, next);
    // Must come before the query that calls it, on the same reader. The 8 counts the query text
    // and the seven columns passed below, so one more column needs a higher number.
    SqlTextFunction::installPredicate(reader, kSearch, 8, FoldedText::inAnyOther);
    // The text test first: the reminder test then runs on the matches only.
    return idsOf(reader.rawQuery(
        QStringLiteral("SELECT l.id AS id FROM after_service_leads l WHERE %1(?2, l.after_service_number, "
                       "l.customer_name, l.mobile_number, l.job_card_number, l.invoice_number, l.service_category, "
                       "l.product_or_project) AND ")
                .arg(QLatin1String(kSearch)) +
            where + QStringLiteral(" ORDER BY l.id DESC LIMIT ?3 OFFSET ?4"),
        {today, query, limit, offset}));
}

qint64 AfterServiceListStore::countAfterServiceLeads()
{
    return m_database.scalar(QStringLiteral("SELECT COUNT(*) FROM after_service_leads")).toLongLong();
}

} // namespace erp
