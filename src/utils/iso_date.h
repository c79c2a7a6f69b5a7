#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QStringView>
#include <QTime>
#include <QVariant>

#include <optional>

namespace erp {

// The one lenient reading of ISO-8601 date and date-time texts used by the
// rules and stores: "2026-04-01", "20260401", "2026-04-01 10:15",
// "2026-04-01T10:15:30.250417", with an optional "Z" or "+05:30" zone.
// Texts without a zone are local time; zoned texts are converted to local time.
// Impossible dates (2026-02-30) and times (24:00 aside) do not parse.
class IsoDate {
public:
    // A local date and time as written, with no zone attached.
    struct LocalFields {
        QDate date;
        QTime time;
    };
    static std::optional<QDateTime> parseDateTime(const QString &text);
    static std::optional<QDateTime> parseDateTime(const QVariant &value);
    // The fields of a parsed text as local time. The stored shapes
    // ("yyyy-MM-dd", then "T" or " " and "HH:mm", ":ss", ".zzz..." without a
    // zone) are read field by field: building a local QDateTime asks the C
    // library for the zone on every call, and lists read these for every row.
    static std::optional<LocalFields> parseLocal(QStringView text);
    // The stored shapes alone (none for any other text, also one that
    // parseLocal reads), with no zone consulted.
    static std::optional<LocalFields> parseStored(QStringView text);
    // The local calendar day of a parsed text.
    static std::optional<QDate> parseDate(const QString &text);
    static std::optional<QDate> parseDate(const QVariant &value);
    // The stored form "yyyy-MM-dd" alone (UTF-8), naming a day that exists:
    // local midnight of that day, decided without the full reading.
    static bool isPlainDay(QByteArrayView utf8);
    // "yyyy-MM-dd".
    static QString toIsoDate(const QDate &date);
    // Whole calendar days from a to b (b - a), free of daylight-saving drift.
    static qint64 daysBetween(const QDate &a, const QDate &b) { return a.daysTo(b); }
};

} // namespace erp
