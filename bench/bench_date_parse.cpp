// Times the reading of one million stored timestamps as lists and account
// summaries read them from rows: the day of each (IsoDate::parseDate) and
// its local fields (IsoDate::parseLocal) and the moment's sort key as
// ledgers order their rows by it (MomentSortKeys over IsoDate's reading),
// beside the local date-time (IsoDate::parseDateTime), which asks the time
// zone for every row. The
// texts are the stored shapes: with and without milliseconds, with "T" and
// with a space, and the day alone. Needs no data set.
//
// Usage: bench_date_parse [--runs N]
#include "bench_common.h"

#include "utils/iso_date.h"
#include "utils/moment_sort_keys.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QVariant>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace erp;

namespace {

constexpr int kTexts = 1000000;
constexpr double kGoalMs = 200.0;

// Five years of moments in the shapes rows store them in.
std::vector<QVariant> storedTexts()
{
    std::vector<QVariant> texts;
    texts.reserve(kTexts);
    const QDate first(2021, 4, 1);
    for (int i = 0; i < kTexts; ++i) {
        const QDate day = first.addDays(i % 1826);
        const QTime time(i % 24, (i * 7) % 60, (i * 13) % 60, i % 1000);
        QString text;
        switch (i % 5) {
        case 0:
        case 1:
            text = day.toString(Qt::ISODate) + QLatin1Char('T') + time.toString(QStringLiteral("HH:mm:ss.zzz"));
            break;
        case 2:
            text = day.toString(Qt::ISODate) + QLatin1Char('T') + time.toString(QStringLiteral("HH:mm:ss"));
            break;
        case 3:
            text = day.toString(Qt::ISODate) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss.zzz"));
            break;
        default:
            text = day.toString(Qt::ISODate);
            break;
        }
        texts.emplace_back(text);
    }
    return texts;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 5);
    const std::vector<QVariant> texts = storedTexts();

    std::vector<double> days, fields, keys, moments;
    qint64 check = 0;
    for (int run = 0; run < runs; ++run) {
        days.push_back(benchMillis([&] {
            for (const QVariant &text : texts)
                check += IsoDate::parseDate(text)->day();
        }));
        fields.push_back(benchMillis([&] {
            for (const QVariant &text : texts)
                check += IsoDate::parseLocal(*static_cast<const QString *>(text.constData()))->time.msec();
        }));
        keys.push_back(benchMillis([&] {
            MomentSortKeys sortKeys(0, static_cast<MomentSortKeys::Parse>(&IsoDate::parseDateTime));
            for (const QVariant &text : texts)
                check += sortKeys.of(text) & 1;
        }));
        moments.push_back(benchMillis([&] {
            for (const QVariant &text : texts)
                check += IsoDate::parseDateTime(text)->date().day();
        }));
    }
    std::printf("one million stored timestamps (check %lld)\n", check);
    benchReport("the day (parseDate)", days);
    benchReport("the local fields (parseLocal)", fields);
    benchReport("the sort key (MomentSortKeys)", keys);
    benchReport("the local date-time (parseDateTime)", moments);
    std::sort(days.begin(), days.end());
    std::sort(fields.begin(), fields.end());
    std::sort(keys.begin(), keys.end());
    const bool met =
        days[days.size() / 2] <= kGoalMs && fields[fields.size() / 2] <= kGoalMs && keys[keys.size() / 2] <= kGoalMs;
    std::printf("goal: the day, the fields and the sort key within %.0f ms (median): %s\n", kGoalMs,
                met ? "met" : "MISSED");
    return met ? 0 : 1;
}
