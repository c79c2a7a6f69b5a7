/*
 * Reads ISO-8601 texts in two stages: a quick reader takes the plain stored shapes by fixed
 * position, and a regular expression takes the rest. The quick reader only ever says yes or "not
 * mine", so a text it turns down can still be accepted by parseDateTime. The parseDate functions
 * go through parseLocal, which uses the same two stages but skips building a QDateTime for stored
 * shapes. The quick reader and isPlainDay need no time zone.
 */
#include "utils/iso_date.h"

#include <QRegularExpression>

namespace erp {

namespace {

const QRegularExpression &isoPattern()
{
    // Groups: 1 year, 2 month, 3 day, 4 hour, 5 minute, 6 second, 7 fraction, 8 whole zone, 9 zone
    // sign, 10 zone hours, 11 zone minutes. The year may take up to six digits but gives some back
    // until month and day fit, so "20260401" reads as 2026, 04, 01. A zone is matched only after a
    // time.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    return pattern;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Only ASCII digits count; anything else gives -1. The caller must have checked that the position
// lies inside the text.
int digitAt(QStringView text, qsizetype at)
{
    const char16_t c = text[at].unicode();
    return c >= u'0' && c <= u'9' ? int(c - u'0') : -1;
}

// Two digits from `at`, or -1.
int twoDigits(QStringView text, qsizetype at)
{
    const int tens = digitAt(text, at);
    const int ones = digitAt(text, at + 1);
    return tens < 0 || ones < 0 ? -1 : tens * 10 + ones;
}

// The stored shapes alone, read as written; false for anything else (a zone,
// other separators, 24:00, an impossible field), which the general reading
// then decides.
bool readStored(QStringView text, IsoDate::LocalFields &fields)
{
    const qsizetype size = text.size();
    // The length comes first: the separators and the date digits below are read by position with
    // no further check.
    if (size < 10 || text[4] != u'-' || text[7] != u'-')
        return false;
    const int century = twoDigits(text, 0);
    const int yearOnes = twoDigits(text, 2);
    const int month = twoDigits(text, 5);
    const int day = twoDigits(text, 8);
    if (century < 0 || yearOnes < 0 || month < 0 || day < 0)
        return false;
    const int year = century * 100 + yearOnes;
    if (!QDate::isValid(year, month, day))
        return false;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millis = 0;
    // A date alone keeps the zeros above, which is midnight. Otherwise the text must reach 16
    // characters ("yyyy-MM-ddTHH:mm") or, with seconds, 19.
    if (size > 10) {
        if ((text[10] != u'T' && text[10] != u' ') || size < 16 || text[13] != u':')
            return false;
        hour = twoDigits(text, 11);
        minute = twoDigits(text, 14);
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
            return false;
        qsizetype at = 16;
        if (at < size) {
            if (text[at] != u':' || size < 19)
                return false;
            second = twoDigits(text, 17);
            if (second < 0 || second > 59)
                return false;
            at = 19;
        }
        if (at < size) {
            // A separator with no digit after it is refused.
            if ((text[at] != u'.' && text[at] != u',') || at + 1 == size)
                return false;
            // The first three digits are the milliseconds; more are finer.
            int place = 100;
            for (qsizetype i = at + 1; i < size; ++i) {
                const int digit = digitAt(text, i);
                if (digit < 0)
                    return false;
                // The place goes 100, 10, 1, then 0, so later digits are still checked but add
                // nothing: ".5" gives 500 and ".250417" gives 250.
                millis += digit * place;
                place /= 10;
            }
        }
    }
    // Written only after every check has passed, so a refused text leaves the caller's fields
    // untouched.
    fields.date = QDate(year, month, day);
    fields.time = QTime(hour, minute, second, millis);
    return true;
}

} // namespace

std::optional<IsoDate::LocalFields> IsoDate::parseStored(QStringView text)
{
    LocalFields fields;
    if (readStored(text.trimmed(), fields))
        return fields;
    return std::nullopt;
}

std::optional<IsoDate::LocalFields> IsoDate::parseLocal(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    LocalFields fields;
    if (readStored(trimmed, fields))
        return fields;
    // The text is copied into a QString only on this slower way, not for the stored shapes.
    const std::optional<QDateTime> parsed = parseDateTime(trimmed.toString());
    if (!parsed)
        return std::nullopt;
    return LocalFields{parsed->date(), parsed->time()};
}

bool IsoDate::isPlainDay(QByteArrayView text)
{
    // Nothing is trimmed, so a space at either end makes the answer false.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    // Must come before the number lambda, which subtracts '0' without looking at the character.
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
    LocalFields stored;
    // A text in a stored shape is decided here, either way, and does not go on to the pattern.
    if (readStored(text, stored)) {
        const QDateTime local(stored.date, stored.time, Qt::LocalTime);
        return local.isValid() ? std::optional<QDateTime>(local) : std::nullopt;
    }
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
    // Padding then cutting gives milliseconds from a fraction of any length: "5" becomes "5000"
    // and then 500.
    if (!m.captured(7).isEmpty())
        millis = (m.captured(7) + QStringLiteral("000")).left(3).toInt();
    if (minute > 59 || second > 59)
        return std::nullopt;
    bool nextDay = false;
    // Exactly 24:00 is the midnight that ends the day, so "2026-04-01T24:00" becomes 2026-04-02
    // 00:00. It must be tested before the hour limit below, which refuses 24:00:01.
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
        // Stays 0 for "Z", which has no sign group.
        int offsetSeconds = 0;
        if (!m.captured(9).isEmpty()) {
            const int hours = m.captured(10).toInt();
            const int minutes = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
            // The sign covers hours and minutes together: "+05:30" is 19800 seconds, "-05:30" is
            // -19800.
            offsetSeconds = (hours * 3600 + minutes * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
        }
        QDateTime utc(nextDay ? date.addDays(1) : date, time, Qt::OffsetFromUTC, offsetSeconds);
        // The local day can differ from the written one: "2026-04-01T00:10+05:30" falls on 31
        // March where local time is UTC.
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
    const std::optional<LocalFields> fields = parseLocal(text);
    if (!fields)
        return std::nullopt;
    // The time is dropped only after any zone conversion or 24:00 step, both of which can move the
    // day.
    return fields->date;
}

std::optional<QDate> IsoDate::parseDate(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return parseDate(value.toString());
}

QString IsoDate::toIsoDate(const QDate &date)
{
    // An invalid date gives an empty string.
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace erp
