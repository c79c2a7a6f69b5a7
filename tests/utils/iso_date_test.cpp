#include "support/local_zone.h"
#include "utils/app_date.h"
#include "utils/iso_date.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

namespace erp {
namespace {

QString fieldsText(const std::optional<IsoDate::LocalFields> &fields)
{
    if (!fields)
        return QStringLiteral("none");
    return fields->date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           fields->time.toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString dateTimeText(const std::optional<QDateTime> &moment)
{
    return moment ? moment->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QStringLiteral("none");
}

TEST(IsoDateTest, StoredTextsReadFieldByFieldAsTheGeneralReadingDoes)
{
    // India: UTC+05:30 all year, so every local text names one moment.
    test::LocalZone india("Asia/Kolkata");
    struct Case {
        const char *text;
        // The fields as "yyyy-MM-dd HH:mm:ss.zzz", "none" for no date.
        const char *fields;
        // Read by the stored shapes alone (no zone, no general reading).
        bool stored;
    };
    const Case cases[] = {
        {"2026-04-01T10:15:30.250", "2026-04-01 10:15:30.250", true},
        {"2026-04-01T10:15:30.250417", "2026-04-01 10:15:30.250", true},
        {"2026-04-01T10:15:30.5", "2026-04-01 10:15:30.500", true},
        {"2026-04-01T10:15:30,25", "2026-04-01 10:15:30.250", true},
        {"2026-04-01T10:15:30", "2026-04-01 10:15:30.000", true},
        {"2026-04-01T10:15", "2026-04-01 10:15:00.000", true},
        {"2026-04-01 23:59:59.999", "2026-04-01 23:59:59.999", true},
        {"2026-04-01 00:00", "2026-04-01 00:00:00.000", true},
        {"2026-04-01", "2026-04-01 00:00:00.000", true},
        {"  2026-04-01T08:00:00.000 ", "2026-04-01 08:00:00.000", true},
        {"2024-02-29T12:00:00.000", "2024-02-29 12:00:00.000", true},
        // Impossible fields are no date, whichever reading decides.
        {"2026-02-29T12:00:00.000", "none", false},
        {"2026-13-01", "none", false},
        {"2026-04-01T25:00", "none", false},
        {"2026-04-01T10:60", "none", false},
        {"2026-04-01T10:15:61", "none", false},
        {"2026-04-01T10:15:30.", "none", false},
        {"2026-04-01T10:15:30.25x", "none", false},
        {"", "none", false},
        {"not a date", "none", false},
        // Other shapes are left to the general reading.
        {"2026-04-01T24:00", "2026-04-02 00:00:00.000", false},
        {"20260401", "2026-04-01 00:00:00.000", false},
        {"2026-04-01T10", "2026-04-01 10:00:00.000", false},
        {"2026-04-01T04:45:00Z", "2026-04-01 10:15:00.000", false},
        {"2026-04-01T10:15:00+05:30", "2026-04-01 10:15:00.000", false},
        {"2026-03-31T23:00:00-02:00", "2026-04-01 06:30:00.000", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const std::optional<IsoDate::LocalFields> local = IsoDate::parseLocal(text);
        EXPECT_EQ(fieldsText(local), QString::fromUtf8(c.fields));
        EXPECT_EQ(IsoDate::parseStored(text).has_value(), c.stored);
        if (c.stored) {
            EXPECT_EQ(fieldsText(IsoDate::parseStored(text)), QString::fromUtf8(c.fields));
        }
        // The local date-time and the day say the same as the fields.
        const std::optional<QDateTime> moment = IsoDate::parseDateTime(text);
        EXPECT_EQ(dateTimeText(moment), QString::fromUtf8(c.fields).replace(QLatin1Char('T'), QLatin1Char(' ')));
        const std::optional<QDate> day = IsoDate::parseDate(text);
        ASSERT_EQ(day.has_value(), local.has_value());
        if (day) {
            EXPECT_EQ(*day, local->date);
            EXPECT_EQ(IsoDate::parseDate(QVariant(text)), day);
            EXPECT_EQ(AppDate::displayStored(text), day->toString(QStringLiteral("dd-MM-yyyy")));
        }
    }
}

TEST(IsoDateTest, AStoredDayIsTheOneWrittenWhateverTheZoneSaysOfIt)
{
    // Samoa skipped 30 December 2011 on its move across the date line: the
    // zone has no such local day, but a stored text names it all the same,
    // and its day is read without asking the zone.
    {
        test::LocalZone samoa("Pacific/Apia");
        for (const char *stored : {"2011-12-30T10:00:00.000", "2011-12-30 23:30"}) {
            SCOPED_TRACE(stored);
            EXPECT_EQ(IsoDate::parseDate(QString::fromUtf8(stored)), QDate(2011, 12, 30));
            EXPECT_EQ(AppDate::displayStored(QString::fromUtf8(stored)), QStringLiteral("30-12-2011"));
        }
    }
    // Days near midnight in zones either side of UTC: the shown day is the
    // one written, never a neighbour.
    for (const char *zone : {"Asia/Kolkata", "Pacific/Kiritimati", "Pacific/Pago_Pago", "UTC"}) {
        SCOPED_TRACE(zone);
        test::LocalZone local(zone);
        struct Case {
            const char *stored;
            const char *shown;
        };
        const Case cases[] = {
            {"2026-04-01T00:00:00.000", "01-04-2026"},
            {"2026-04-01T23:59:59.999", "01-04-2026"},
            {"2026-04-01 00:30", "01-04-2026"},
            {"2026-04-01", "01-04-2026"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.stored);
            const QString stored = QString::fromUtf8(c.stored);
            EXPECT_EQ(AppDate::format(stored), QString::fromUtf8(c.shown));
            EXPECT_EQ(AppDate::displayStored(stored), QString::fromUtf8(c.shown));
            EXPECT_EQ(IsoDate::parseDate(stored)->toString(QStringLiteral("dd-MM-yyyy")), QString::fromUtf8(c.shown));
        }
    }
}

} // namespace
} // namespace erp
