/*
 * Pins down how dates are read from loose input and written back for display and storage. Tables
 * of inputs run through parse, format, formatDateTime, storageFromText, display, displayStored and
 * dayFirst, whose rules differ on purpose: some fall back to a placeholder, others show the value
 * as it stands. Tests whose results depend on the local zone fix it to India first. The month
 * title test changes the default locale, which the whole process shares, and restores it at the
 * end.
 */
#include "utils/app_date.h"

#include "support/local_zone.h"
#include "support/qstring_printer.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ostream>

namespace erp {
namespace {

// Runs the test in the local time of India (UTC+05:30, no daylight saving).
class IndiaTime : public test::LocalZone {
public:
    IndiaTime() : LocalZone("Asia/Kolkata") {}
};

TEST(AppDateTest, ParsesIsoAndDayFirstTextsAndRefusesTheRest)
{
    // At +05:30 a conversion shows in the minutes as well as the hours: 23:30 UTC becomes 05:00 on
    // the next day, and 10:00+01:00 is 09:00 UTC and so 14:30 here.
    IndiaTime india;
    struct Case {
        const char *text;
        // Expected local date-time as "yyyy-MM-dd HH:mm:ss.zzz", empty for none.
        const char *local;
    };
    // Some accepted forms are easy to misjudge. Hour 24:00 means midnight of the following day,
    // digits past the milliseconds are dropped, and a two-digit year is taken literally, so
    // "05-04-26" lies in the year 26. Day-first texts may carry neither a time nor mixed
    // separators.
    const Case cases[] = {
        {"2026-04-05", "2026-04-05 00:00:00.000"},
        {"20260405", "2026-04-05 00:00:00.000"},
        {"05-04-2026", "2026-04-05 00:00:00.000"},
        {"05/04/2026", "2026-04-05 00:00:00.000"},
        {"5-4-2026", "2026-04-05 00:00:00.000"},
        {"5/4/2026", "2026-04-05 00:00:00.000"},
        {"  05-04-2026 ", "2026-04-05 00:00:00.000"},
        {"2026-04-05 10:30", "2026-04-05 10:30:00.000"},
        {"2026-04-05T10:30:15.250417", "2026-04-05 10:30:15.250"},
        {"2026-04-05T23:30:00Z", "2026-04-06 05:00:00.000"},
        {"2026-04-05T10:00:00+01:00", "2026-04-05 14:30:00.000"},
        {"2026-04-05T24:00", "2026-04-06 00:00:00.000"},
        {"29-02-2024", "2024-02-29 00:00:00.000"},
        {"05-04-26", "0026-04-05 00:00:00.000"},
        // Impossible or malformed dates give none; nothing rolls over.
        {"2026-02-30", ""},
        {"2026-13-01", ""},
        {"2026-04-05T10:60", ""},
        {"31-02-2026", ""},
        {"29-02-2026", ""},
        {"00-04-2026", ""},
        {"05-04-0000", ""},
        {"05-04-2026 10:30", ""},
        {"5.4.2026", ""},
        {"05-04/2026", ""},
        {"05-04-2026x", ""},
        {"", ""},
        {" - ", ""},
        {"NULL", ""},
        {"nUlL", ""},
        {"yesterday", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QDateTime> parsed = AppDate::parse(QString::fromUtf8(c.text));
        const QString expected = QString::fromUtf8(c.local);
        if (expected.isEmpty()) {
            EXPECT_FALSE(parsed.has_value());
            continue;
        }
        // Stops the test here, since the next line dereferences the optional.
        ASSERT_TRUE(parsed.has_value());
        // Converted to local time first, so that texts with a zone and texts without one compare
        // against the same column.
        EXPECT_EQ(parsed->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), expected);
    }
    EXPECT_FALSE(AppDate::parse(QVariant()).has_value());
    // A variant that has the string type but holds a null string, as opposed to the invalid
    // variant above.
    EXPECT_FALSE(AppDate::parse(QVariant(QMetaType(QMetaType::QString))).has_value());
}

TEST(AppDateTest, DateTimeValuesPassThroughUnchanged)
{
    const QDateTime zoned(QDate(2026, 4, 5), QTime(23, 30, 1, 7), Qt::OffsetFromUTC, -3 * 3600);
    const std::optional<QDateTime> parsed = AppDate::parse(zoned);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, zoned);
    // QDateTime equality compares only the moment in time, so the kind of zone and the offset need
    // checks of their own to prove that nothing was converted.
    EXPECT_EQ(parsed->timeSpec(), Qt::OffsetFromUTC);
    EXPECT_EQ(parsed->offsetFromUtc(), -3 * 3600);
    // The value's own date is shown, although the same moment is 02:30 on 6 April in UTC.
    EXPECT_EQ(AppDate::format(zoned), QStringLiteral("05-04-2026"));
}

TEST(AppDateTest, FormatsForDisplayAndStorage)
{
    IndiaTime india;
    struct Case {
        QVariant value;
        const char *date;
        const char *dateTime;
        const char *storage;
        // On screen: the date, or a value that is no date as it stands.
        const char *shown;
    };
    // Unreadable values separate the columns: "2026-02-30" gives "-" from format and
    // formatDateTime, an empty text for storage, and itself from display, so a user still sees
    // what was entered.
    const Case cases[] = {
        // A zoned text shows its own (UTC) date, but the local date-time.
        {QStringLiteral("2026-04-05T23:30:00Z"), "05-04-2026", "06-04-2026 05:00", "2026-04-05", "05-04-2026"},
        {QStringLiteral("2026-04-05"), "05-04-2026", "05-04-2026 00:00", "2026-04-05", "05-04-2026"},
        {QStringLiteral("31-12-2025"), "31-12-2025", "31-12-2025 00:00", "2025-12-31", "31-12-2025"},
        {QStringLiteral("2026-04-05T09:07:59.999"), "05-04-2026", "05-04-2026 09:07", "2026-04-05", "05-04-2026"},
        {QDate(2026, 1, 2), "02-01-2026", "02-01-2026 00:00", "2026-01-02", "02-01-2026"},
        {QStringLiteral(""), "-", "-", "", ""},
        {QStringLiteral("-"), "-", "-", "", "-"},
        {QStringLiteral("NULL"), "-", "-", "", "NULL"},
        {QStringLiteral("2026-02-30"), "-", "-", "", "2026-02-30"},
        {QVariant(), "-", "-", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(AppDate::format(c.value), QString::fromUtf8(c.date));
        EXPECT_EQ(AppDate::formatDateTime(c.value), QString::fromUtf8(c.dateTime));
        // storageFromText takes a text, so the QDate row reaches it in the ISO form that QVariant
        // produces.
        EXPECT_EQ(AppDate::storageFromText(c.value.toString()), QString::fromUtf8(c.storage));
        EXPECT_EQ(AppDate::display(c.value), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(AppDate::display(QDate(2026, 12, 19)), QStringLiteral("19-12-2026"));
    // Day, month and year are zero-padded.
    EXPECT_EQ(AppDate::display(QDate(987, 1, 2)), QStringLiteral("02-01-0987"));
    EXPECT_EQ(AppDate::display(QDateTime(QDate(2026, 12, 19), QTime(23, 59))), QStringLiteral("19-12-2026"));
    // The second argument replaces the usual result for unreadable input, and an empty one is
    // honoured instead of turning back into "-".
    EXPECT_EQ(AppDate::format(QStringLiteral("soon"), QString()), QString());
    EXPECT_EQ(AppDate::formatDateTime(QStringLiteral("soon"), QStringLiteral("never")), QStringLiteral("never"));
    EXPECT_EQ(AppDate::storageFromText(QStringLiteral("soon"), QStringLiteral("n/a")), QStringLiteral("n/a"));
    // The UTC date is stored as it is; in India this moment is already 05:29 on 6 April.
    EXPECT_EQ(AppDate::storage(QDateTime(QDate(2026, 4, 5), QTime(23, 59), Qt::UTC)), QStringLiteral("2026-04-05"));
}

// A row's stored date shows in the display pattern; a text the row holds in
// any other form shows as it was stored.
TEST(AppDateTest, StoredDatesShowAsDatesAndOtherTextsAsStored)
{
    // "05/04/2026" keeps its slashes here, although parse would read it as a date. The impossible
    // "2026-02-30" also passes through as text, while an empty or null value gives the fallback.
    const struct {
        QVariant value;
        const char *shown;
    } cases[] = {
        {QStringLiteral("2026-04-05"), "05-04-2026"},
        {QStringLiteral("2026-04-05T10:30:00"), "05-04-2026"},
        {QStringLiteral("2026-04-05T10:30:00.250"), "05-04-2026"},
        {QStringLiteral("05/04/2026"), "05/04/2026"},
        {QStringLiteral("05-04-2026"), "05-04-2026"},
        {QStringLiteral("someday"), "someday"},
        {QStringLiteral("2026-02-30"), "2026-02-30"},
        {QStringLiteral(""), "none"},
        {QVariant(), "none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(AppDate::displayStored(c.value, QStringLiteral("none")), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(AppDate::displayStored(QVariant()), QString());
}

// Typed day-first dates read the way QDate reads each form, the padded form
// first; a date the calendar lacks or another order is none.
TEST(AppDateTest, DayFirstTextsReadInTheirFourFormsOnly)
{
    // An invalid QDate stands for "no date expected".
    const std::pair<const char *, QDate> cases[] = {
        {"05-04-2026", QDate(2026, 4, 5)},
        {"05/04/2026", QDate(2026, 4, 5)},
        {"5-4-2026", QDate(2026, 4, 5)},
        {"5/4/2026", QDate(2026, 4, 5)},
        {"31-12-2026", QDate(2026, 12, 31)},
        {"31-02-2026", QDate()},
        {"2026-04-05", QDate()},
        {"05.04.2026", QDate()},
        {"", QDate()},
    };
    for (const auto &[text, day] : cases) {
        const std::optional<QDate> read = AppDate::dayFirst(QString::fromLatin1(text));
        EXPECT_EQ(read.value_or(QDate()), day) << text;
        // The line above would also pass if dayFirst returned an optional holding an invalid date;
        // this one demands an empty optional.
        EXPECT_EQ(read.has_value(), day.isValid()) << text;
    }
}

TEST(AppDateTest, DateTimesShowTheirOwnFieldsToTheMinute)
{
    // The seconds are cut off, not rounded: 09:07:59 stays 09:07.
    EXPECT_EQ(AppDate::displayDateTime(QDateTime(QDate(2026, 4, 5), QTime(9, 7, 59))),
              QStringLiteral("05-04-2026 09:07"));
    // Conversion to a zone ahead of UTC would move this into 1 January 2027.
    EXPECT_EQ(AppDate::displayDateTime(QDateTime(QDate(2026, 12, 31), QTime(23, 59), QTimeZone::utc())),
              QStringLiteral("31-12-2026 23:59"));
}

TEST(AppDateTest, MonthTitlesNameTheMonthInEnglishWhateverTheLocale)
{
    // A default-constructed QLocale copies the current default, which is what gets restored below.
    const QLocale before;
    // With Tamil as the default, a title built from the default locale's month names would not
    // come out in English.
    QLocale::setDefault(QLocale(QLocale::Tamil, QLocale::India));
    const std::pair<QDate, const char *> cases[] = {
        {QDate(2026, 12, 1), "December 2026"}, {QDate(2027, 1, 31), "January 2027"}, {QDate(2026, 5, 15), "May 2026"}};
    for (const auto &[month, title] : cases)
        EXPECT_EQ(AppDate::monthTitle(month), QString::fromUtf8(title));
    // The default locale outlives this test, so leaving it changed would affect tests that run
    // later in the process.
    QLocale::setDefault(before);
}

} // namespace
} // namespace erp
