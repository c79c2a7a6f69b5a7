#include "database/service/service_job_card_list_store.h"

#include "database/service/service_job_card_search_index.h"
#include "database/sqlite/sql_text_function.h"
#include "database/sqlite/statement.h"
#include "models/service/service_job_card_filter_rules.h"
#include "utils/calendar_period.h"
#include "utils/erp_error.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <vector>

namespace erp {

namespace {

const char *const kSearch = "erp_job_card_search";
const char *const kLocalDay = "erp_job_card_local_day";
// Beyond this many index candidates the plain scan is the cheaper search.
constexpr int kMostCandidates = 20000;

bool isAscii(QByteArrayView text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the text, lower-cased as QString does it, contains the already
// lower-cased needle. Plain ASCII, the usual case, is compared in place.
bool containsFolded(QByteArrayView text, QByteArrayView needle)
{
    if (needle.isEmpty())
        return true;
    if (!isAscii(text))
        return QString::fromUtf8(text).toLower().contains(QString::fromUtf8(needle));
    // Lower-casing ASCII text gives ASCII, which never holds other characters.
    if (!isAscii(needle))
        return false;
    const qsizetype last = text.size() - needle.size();
    for (qsizetype i = 0; i <= last; ++i) {
        qsizetype k = 0;
        while (k < needle.size() && lowerAscii(text.at(i + k)) == needle.at(k))
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

// The search of the workspace: the needle within the seven texts joined by
// single spaces. A needle without a space cannot reach across a joint, so
// each text is searched on its own then.
bool searchMatches(const QByteArrayView *texts, int count)
{
    const QByteArrayView needle = texts[0];
    // A match within one text is a match within the joined texts.
    for (int i = 1; i < count; ++i) {
        if (containsFolded(texts[i], needle))
            return true;
    }
    if (!needle.contains(' '))
        return false;
    // One buffer for every row of a scan: joining allocates only when a
    // row is longer than any before it.
    static thread_local QByteArray joined;
    joined.resize(0);
    for (int i = 1; i < count; ++i) {
        if (i > 1)
            joined += ' ';
        joined += texts[i];
    }
    return containsFolded(joined, needle);
}

int digitsAt(QByteArrayView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char c = text.at(i);
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The stamp the job card screens write, "yyyy-MM-ddTHH:mm:ss[.fff...]" in
// local time, read without the general parser; none for any other shape.
std::optional<QDate> storedStampDay(QByteArrayView text)
{
    const qsizetype size = text.size();
    if (size != 10 && size < 19)
        return std::nullopt;
    if (text.at(4) != '-' || text.at(7) != '-')
        return std::nullopt;
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    if (size > 10) {
        if (text.at(10) != 'T' || text.at(13) != ':' || text.at(16) != ':')
            return std::nullopt;
        const int hour = digitsAt(text, 11, 2);
        const int minute = digitsAt(text, 14, 2);
        const int second = digitsAt(text, 17, 2);
        // 24:00 and the like go to the general parser.
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
            return std::nullopt;
        if (size > 19) {
            if (text.at(19) != '.' || size == 20 || digitsAt(text, 20, std::min<qsizetype>(size - 20, 9)) < 0 ||
                size > 29)
                return std::nullopt;
        }
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// The local calendar day of a created_at text as a Julian day number, or
// none when IsoDate does not read it.
std::optional<QByteArray> localDay(QByteArrayView utf8)
{
    std::optional<QDate> day = storedStampDay(utf8);
    if (!day)
        day = IsoDate::parseDate(QString::fromUtf8(utf8));
    if (!day)
        return std::nullopt;
    return QByteArray::number(day->toJulianDay());
}

const QString kSearchColumns = QStringLiteral(
    "job_card_number, customer_name, mobile_number, product_or_project, serial_number, complaint, job_type");

// What one stored status counts towards, decided once per distinct text.
struct StatusCount {
    QByteArray status;
    bool workInProcess = false;
    bool waiting = false;
    bool ready = false;
    bool delivery = false;
    bool approval = false;
    bool parts = false;
    bool warranty = false;
    bool listed = false;
};

StatusCount classify(QByteArrayView stored, const QString &workflow)
{
    const QString status = QString::fromUtf8(stored);
    auto in = [&status](const char *stage) {
        return ServiceJobCardFilterRules::matchesWorkflow(QLatin1String(stage), status);
    };
    return {stored.toByteArray(),
            in("Work in Process"),
            in("Waiting"),
            in("Ready"),
            in("Delivery"),
            status == QLatin1String("Waiting for Customer Approval"),
            status == QLatin1String("Waiting for Parts"),
            status == QLatin1String("Waiting for Warranty"),
            ServiceJobCardFilterRules::matchesWorkflow(workflow, status)};
}

} // namespace

ServiceJobCardListStore::ServiceJobCardListStore(const SqlReader &database)
    : m_database(database), m_indexed(ServiceJobCardSearchIndex::exists(database))
{
    SqlTextFunction::installPredicate(m_database, kSearch, 8, searchMatches);
    SqlTextFunction::install(m_database, kLocalDay, localDay);
}

std::optional<QString> ServiceJobCardListStore::indexMatch(const QString &search) const
{
    if (!m_indexed)
        return std::nullopt;
    return ServiceJobCardSearchIndex::index().narrowingMatch(m_database, search, kMostCandidates);
}

ServiceJobCardListStore::Where ServiceJobCardListStore::baseFilter(const ServiceJobCardListQuery &query) const
{
    QStringList parts;
    Where where;
    if (query.category != QLatin1String("All")) {
        parts.append(QStringLiteral("service_category = ?"));
        where.args.append(query.category);
    }
    const QString search = query.search.trimmed().toLower();
    if (!search.isEmpty()) {
        // The index narrows the rows first; the exact search below still
        // decides, so the index can only change the speed.
        if (const std::optional<QString> match = indexMatch(search)) {
            parts.append(QStringLiteral("id IN (SELECT rowid FROM %1 WHERE %1 MATCH ?)")
                             .arg(QLatin1String(ServiceJobCardSearchIndex::kTable)));
            where.args.append(*match);
        }
        parts.append(QStringLiteral("%1(?, %2)").arg(QLatin1String(kSearch), kSearchColumns));
        where.args.append(search);
    }
    using Span = CalendarPeriod::Span;
    const std::optional<Span> span =
        query.dateFilter == QLatin1String("All")
            ? std::nullopt
            : CalendarPeriod::spanNamed(
                  query.dateFilter,
                  {{"Today", Span::Day}, {"Week", Span::Week}, {"Month", Span::Month}, {"Year", Span::Year}});
    if (span) {
        const CalendarPeriod period = CalendarPeriod::containing(*span, query.now.toLocalTime().date());
        parts.append(QStringLiteral("CAST(%1(created_at) AS INTEGER) BETWEEN ? AND ?").arg(QLatin1String(kLocalDay)));
        where.args.append(period.first().toJulianDay());
        where.args.append(period.endExclusive().toJulianDay() - 1);
    }
    where.sql = parts.isEmpty() ? QStringLiteral("1") : parts.join(QStringLiteral(" AND "));
    return where;
}

ServiceJobCardListing ServiceJobCardListStore::getServiceJobCardListing(const ServiceJobCardListQuery &query) const
{
    const Where where = baseFilter(query);
    Statement rows(m_database,
                   // No ORDER BY: without filters the scan can run over the narrow status
                   // index, and sorting the kept ids here is cheaper than sorting in SQL.
                   QStringLiteral("SELECT id, job_status FROM service_job_cards WHERE %1").arg(where.sql));
    for (int i = 0; i < where.args.size(); ++i)
        rows.bind(i + 1, where.args.at(i));
    ServiceJobCardListing listing;
    ServiceJobCardStageCounts &counts = listing.counts;
    std::vector<StatusCount> seen;
    while (rows.next()) {
        const QByteArrayView stored = rows.utf8(1);
        auto known = std::find_if(seen.begin(), seen.end(),
                                  [stored](const StatusCount &entry) { return entry.status == stored; });
        if (known == seen.end()) {
            seen.push_back(classify(stored, query.workflow));
            known = seen.end() - 1;
        }
        const StatusCount &status = *known;
        counts.workInProcess += status.workInProcess;
        counts.waiting += status.waiting;
        counts.ready += status.ready;
        counts.delivery += status.delivery;
        counts.waitingApproval += status.approval;
        counts.waitingParts += status.parts;
        counts.waitingWarranty += status.warranty;
        if (status.listed)
            listing.ids.append(rows.integer(0).value_or(0));
    }
    std::sort(listing.ids.begin(), listing.ids.end(), std::greater<qint64>());
    counts.listed = static_cast<int>(listing.ids.size());
    return listing;
}

Rows ServiceJobCardListStore::getServiceJobCardsByIds(const QList<qint64> &ids) const
{
    if (ids.isEmpty())
        return {};
    QVariantList args;
    for (const qint64 id : ids)
        args.append(id);
    const QStringList marks(ids.size(), QStringLiteral("?"));
    const Rows found = m_database.rawQuery(
        QStringLiteral("SELECT * FROM service_job_cards WHERE id IN (%1)").arg(marks.join(QLatin1Char(','))), args);
    QHash<qint64, qsizetype> at;
    for (qsizetype i = 0; i < found.size(); ++i)
        at.insert(Lenient::toInt(found.at(i).value(QStringLiteral("id"))), i);
    Rows ordered;
    ordered.reserve(found.size());
    for (const qint64 id : ids) {
        if (const auto it = at.constFind(id); it != at.cend())
            ordered.append(found.at(*it));
    }
    return ordered;
}

Rows ServiceJobCardListStore::getServiceJobCardPage(const ServiceJobCardListQuery &query, int offset, int limit) const
{
    return getServiceJobCardsByIds(getServiceJobCardListing(query).ids.mid(offset, limit));
}

} // namespace erp
