/*
 * Turns stored date values into millisecond sort keys, reading the plain text forms by character
 * position and leaving the rest to m_parse. plain() checks the shape, takes the Julian day from
 * the last text's day or from the digits, and asks steadyOffset() for that day's UTC offset; if it
 * returns none, the parser decides. The offset hashes are shared between objects behind a mutex,
 * while the last-day fields belong to one object and are read without a lock.
 */
#include "utils/moment_sort_keys.h"

#include "utils/app_date.h"

#include <QDateTime>

#include <initializer_list>

namespace erp {

namespace {

constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01
constexpr qint64 kDayMillis = 86400000;

char16_t at(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

char16_t at(QByteArrayView text, qsizetype i)
{
    return char16_t(static_cast<unsigned char>(text[i]));
}

template <typename Text> bool digitsAt(Text text, std::initializer_list<qsizetype> positions)
{
    for (const qsizetype position : positions) {
        if (at(text, position) < u'0' || at(text, position) > u'9')
            return false;
    }
    return true;
}

template <typename Text> int number(Text text, qsizetype from, qsizetype length)
{
    int value = 0;
    for (qsizetype i = from; i < from + length; ++i)
        value = value * 10 + (at(text, i) - u'0');
    return value;
}

} // namespace

MomentSortKeys::MomentSortKeys(qint64 undated) : MomentSortKeys(undated, &AppDate::parse) {}

MomentSortKeys::MomentSortKeys(qint64 undated, Parse parse)
    : m_undated(undated), m_parse(parse), m_offsets(std::make_shared<Offsets>())
{}

MomentSortKeys::MomentSortKeys(qint64 undated, const MomentSortKeys &other)
    : m_undated(undated), m_parse(other.m_parse), m_offsets(other.m_offsets)
{}

qint64 MomentSortKeys::of(const QVariant &value)
{
    // Text alone is tried as a plain form; a QDateTime or other type goes straight to the parser.
    if (value.metaType().id() == QMetaType::QString) {
        if (const std::optional<qint64> key = plain(QStringView(value.toString())))
            return *key;
    }
    const std::optional<QDateTime> parsed = m_parse(value);
    return parsed ? parsed->toMSecsSinceEpoch() : m_undated;
}

qint64 MomentSortKeys::ofText(QByteArrayView utf8)
{
    // The plain forms are ASCII: any other byte makes the text no plain form.
    if (const std::optional<qint64> key = plain(utf8))
        return *key;
    // of() tries plain() once more on the QString before it reaches the parser.
    return of(QVariant(QString::fromUtf8(utf8)));
}

template <typename Text> std::optional<qint64> MomentSortKeys::plain(Text text)
{
    const qsizetype size = text.size();
    // The size test comes first: it guarantees that the positions read after it exist. 10 is the
    // date alone, 19 adds the time, 23 the milliseconds.
    if ((size != 10 && size != 19 && size != 23) || at(text, 4) != u'-' || at(text, 7) != u'-' ||
        !digitsAt(text, {0, 1, 2, 3, 5, 6, 8, 9}))
        return std::nullopt;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millis = 0;
    if (size > 10) {
        if ((at(text, 10) != u'T' && at(text, 10) != u' ') || at(text, 13) != u':' || at(text, 16) != u':' ||
            !digitsAt(text, {11, 12, 14, 15, 17, 18}))
            return std::nullopt;
        if (size == 23 && ((at(text, 19) != u'.' && at(text, 19) != u',') || !digitsAt(text, {20, 21, 22})))
            return std::nullopt;
        hour = number(text, 11, 2);
        minute = number(text, 14, 2);
        second = number(text, 17, 2);
        millis = size == 23 ? number(text, 20, 3) : 0;
        // 24:00 and the rest are the parser's.
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
    }
    // Rows come in runs of one day: its digits read and checked once a run.
    bool sameDay = m_lastDayKnown;
    // Narrowing to char loses nothing here, as the ten characters have already been checked to be
    // digits and dashes.
    for (qsizetype i = 0; i < 10 && sameDay; ++i)
        sameDay = m_lastDayText[i] == char(at(text, i));
    if (!sameDay) {
        const int year = number(text, 0, 4);
        const QDate day(year, number(text, 5, 2), number(text, 8, 2));
        // The parser takes no year 0 and no day that rolls over.
        if (year == 0 || !day.isValid() || day.month() != number(text, 5, 2) || day.day() != number(text, 8, 2))
            return std::nullopt;
        // Stored after the checks have passed, so a later text with the same ten characters may
        // skip them.
        for (qsizetype i = 0; i < 10; ++i)
            m_lastDayText[i] = char(at(text, i));
        m_lastDayKnown = true;
        m_lastTextDay = day.toJulianDay();
    }
    const std::optional<int> offset = steadyOffset(m_lastTextDay);
    if (!offset)
        return std::nullopt;
    // "1970-01-02 01:00:00" is 1 * 86400000 + 3600 * 1000 = 90000000; with an offset of 19800
    // seconds the key is 90000000 - 19800000 = 70200000.
    const qint64 wallClock =
        (m_lastTextDay - kEpochJulianDay) * kDayMillis + ((hour * 60 + minute) * 60 + second) * qint64(1000) + millis;
    return wallClock - qint64(*offset) * 1000;
}

std::optional<int> MomentSortKeys::steadyOffset(qint64 julianDay)
{
    // m_lastDay starts at -1, a day no plain text gives, since years run from 1 to 9999.
    if (julianDay == m_lastDay)
        return m_lastOffset;
    const std::lock_guard lock(m_offsets->mutex);
    QHash<qint64, std::optional<int>> &steady = m_offsets->steady;
    auto found = steady.constFind(julianDay);
    if (found == steady.cend()) {
        // A day's end is the next one's start: each midnight converted once.
        const std::optional<int> start = startOffset(julianDay);
        const std::optional<int> next = startOffset(julianDay + 1);
        // Offsets of 3600 at the start and 7200 at the next midnight give none. That answer is
        // stored too, so such a day is not worked out again.
        found = steady.insert(julianDay, start && next && *start == *next ? start : std::nullopt);
    }
    m_lastDay = julianDay;
    m_lastOffset = *found;
    return m_lastOffset;
}

// Runs with the mutex already held by steadyOffset(); locking it again here would deadlock, and a
// new caller must take it first.
std::optional<int> MomentSortKeys::startOffset(qint64 julianDay)
{
    QHash<qint64, std::optional<int>> &starts = m_offsets->start;
    auto found = starts.constFind(julianDay);
    if (found == starts.cend()) {
        const QDateTime start(QDate::fromJulianDay(julianDay), QTime(0, 0), Qt::LocalTime);
        found = starts.insert(julianDay, start.isValid() ? std::optional<int>(start.offsetFromUtc()) : std::nullopt);
    }
    return *found;
}

} // namespace erp
