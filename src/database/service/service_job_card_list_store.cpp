#include "database/service/service_job_card_list_store.h"

#include "database/sqlite/sql_text_function.h"
#include "models/service/service_job_card_filter_rules.h"
#include "utils/calendar_period.h"
#include "utils/iso_date.h"
#include "utils/money.h"

namespace erp {

namespace {

const char *const kFold = "erp_job_card_fold";
const char *const kLocalDay = "erp_job_card_local_day";

// Lower case as QString folds it; plain ASCII, the usual case, without the
// round trip through UTF-16.
std::optional<QByteArray> fold(QByteArrayView utf8)
{
    bool ascii = true;
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (!ascii)
        return QString::fromUtf8(utf8).toLower().toUtf8();
    QByteArray lowered(utf8.data(), utf8.size());
    for (char &c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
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

const QString kSearchText = QStringLiteral(
    "COALESCE(job_card_number, '') || ' ' || COALESCE(customer_name, '') || ' ' || COALESCE(mobile_number, '') || ' ' "
    "|| COALESCE(product_or_project, '') || ' ' || COALESCE(serial_number, '') || ' ' || COALESCE(complaint, '') || "
    "' ' || COALESCE(job_type, '')");

} // namespace

ServiceJobCardListStore::ServiceJobCardListStore(const SqlReader &database) : m_database(database)
{
    SqlTextFunction::install(m_database, kFold, fold);
    SqlTextFunction::install(m_database, kLocalDay, localDay);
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
        parts.append(QStringLiteral("instr(%1(%2), ?) > 0").arg(QLatin1String(kFold), kSearchText));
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

ServiceJobCardStageCounts
ServiceJobCardListStore::getServiceJobCardStageCounts(const ServiceJobCardListQuery &query) const
{
    const Where where = baseFilter(query);
    const Rows groups = m_database.rawQuery(
        QStringLiteral("SELECT job_status, COUNT(*) AS n FROM service_job_cards WHERE %1 GROUP BY job_status")
            .arg(where.sql),
        where.args);
    ServiceJobCardStageCounts counts;
    for (const Row &group : groups) {
        const QString status = Lenient::toText(group.value(QStringLiteral("job_status")));
        const int n = static_cast<int>(Lenient::toInt(group.value(QStringLiteral("n"))));
        auto in = [&status](const char *stage) {
            return ServiceJobCardFilterRules::matchesWorkflow(QLatin1String(stage), status);
        };
        counts.workInProcess += in("Work in Process") ? n : 0;
        counts.waiting += in("Waiting") ? n : 0;
        counts.ready += in("Ready") ? n : 0;
        counts.delivery += in("Delivery") ? n : 0;
        counts.waitingApproval += status == QLatin1String("Waiting for Customer Approval") ? n : 0;
        counts.waitingParts += status == QLatin1String("Waiting for Parts") ? n : 0;
        counts.waitingWarranty += status == QLatin1String("Waiting for Warranty") ? n : 0;
        counts.listed += ServiceJobCardFilterRules::matchesWorkflow(query.workflow, status) ? n : 0;
    }
    return counts;
}

Rows ServiceJobCardListStore::getServiceJobCardPage(const ServiceJobCardListQuery &query, int offset, int limit) const
{
    Where where = baseFilter(query);
    // The stored statuses the workflow filter keeps, decided by the rules.
    const Rows statuses = m_database.rawQuery(QStringLiteral("SELECT DISTINCT job_status FROM service_job_cards"));
    QStringList kept;
    bool keepNull = false;
    bool keepsAll = true;
    for (const Row &row : statuses) {
        const QVariant value = row.value(QStringLiteral("job_status"));
        const bool keep = ServiceJobCardFilterRules::matchesWorkflow(query.workflow, Lenient::toText(value));
        keepsAll = keepsAll && keep;
        if (!keep)
            continue;
        if (value.isNull())
            keepNull = true;
        else
            kept.append(value.toString());
    }
    if (!keepsAll) {
        if (kept.isEmpty() && !keepNull)
            return {};
        QStringList alternatives;
        if (!kept.isEmpty()) {
            QStringList marks(kept.size(), QStringLiteral("?"));
            alternatives.append(QStringLiteral("job_status IN (%1)").arg(marks.join(QLatin1Char(','))));
            for (const QString &status : kept)
                where.args.append(status);
        }
        if (keepNull)
            alternatives.append(QStringLiteral("job_status IS NULL"));
        where.sql += QStringLiteral(" AND (%1)").arg(alternatives.join(QStringLiteral(" OR ")));
    }
    where.args.append(limit);
    where.args.append(offset);
    return m_database.rawQuery(
        QStringLiteral("SELECT * FROM service_job_cards WHERE %1 ORDER BY id DESC LIMIT ? OFFSET ?").arg(where.sql),
        where.args);
}

} // namespace erp
