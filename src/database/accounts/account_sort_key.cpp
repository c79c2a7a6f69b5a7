#include "database/accounts/account_sort_key.h"

#include "database/sqlite/sql_text_function.h"
#include "models/reports/report_day_text.h"
#include "utils/app_date.h"

#include <QDateTime>
#include <QHash>

#include <cstring>
#include <initializer_list>
#include <optional>

namespace erp {

namespace {

const QString kSortPattern = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// The stored date as a sortable local date-time text, read by the one lenient
// date rule; none when it is no date.
std::optional<QByteArray> sortKeyOf(QByteArrayView utf8)
{
    const std::optional<QDateTime> parsed = AppDate::parse(QString::fromUtf8(utf8));
    if (!parsed)
        return std::nullopt;
    return parsed->toLocalTime().toString(kSortPattern).toUtf8();
}

// Days asked about on this thread since the last forgetSteadyDays().
thread_local QHash<QByteArray, bool> steadyDays;

// Whether every local time of `day` exists once (no clock change that day),
// so that a wall-clock time read on it keys as written.
bool steadyDay(QByteArrayView plainDay)
{
    QHash<QByteArray, bool> &known = steadyDays;
    const QByteArray key = plainDay.toByteArray();
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    const std::optional<QDate> day = ReportDayText::plain(plainDay);
    bool steady = false;
    if (day) {
        const QDateTime start(*day, QTime(0, 0), Qt::LocalTime);
        const QDateTime end(day->addDays(1), QTime(0, 0), Qt::LocalTime);
        steady = start.isValid() && end.isValid() && start.offsetFromUtc() == end.offsetFromUtc();
    }
    known.insert(key, steady);
    return steady;
}

bool digitsAt(QByteArrayView text, std::initializer_list<qsizetype> positions)
{
    for (const qsizetype position : positions) {
        if (text[position] < '0' || text[position] > '9')
            return false;
    }
    return true;
}

int twoDigits(QByteArrayView text, qsizetype at)
{
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// A plain day with a wall-clock time, "yyyy-MM-dd HH:mm:ss" or with "T" and
// optionally ".zzz" (written by the program and by most imports): its key
// without the rule's parsing, when its day has no clock change. Else none.
std::optional<QByteArrayView> wallClockKey(QByteArrayView utf8, char *buffer)
{
    if ((utf8.size() != 19 && utf8.size() != 23) || (utf8[10] != 'T' && utf8[10] != ' ') || utf8[13] != ':' ||
        utf8[16] != ':' || !digitsAt(utf8, {11, 12, 14, 15, 17, 18}))
        return std::nullopt;
    if (utf8.size() == 23 && ((utf8[19] != '.' && utf8[19] != ',') || !digitsAt(utf8, {20, 21, 22})))
        return std::nullopt;
    if (twoDigits(utf8, 11) > 23 || twoDigits(utf8, 14) > 59 || twoDigits(utf8, 17) > 59)
        return std::nullopt;
    const QByteArrayView day = utf8.first(10);
    if (!ReportDayText::isPlain(day) || !steadyDay(day))
        return std::nullopt;
    std::memcpy(buffer, utf8.data(), 19);
    buffer[10] = 'T';
    buffer[19] = '.';
    std::memcpy(buffer + 20, utf8.size() == 23 ? utf8.data() + 20 : "000", 3);
    return QByteArrayView(buffer, 23);
}

// sortKeyOf() as the SQL function the gathering calls once per money record:
// a stored "yyyy-MM-dd" of eight digits naming a real day (most rows) is its
// local midnight, keyed in the buffer without building any text, and so is
// a plain wall-clock time on such a day; anything else goes to the rule
// itself.
std::optional<QByteArrayView> sortKeyInto(QByteArrayView utf8, char *buffer, QByteArray &storage)
{
    static constexpr QByteArrayView kMidnight = "T00:00:00.000";
    static_assert(23 <= SqlTextFunction::kBufferSize);
    if (utf8.size() == 10 && ReportDayText::isPlain(utf8)) {
        std::memcpy(buffer, utf8.data(), 10);
        std::memcpy(buffer + 10, kMidnight.data(), kMidnight.size());
        return QByteArrayView(buffer, 10 + kMidnight.size());
    }
    if (const std::optional<QByteArrayView> key = wallClockKey(utf8, buffer))
        return key;
    std::optional<QByteArray> key = sortKeyOf(utf8);
    if (!key)
        return std::nullopt;
    storage = std::move(*key);
    return QByteArrayView(storage);
}

} // namespace

void AccountSortKey::forgetSteadyDays()
{
    steadyDays.clear();
}

void AccountSortKey::install(const SqlReader &reader, const char *name)
{
    SqlTextFunction::installBuffered(reader, name, sortKeyInto);
}

} // namespace erp
