#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace erp {

// Date texts as users see and type them, and as rows store them: stored
// "yyyy-MM-dd", shown "dd-MM-yyyy" and "dd-MM-yyyy HH:mm". Nothing here
// throws; a value that is no date gives none or the caller's fallback.
class AppDate {
public:
    static const QString kDisplayPattern;         // "dd-MM-yyyy"
    static const QString kStoragePattern;         // "yyyy-MM-dd"
    static const QString kDisplayDateTimePattern; // "dd-MM-yyyy HH:mm"

    // A date-time passes through unchanged. Any other value is read as text:
    // blank, "-" and "null" (any case) give none; then ISO-8601 (a zoned text
    // gives a UTC date-time, an unzoned one local time); then the day-first
    // forms dd-MM-yyyy, dd/MM/yyyy, d-M-yyyy, d/M/yyyy as local midnight.
    // Impossible dates (31-02-2026, 2026-02-30) give none rather than rolling over.
    static std::optional<QDateTime> parse(const QVariant &value);
    // A day-first text as QDate reads it in one of dd-MM-yyyy, dd/MM/yyyy,
    // d-M-yyyy and d/M/yyyy (the first that fits), none otherwise.
    static std::optional<QDate> dayFirst(const QString &text);

    // The one date text on screen: "dd-MM-yyyy".
    static QString display(const QDate &date);
    static QString display(const QDateTime &date);
    // A date-time on screen as it stands, no zone conversion: "dd-MM-yyyy HH:mm".
    static QString displayDateTime(const QDateTime &moment);
    // The parsed value's date on screen; a value that is no date shows as
    // its own text ("" for null).
    static QString display(const QVariant &value);
    // A month as a title reads it: "December 2026", English month names
    // whatever the system's language.
    static QString monthTitle(const QDate &month);
    // A row's stored ISO date or date-time on screen; any other text as it
    // was stored ("05/04/2026" stays so); null or empty as `missing`.
    static QString displayStored(const QVariant &value, const QString &missing = QString());
    // The parsed value in the display pattern, without any zone conversion.
    static QString format(const QVariant &value, const QString &fallback = QStringLiteral("-"));
    // The parsed value converted to local time, in the display date-time pattern.
    static QString formatDateTime(const QVariant &value, const QString &fallback = QStringLiteral("-"));
    // The date of a date-time in the storage pattern (its own fields, no conversion).
    static QString storage(const QDateTime &date);
    static QString storage(const QDate &date);
    static QString storageFromText(const QString &text, const QString &fallback = QString());
};

} // namespace erp
