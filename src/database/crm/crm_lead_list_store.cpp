/*
 * Lists, counts and looks up CRM leads, and finds customers to suggest, with SQL that calls back
 * into C++ predicates. The reminder and open-lead tests in SQL thus follow CrmFollowupRules, the
 * same rules summary applies directly. The constructor registers the functions on the connection,
 * which must happen before a query names them; this includes SQL built from the static
 * expectedValueSql. leads returns one page of filtered rows, while summary lets SQL group the
 * table and sorts the groups into totals in C++.
 */
#include "database/crm/crm_lead_list_store.h"

#include "database/sqlite/folded_text.h"
#include "database/sqlite/sql_text_function.h"
#include "models/crm/crm_followup_rules.h"
#include "utils/money.h"

#include <QHash>

namespace erp {

namespace {

const char *const kSearch = "erp_crm_lead_search";
const char *const kOpen = "erp_crm_lead_open";
const char *const kReminder = "erp_crm_lead_reminder";
const char *const kNumber = "erp_crm_number";
const char *const kCustomerSearch = "erp_crm_customer_search";

QString textOf(QByteArrayView utf8)
{
    // A view need not end in a zero byte, so the size is passed along.
    return QString::fromUtf8(utf8.data(), utf8.size());
}

// The needle first, then the searched columns.
bool containsInAny(const QByteArrayView *texts, int count)
{
    // Starts at 1 because texts[0] is the needle. With three arguments, as in the customer search,
    // texts[1] and texts[2] are the name and the mobile number.
    for (int i = 1; i < count; ++i) {
        if (FoldedText::contains(texts[i], texts[0]))
            return true;
    }
    return false;
}

bool openLead(const QByteArrayView *texts, int)
{
    // The rule expects a row, so the bare status is wrapped in a map with that one field.
    return CrmFollowupRules::isOpenLead({{QStringLiteral("status"), textOf(texts[0])}});
}

// status, next_follow_up, filter, today ("yyyy-MM-dd"). A scan meets the same
// few statuses and reminder days again and again, so each pair is decided
// once per filter and day.
bool reminderMatches(const QByteArrayView *texts, int)
{
    // Thread-local storage lets each thread keep its own answers without a lock.
    static thread_local QByteArray cachedFor;
    static thread_local QHash<QByteArray, bool> decided;
    QByteArray context = texts[2].toByteArray();
    // The separator keeps different pairs apart: without it "ab" with "c" and "a" with "bc" would
    // give the same bytes.
    context += '\x1f';
    context += texts[3];
    // The key below leaves out the filter and the day, so the answers must be dropped when either
    // changes; otherwise yesterday's results would be served after midnight.
    if (context != cachedFor) {
        cachedFor = context;
        decided.clear();
    }
    QByteArray key = texts[0].toByteArray();
    key += '\x1f';
    key += texts[1];
    const auto found = decided.constFind(key);
    if (found != decided.constEnd())
        return *found;
    const QVariantMap lead{{QStringLiteral("status"), textOf(texts[0])},
                           {QStringLiteral("next_follow_up"), textOf(texts[1])}};
    const bool result =
        CrmFollowupRules::matchesReminder(lead, textOf(texts[2]), QDate::fromString(textOf(texts[3]), Qt::ISODate));
    decided.insert(key, result);
    return result;
}

std::optional<QByteArray> numberOf(QByteArrayView utf8)
{
    // Seventeen significant digits are enough for a double to survive the way through text and
    // back, which expectedValueSql relies on when it casts the result.
    return QByteArray::number(Lenient::toDouble(QVariant(textOf(utf8))), 'g', 17);
}

// These eleven columns and the needle make up the 12 arguments registered for kSearch, so adding
// or removing a column means changing that number too.
const QString kSearchColumns = QStringLiteral("lead_number, name, mobile, department, status, lead_source, "
                                              "lead_source_detail, assigned_to, requirement, temperature, next_action");

QString text(const QVariant &value)
{
    return Lenient::toText(value);
}

} // namespace

bool CrmLeadFilter::isClear() const
{
    const QString all = QStringLiteral("All");
    // The search text is trimmed as in leads, where a search of nothing but spaces does not filter
    // either.
    return search.trimmed().isEmpty() && status == all && priority == all && followup == all;
}

CrmLeadListStore::CrmLeadListStore(const SqlReader &database) : m_database(database)
{
    // The numbers are argument counts and must match the calls in the SQL below. containsInAny is
    // registered under two names because the lead and customer searches pass different numbers of
    // columns.
    SqlTextFunction::installPredicate(m_database, kSearch, 12, containsInAny);
    SqlTextFunction::installPredicate(m_database, kOpen, 1, openLead);
    SqlTextFunction::installPredicate(m_database, kReminder, 4, reminderMatches);
    SqlTextFunction::install(m_database, kNumber, numberOf);
    SqlTextFunction::installPredicate(m_database, kCustomerSearch, 3, containsInAny);
}

QString CrmLeadListStore::expectedValueSql()
{
    // Branches on how SQLite stores the cell: numbers are used directly without a call into C++,
    // NULL counts as 0.0, and other cells such as text go through numberOf. The column is
    // unqualified, so the expression fits a query on the table that holds it.
    return QStringLiteral("(CASE typeof(expected_value) WHEN 'real' THEN expected_value "
                          "WHEN 'integer' THEN expected_value WHEN 'null' THEN 0.0 "
                          "ELSE CAST(%1(expected_value) AS REAL) END)")
        .arg(QLatin1String(kNumber));
}

Rows CrmLeadListStore::leads(const CrmLeadFilter &filter, const QDate &today, qint64 offset, qint64 limit) const
{
    // Placeholders are filled by position, so each condition and its arguments must be appended in
    // the same order.
    QStringList where;
    QVariantList args;
    const QString all = QStringLiteral("All");
    // "Pending" is not compared with the stored status here; it selects the leads that the
    // open-lead rule accepts.
    if (filter.status == QLatin1String("Pending")) {
        where << QStringLiteral("%1(status)").arg(QLatin1String(kOpen));
    } else if (filter.status != all) {
        where << QStringLiteral("status = ?");
        args << filter.status;
    }
    if (filter.priority != all) {
        where << QStringLiteral("priority = ?");
        args << filter.priority;
    }
    if (filter.followup != all) {
        where << QStringLiteral("%1(status, next_follow_up, ?, ?)").arg(QLatin1String(kReminder));
        // The date travels as ISO text, the form that reminderMatches parses back.
        args << filter.followup << today.toString(Qt::ISODate);
    }
    const QString query = filter.search.trimmed().toLower();
    if (!query.isEmpty()) {
        where << QStringLiteral("%1(?, %2)").arg(QLatin1String(kSearch), kSearchColumns);
        args << query;
    }
    QString sql = QStringLiteral("SELECT * FROM crm_leads");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY id DESC LIMIT ? OFFSET ?");
    // SQLite reads a negative LIMIT as no limit. The limit is bound before the offset, as in the
    // SQL: limit 25 with offset 50 returns the 51st to the 75th match.
    args << (limit < 0 ? -1 : limit) << (offset < 0 ? 0 : offset);
    return m_database.rawQuery(sql, args);
}

// The totals overlap on purpose and must not be added up. Take a "New" lead worth 100, a "Won" one
// worth 40 and a "Lost" one worth 25: expectedSales is 100, wonValue 40, lostValue 25, pipeline
// 140 and quotationValue 40.
CrmLeadSummary CrmLeadListStore::summary(const QDate &today) const
{
    CrmLeadSummary s;
    // Few groups: statuses times priorities.
    const Rows groups =
        m_database.rawQuery(QStringLiteral("SELECT status, priority, COUNT(*) AS n, SUM(%1) AS value FROM crm_leads "
                                           "GROUP BY status, priority")
                                .arg(expectedValueSql()));
    for (const Row &group : groups) {
        const QString status = text(group.value(QStringLiteral("status")));
        const QString priority = text(group.value(QStringLiteral("priority")));
        const qint64 n = group.value(QStringLiteral("n")).toLongLong();
        const double value = Lenient::toDouble(group.value(QStringLiteral("value")));
        s.total += n;
        if (CrmFollowupRules::isOpenLead(group))
            s.pending += n;
        if (status == QLatin1String("Won")) {
            s.won += n;
            s.wonValue += value;
        } else if (status == QLatin1String("Lost")) {
            s.lost += n;
            s.lostValue += value;
        } else {
            s.expectedSales += value;
        }
        if (status != QLatin1String("Lost"))
            s.pipeline += value;
        if (status == QLatin1String("Quotation Sent") || status == QLatin1String("Negotiation") ||
            status == QLatin1String("Won"))
            s.quotationValue += value;
        // "Negotiation" and unlisted statuses have no counter of their own, so these counts can
        // add up to less than total.
        if (status == QLatin1String("New"))
            s.newLeads += n;
        else if (status == QLatin1String("Follow-up"))
            s.followUp += n;
        else if (status == QLatin1String("Site Visit"))
            s.siteVisit += n;
        else if (status == QLatin1String("Quotation Sent"))
            s.quotationSent += n;
        // Won and lost leads are included in the priority counts, and a priority outside these
        // four is counted in none.
        if (priority == QLatin1String("Urgent"))
            s.urgent += n;
        else if (priority == QLatin1String("High"))
            s.high += n;
        else if (priority == QLatin1String("Normal"))
            s.normal += n;
        else if (priority == QLatin1String("Low"))
            s.low += n;
    }
    // One row per status and reminder day; the rule decides each once.
    const Rows reminders =
        m_database.rawQuery(QStringLiteral("SELECT status, next_follow_up, COUNT(*) AS n FROM crm_leads "
                                           "WHERE next_follow_up IS NOT NULL AND TRIM(next_follow_up) <> '' "
                                           "GROUP BY status, next_follow_up"));
    for (const Row &group : reminders) {
        // Won and lost leads pass no reminder filter.
        if (!CrmFollowupRules::isOpenLead(group))
            continue;
        const qint64 n = group.value(QStringLiteral("n")).toLongLong();
        // The rule returns a list because one group may pass several filters, hence separate tests
        // instead of an else chain.
        const QStringList passed = CrmFollowupRules::matchingReminders(group, today);
        s.overdue += passed.contains(QLatin1String("Overdue")) ? n : 0;
        s.dueToday += passed.contains(QLatin1String("Today")) ? n : 0;
        s.tomorrow += passed.contains(QLatin1String("Tomorrow")) ? n : 0;
        s.thisWeek += passed.contains(QLatin1String("This Week")) ? n : 0;
        s.thisMonth += passed.contains(QLatin1String("This Month")) ? n : 0;
    }
    return s;
}

Rows CrmLeadListStore::customerSuggestions(const QString &typed, int limit) const
{
    const QString query = typed.trimmed().toLower();
    // The length is taken after trimming: " A " becomes "a", is too short and returns nothing
    // without a scan of the customers.
    if (query.size() < 2)
        return {};
    // The typed text is bound first because containsInAny takes its needle from the first
    // argument.
    return m_database.rawQuery(QStringLiteral("SELECT id, name, mobile, whatsapp, address FROM customers "
                                              "WHERE %1(?, name, mobile) ORDER BY id DESC LIMIT ?")
                                   .arg(QLatin1String(kCustomerSearch)),
                               {query, limit});
}

std::optional<Row> CrmLeadListStore::customer(qint64 id) const
{
    // Reads the same columns as customerSuggestions, so a row from either method has the same
    // shape.
    const Rows rows = m_database.rawQuery(
        QStringLiteral("SELECT id, name, mobile, whatsapp, address FROM customers WHERE id = ?"), {id});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.constFirst();
}

} // namespace erp
