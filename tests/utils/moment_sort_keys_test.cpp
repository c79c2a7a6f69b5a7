#include "utils/moment_sort_keys.h"

#include "utils/app_date.h"
#include "utils/iso_date.h"

#include "support/local_zone.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace erp {
namespace {

constexpr qint64 kUndated = -1;

// What the keys stand for: the parsed moment's milliseconds, or the
// caller's fallback.
qint64 parsedKey(const QVariant &value)
{
    const std::optional<QDateTime> parsed = AppDate::parse(value);
    return parsed ? parsed->toMSecsSinceEpoch() : kUndated;
}

// Plain forms on ordinary days and on the days the clock changes (London:
// forward on 2026-03-29, back on 2026-10-25; New York: 2026-03-08 and
// 2026-11-01), the fold's repeated hour and the gap's missing one, and the
// forms only the parser reads.
const char *const kTexts[] = {
    "2026-06-15",
    "2026-06-15T10:30:00",
    "2026-06-15 10:30:00",
    "2026-06-15T10:30:00.250",
    "2026-06-15T10:30:00,250",
    "2026-01-01T23:59:59.999",
    "2024-02-29",
    "2026-03-29",
    "2026-03-29T01:30:00",
    "2026-03-29T02:30:00",
    "2026-03-29T03:30:00.000",
    "2026-03-28T23:30:00",
    "2026-10-25",
    "2026-10-25T01:30:00",
    "2026-10-25T02:30:00",
    "2026-10-24T23:59:59",
    "2026-03-08T02:30:00",
    "2026-11-01T01:30:00",
    "2026-10-31 12:00:00",
    "1900-01-01",
    "0001-01-01",
    "2026-06-15T10:30:00+05:30",
    "2026-06-15T10:30:00Z",
    "2026-06-15T24:00:00",
    "2026-06-15T24:00",
    "2026-06-15T10:30",
    "15-06-2026",
    "15/06/2026",
    " 2026-06-15",
    "20260615",
    "2026-02-30",
    "2026-02-30T10:00:00",
    "0000-01-01",
    "2026-06-15T25:00:00",
    "2026-06-15T10:60:00",
    "2026-06-15T10:30:61",
    "2026-06-15X10:30:00",
    "2026-06-15T10:30:00.25",
    "2026-6-15",
    "not a date",
    "",
};

TEST(MomentSortKeysTest, KeysEveryTextAsTheParsedMomentInEveryZone)
{
    for (const char *zone : {"Asia/Kolkata", "Europe/London", "America/New_York", "Australia/Lord_Howe"}) {
        const test::LocalZone local(zone);
        MomentSortKeys keys(kUndated);
        // Twice: the second pass answers from the days already seen.
        for (int pass = 0; pass < 2; ++pass) {
            for (const char *text : kTexts) {
                const QString value = QString::fromLatin1(text);
                EXPECT_EQ(keys.of(value), parsedKey(value)) << zone << " " << text << " pass " << pass;
            }
        }
    }
}

// Keys over IsoDate's reading (which takes no day-first form) key every text
// as that reading does, also keys sharing their offsets.
TEST(MomentSortKeysTest, KeysOverTheIsoReadingKeyEveryTextAsItReadsIt)
{
    const auto isoKey = [](const QVariant &value) {
        const std::optional<QDateTime> parsed = IsoDate::parseDateTime(value);
        return parsed ? parsed->toMSecsSinceEpoch() : kUndated;
    };
    for (const char *zone : {"Asia/Kolkata", "Europe/London", "America/New_York"}) {
        const test::LocalZone local(zone);
        MomentSortKeys keys(kUndated, static_cast<MomentSortKeys::Parse>(&IsoDate::parseDateTime));
        MomentSortKeys sharing(kUndated, keys);
        for (int pass = 0; pass < 2; ++pass) {
            for (const char *text : kTexts) {
                const QString value = QString::fromLatin1(text);
                EXPECT_EQ(keys.of(value), isoKey(value)) << zone << " " << text << " pass " << pass;
                EXPECT_EQ(sharing.ofText(QByteArrayView(text)), isoKey(value)) << zone << " " << text;
            }
        }
        // The day-first forms are no dates to this reading.
        EXPECT_EQ(keys.of(QStringLiteral("15-06-2026")), kUndated);
    }
}

TEST(MomentSortKeysTest, KeysSharingOffsetsKeyEveryTextAsTheParsedMoment)
{
    for (const char *zone : {"Europe/London", "America/New_York", "Australia/Lord_Howe"}) {
        const test::LocalZone local(zone);
        MomentSortKeys first(kUndated);
        const MomentSortKeys sharing(kUndated, first);
        MomentSortKeys second(kUndated, sharing);
        // Each reads days the other found first, the clock-change days among them.
        for (int pass = 0; pass < 2; ++pass) {
            bool turn = pass == 0;
            for (const char *text : kTexts) {
                const QString value = QString::fromLatin1(text);
                MomentSortKeys &keys = turn ? first : second;
                EXPECT_EQ(keys.of(value), parsedKey(value)) << zone << " " << text << " pass " << pass;
                turn = !turn;
            }
        }
    }
}

// A text keyed from its UTF-8 bytes, in turn with texts keyed as strings
// (runs of one day and days the other way found first among them), keys as
// the parser reads it; so do texts that are not ASCII.
TEST(MomentSortKeysTest, KeysStoredBytesAsTheParsedMoment)
{
    for (const char *zone : {"Asia/Kolkata", "Europe/London", "America/New_York"}) {
        const test::LocalZone local(zone);
        MomentSortKeys keys(kUndated);
        for (int pass = 0; pass < 2; ++pass) {
            bool bytes = pass == 0;
            for (const char *text : kTexts) {
                const QString value = QString::fromLatin1(text);
                const qint64 key = bytes ? keys.ofText(QByteArrayView(text)) : keys.of(value);
                EXPECT_EQ(key, parsedKey(value)) << zone << " " << text << " pass " << pass;
                // The same day again the other way, a moment later.
                if (value.size() == 19) {
                    const QString later = value.left(17) + QStringLiteral("59");
                    const QByteArray laterBytes = later.toUtf8();
                    EXPECT_EQ(bytes ? keys.of(later) : keys.ofText(laterBytes), parsedKey(later))
                        << zone << " " << text;
                }
                bytes = !bytes;
            }
        }
        for (const QString &odd : {QStringLiteral("2026-06-15T10:30:00\u00e9"), QStringLiteral("\u0032026-06-15"),
                                   QStringLiteral("2026\u20136-15"), QStringLiteral("15.06.2026 \u0967")}) {
            const QByteArray utf8 = odd.toUtf8();
            EXPECT_EQ(keys.ofText(utf8), parsedKey(odd)) << odd.toStdString();
        }
    }
}

// Keys sharing their offsets on two threads at once, each finding days the
// other has not seen (and some it has), key every day as the parser does
// (at noon: which of a fold's two moments the C library takes depends on
// the conversions any thread made before).
TEST(MomentSortKeysTest, KeysSharingOffsetsOnTwoThreadsKeyAsTheParser)
{
    const test::LocalZone local("Europe/London");
    MomentSortKeys first(kUndated);
    MomentSortKeys second(kUndated, first);
    constexpr int kDays = 1500;
    std::vector<qint64> keyed[2];
    const auto keyDays = [](MomentSortKeys &keys, int from, std::vector<qint64> &into) {
        for (int day = 0; day < kDays; ++day)
            into.push_back(keys.ofText(QDate(2020, 1, 1)
                                           .addDays(from + day)
                                           .toString(Qt::ISODate)
                                           .append(QStringLiteral(" 12:00:00"))
                                           .toUtf8()));
    };
    std::thread other([&] { keyDays(second, kDays / 2, keyed[1]); });
    keyDays(first, 0, keyed[0]);
    other.join();
    for (int side = 0; side < 2; ++side) {
        ASSERT_EQ(keyed[side].size(), std::size_t(kDays));
        for (int day = 0; day < kDays; ++day) {
            const QString text =
                QDate(2020, 1, 1).addDays(side * kDays / 2 + day).toString(Qt::ISODate) + QStringLiteral(" 12:00:00");
            ASSERT_EQ(keyed[side][std::size_t(day)], parsedKey(text)) << text.toStdString();
        }
    }
}

TEST(MomentSortKeysTest, KeysValuesThatAreNotTextAsTheParserReadsThem)
{
    const test::LocalZone local("Europe/London");
    MomentSortKeys keys(kUndated);
    const QVariant values[] = {
        QVariant(),
        QVariant(QDateTime(QDate(2026, 10, 25), QTime(1, 30), Qt::LocalTime)),
        QVariant(QDateTime(QDate(2026, 6, 15), QTime(10, 30), Qt::UTC)),
        QVariant(qint64(20260615)),
        QVariant(QByteArray("2026-06-15")),
    };
    for (const QVariant &value : values)
        EXPECT_EQ(keys.of(value), parsedKey(value)) << value.toString().toStdString();
}

} // namespace
} // namespace erp
