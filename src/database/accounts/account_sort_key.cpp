#include "database/accounts/account_sort_key.h"

#include "database/sqlite/sql_text_function.h"
#include "utils/app_date.h"

#include <QDate>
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

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int digitsAt(QByteArrayView utf8, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i)
        value = value * 10 + (utf8[i] - '0');
    return value;
}

// sortKeyOf() as the SQL function the gathering calls once per money record:
// a stored "yyyy-MM-dd" of eight digits naming a real day (most rows) is its
// local midnight, keyed in the buffer without building any text; anything
// else goes to the rule itself.
std::optional<QByteArrayView> sortKeyInto(QByteArrayView utf8, char *buffer, QByteArray &storage)
{
    static constexpr QByteArrayView kMidnight = "T00:00:00.000";
    if (utf8.size() == 10 && utf8[4] == '-' && utf8[7] == '-' && isDigit(utf8[0]) && isDigit(utf8[1]) &&
        isDigit(utf8[2]) && isDigit(utf8[3]) && isDigit(utf8[5]) && isDigit(utf8[6]) && isDigit(utf8[8]) &&
        isDigit(utf8[9]) && QDate::isValid(digitsAt(utf8, 0, 4), digitsAt(utf8, 5, 2), digitsAt(utf8, 8, 2))) {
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
