#pragma once

#include <QDateTime>
#include <QString>

namespace erp {

// Local date-time text without a zone: "2026-04-01T10:15:30.250", with three
// more digits of microseconds when they are not zero ("...30.250417").
// Take one value per operation and share it between the rows it writes.
class Timestamp {
public:
    static QString now();
    // The same text for a given moment (microseconds since the epoch, UTC).
    static QString fromMicroseconds(qint64 microsSinceEpoch);
    // The same text for a clock's reading (millisecond precision).
    static QString of(const QDateTime &moment) { return fromMicroseconds(moment.toMSecsSinceEpoch() * 1000); }
    // The date part ("yyyy-MM-dd") of a timestamp text.
    static QString datePart(const QString &timestamp) { return timestamp.left(10); }
};

} // namespace erp
