#include "utils/iso_date.h"

#include <QRegularExpression>

namespace erp {

namespace {

const QRegularExpression &isoPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    return pattern;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool IsoDate::isPlainDay(QByteArrayView text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!isDigit(text[i]))
            return false;
    }
    const auto number = [&](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    return QDate::isValid(number(0, 4), number(5, 2), number(8, 2));
}

std::optional<QDateTime> IsoDate::parseDateTime(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QRegularExpressionMatch m = isoPattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const QDate date(year, month, day);
    if (!date.isValid() || date.year() != year || date.month() != month || date.day() != day)
        return std::nullopt;
    int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    int millis = 0;
    if (!m.captured(7).isEmpty())
        millis = (m.captured(7) + QStringLiteral("000")).left(3).toInt();
    if (minute > 59 || second > 59)
        return std::nullopt;
    bool nextDay = false;
    if (hour == 24 && minute == 0 && second == 0 && millis == 0) {
        hour = 0;
        nextDay = true;
    } else if (hour > 23) {
        return std::nullopt;
    }
    const QTime time(hour, minute, second, millis);
    const QString zone = m.captured(8).trimmed();
    QDateTime result;
    if (zone.isEmpty()) {
        result = QDateTime(nextDay ? date.addDays(1) : date, time, Qt::LocalTime);
    } else {
        int offsetSeconds = 0;
        if (!m.captured(9).isEmpty()) {
            const int hours = m.captured(10).toInt();
            const int minutes = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
            offsetSeconds = (hours * 3600 + minutes * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
        }
        QDateTime utc(nextDay ? date.addDays(1) : date, time, Qt::OffsetFromUTC, offsetSeconds);
        result = utc.toLocalTime();
    }
    if (!result.isValid())
        return std::nullopt;
    return result;
}

std::optional<QDateTime> IsoDate::parseDateTime(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return parseDateTime(value.toString());
}

std::optional<QDate> IsoDate::parseDate(const QString &text)
{
    // The stored form "yyyy-MM-dd" on its own: read directly. Lists and
    // reports parse a date for every row, and the general path (pattern
    // match, local date-time) costs microseconds each.
    const QStringView view = QStringView(text).trimmed();
    if (view.size() == 10 && view[4] == QLatin1Char('-') && view[7] == QLatin1Char('-')) {
        int digits[8];
        int n = 0;
        for (qsizetype i = 0; i < 10 && n >= 0; ++i) {
            if (i == 4 || i == 7)
                continue;
            const char16_t c = view[i].unicode();
            if (c < u'0' || c > u'9')
                n = -1;
            else
                digits[n++] = c - u'0';
        }
        if (n == 8) {
            const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
            const int month = digits[4] * 10 + digits[5];
            const int day = digits[6] * 10 + digits[7];
            const QDate date(year, month, day);
            if (!date.isValid())
                return std::nullopt;
            return date;
        }
    }
    const auto parsed = parseDateTime(text);
    if (!parsed)
        return std::nullopt;
    return parsed->date();
}

std::optional<QDate> IsoDate::parseDate(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return parseDate(value.toString());
}

QString IsoDate::toIsoDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace erp
