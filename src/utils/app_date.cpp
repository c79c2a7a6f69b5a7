/*
 * Reads dates from variants and texts and writes them in a display or a storage form. Most readers
 * go through parse, which takes a QDateTime as it is and otherwise tries ISO text, then day-first
 * text. ISO text with a zone yields a UTC moment; text without one yields local time. The
 * functions that reduce a moment to its day use the moment's own time zone, while formatDateTime
 * converts to local time first. Input that cannot be read becomes an empty optional, the original
 * text or the caller's fallback, depending on the function.
 */
#include "utils/app_date.h"

#include "utils/iso_date.h"

#include <QLocale>
#include <QRegularExpression>

namespace erp {

const QString AppDate::kDisplayPattern = QStringLiteral("dd-MM-yyyy");
const QString AppDate::kStoragePattern = QStringLiteral("yyyy-MM-dd");
const QString AppDate::kDisplayDateTimePattern = QStringLiteral("dd-MM-yyyy HH:mm");

namespace {

const QRegularExpression &isoPattern()
{
    // Groups 1 to 3 are the date and 4 to 7 the time down to the fraction. Group 8 is the whole
    // zone, and 9 to 11 are the sign, hours and minutes of an offset. parseIso relies on these
    // numbers, so a new group shifts them.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    return pattern;
}

// A number field reads every digit standing at its place, so one pattern per
// separator covers both the padded and the unpadded day-first forms.
const QRegularExpression &dayFirstPattern(QChar separator)
{
    static const QRegularExpression dash(QStringLiteral(R"(^(\d+)-(\d+)-(\d+)$)"));
    static const QRegularExpression slash(QStringLiteral(R"(^(\d+)/(\d+)/(\d+)$)"));
    return separator == QLatin1Char('-') ? dash : slash;
}

// Field values too long for an int are no date at all.
std::optional<int> smallNumber(const QString &digits)
{
    bool ok = false;
    const int value = digits.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<QDate> exactDate(int year, int month, int day)
{
    // QDate has no year 0 and would quietly accept what a calendar rejects
    // nowhere else, so the fields must come back exactly as given.
    if (year == 0)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid() || date.year() != year || date.month() != month || date.day() != day)
        return std::nullopt;
    return date;
}

std::optional<QDateTime> parseIso(const QString &text)
{
    const QRegularExpressionMatch m = isoPattern().match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks digits only, so "2024-02-30" matches and is refused here.
    const std::optional<QDate> date = exactDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date)
        return std::nullopt;
    int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    // Padding and cutting yields whole milliseconds: "5" becomes "5000" and then 500, while
    // "123456" is cut to 123 without rounding.
    const int millis = m.captured(7).isEmpty() ? 0 : (m.captured(7) + QStringLiteral("000")).left(3).toInt();
    if (minute > 59 || second > 59)
        return std::nullopt;
    QDate day = *date;
    // "2024-12-31T24:00" becomes midnight of 2025-01-01, while 24:00:01 falls through to the
    // refusal below.
    if (hour == 24 && minute == 0 && second == 0 && millis == 0) {
        // 24:00 is the end of the day, the same instant as the next midnight.
        hour = 0;
        day = day.addDays(1);
    } else if (hour > 23) {
        return std::nullopt;
    }
    const QTime time(hour, minute, second, millis);
    // Without a zone the fields are taken as this computer's local time.
    if (m.captured(8).isEmpty()) {
        const QDateTime local(day, time, Qt::LocalTime);
        return local.isValid() ? std::optional<QDateTime>(local) : std::nullopt;
    }
    // A "Z" fills group 8 but not group 9, so its offset stays 0.
    int offsetSeconds = 0;
    if (!m.captured(9).isEmpty()) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
        if (minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    // "+05:30" is 19800 seconds, so 10:00 at that offset becomes 04:30 UTC.
    const QDateTime utc = QDateTime(day, time, Qt::OffsetFromUTC, offsetSeconds).toUTC();
    return utc.isValid() ? std::optional<QDateTime>(utc) : std::nullopt;
}

std::optional<QDateTime> parseDayFirst(const QString &text)
{
    // Both separators must be the same: "05-03/2024" matches neither pattern. Once a pattern
    // matches, its result is final, and a bad date is not tried again.
    for (const QChar separator : {QLatin1Char('-'), QLatin1Char('/')}) {
        const QRegularExpressionMatch m = dayFirstPattern(separator).match(text);
        if (!m.hasMatch())
            continue;
        const std::optional<int> day = smallNumber(m.captured(1));
        const std::optional<int> month = smallNumber(m.captured(2));
        const std::optional<int> year = smallNumber(m.captured(3));
        if (!day || !month || !year)
            return std::nullopt;
        // The year is used as written, so "5-3-24" means the year 24 and no century is added.
        const std::optional<QDate> date = exactDate(*year, *month, *day);
        if (!date)
            return std::nullopt;
        const QDateTime midnight(*date, QTime(0, 0), Qt::LocalTime);
        return midnight.isValid() ? std::optional<QDateTime>(midnight) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<QDateTime> AppDate::parse(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // A QDateTime keeps its own time zone. Other types are read through their text; a QDate, for
    // example, arrives as ISO text.
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dateTime = value.toDateTime();
        return dateTime.isValid() ? std::optional<QDateTime>(dateTime) : std::nullopt;
    }
    const QString text = value.toString().trimmed();
    // A lone dash and the word "null" in any case count as no date.
    if (text.isEmpty() || text == QLatin1String("-") || text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    if (std::optional<QDateTime> iso = parseIso(text))
        return iso;
    // An ISO-shaped text with an impossible date also gets here: "2024-02-30" is then read as day
    // 2024 and refused again.
    return parseDayFirst(text);
}

std::optional<QDate> AppDate::dayFirst(const QString &text)
{
    // The first pattern that gives a valid date wins. Unlike parse, this neither trims the text
    // nor accepts the ISO form.
    for (const QString &pattern :
         {kDisplayPattern, QStringLiteral("dd/MM/yyyy"), QStringLiteral("d-M-yyyy"), QStringLiteral("d/M/yyyy")}) {
        const QDate day = QDate::fromString(text, pattern);
        if (day.isValid())
            return day;
    }
    return std::nullopt;
}

QString AppDate::displayDateTime(const QDateTime &moment)
{
    return moment.toString(kDisplayDateTimePattern);
}

QString AppDate::display(const QDate &date)
{
    return date.toString(kDisplayPattern);
}

QString AppDate::monthTitle(const QDate &month)
{
    // The C locale keeps month names in English whatever the computer's language, as in "March
    // 2024".
    return QLocale::c().toString(month, QStringLiteral("MMMM yyyy"));
}

QString AppDate::display(const QDateTime &date)
{
    // The day is taken in the moment's own time zone, so a UTC moment shows its UTC day.
    return display(date.date());
}

QString AppDate::display(const QVariant &value)
{
    const std::optional<QDateTime> parsed = parse(value);
    // Text that is not a date is shown unchanged, and a null value gives an empty text.
    return parsed ? display(parsed->date()) : (value.isNull() ? QString() : value.toString());
}

QString AppDate::displayStored(const QVariant &value, const QString &missing)
{
    const QString text = value.isNull() ? QString() : value.toString();
    if (text.isEmpty())
        return missing;
    // Only IsoDate decides here, without parse's day-first reading; a text it does not read is
    // shown as stored.
    const std::optional<QDate> stored = IsoDate::parseDate(text);
    return stored ? display(*stored) : text;
}

QString AppDate::format(const QVariant &value, const QString &fallback)
{
    // A stored local text names its day as written.
    if (value.metaType().id() == QMetaType::QString) {
        // The type check above makes this cast valid: constData then points to a QString, which is
        // read without a copy.
        if (const auto stored = IsoDate::parseStored(*static_cast<const QString *>(value.constData())))
            return stored->date.toString(kDisplayPattern);
    }
    const std::optional<QDateTime> parsed = parse(value);
    return parsed ? parsed->date().toString(kDisplayPattern) : fallback;
}

QString AppDate::formatDateTime(const QVariant &value, const QString &fallback)
{
    const std::optional<QDateTime> parsed = parse(value);
    // The local conversion matters for texts with a zone: 04:30 UTC shows as 10:00 on a computer
    // at +05:30.
    return parsed ? parsed->toLocalTime().toString(kDisplayDateTimePattern) : fallback;
}

QString AppDate::storage(const QDateTime &date)
{
    return storage(date.date());
}

QString AppDate::storage(const QDate &date)
{
    return date.toString(kStoragePattern);
}

QString AppDate::storageFromText(const QString &text, const QString &fallback)
{
    // "05/03/2024" becomes "2024-03-05". A time in the text is dropped, and the fallback is
    // returned as given, without being checked as a date.
    const std::optional<QDateTime> parsed = parse(text);
    return parsed ? storage(*parsed) : fallback;
}

} // namespace erp
