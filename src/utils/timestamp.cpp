/*
 * Formats microseconds since the epoch as local time text, with now() supplying the system clock's
 * reading.
 */
#include "utils/timestamp.h"

#include <chrono>

namespace erp {

QString Timestamp::now()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return fromMicroseconds(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

QString Timestamp::fromMicroseconds(qint64 microsSinceEpoch)
{
    qint64 millis = microsSinceEpoch / 1000;
    qint64 micros = microsSinceEpoch % 1000;
    // Division truncates toward zero, so a moment before 1970 needs a borrow: -1 gives 0 and -1,
    // corrected to -1 millisecond and 999 microseconds.
    if (micros < 0) {
        micros += 1000;
        millis -= 1;
    }
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime);
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text;
}

} // namespace erp
