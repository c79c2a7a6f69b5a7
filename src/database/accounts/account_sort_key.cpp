#include "database/accounts/account_sort_key.h"

#include "database/sqlite/sql_text_function.h"
#include "models/reports/report_day_text.h"
#include "utils/app_date.h"

#include <QDateTime>

#include <cstring>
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

// sortKeyOf() as the SQL function the gathering calls once per money record:
// a stored "yyyy-MM-dd" of eight digits naming a real day (most rows) is its
// local midnight, keyed in the buffer without building any text; anything
// else goes to the rule itself.
std::optional<QByteArrayView> sortKeyInto(QByteArrayView utf8, char *buffer, QByteArray &storage)
{
    static constexpr QByteArrayView kMidnight = "T00:00:00.000";
    if (utf8.size() == 10 && ReportDayText::isPlain(utf8)) {
        static_assert(10 + kMidnight.size() <= SqlTextFunction::kBufferSize);
        std::memcpy(buffer, utf8.data(), 10);
        std::memcpy(buffer + 10, kMidnight.data(), kMidnight.size());
        return QByteArrayView(buffer, 10 + kMidnight.size());
    }
    std::optional<QByteArray> key = sortKeyOf(utf8);
    if (!key)
        return std::nullopt;
    storage = std::move(*key);
    return QByteArrayView(storage);
}

} // namespace

void AccountSortKey::install(const SqlReader &reader, const char *name)
{
    SqlTextFunction::installBuffered(reader, name, sortKeyInto);
}

} // namespace erp
