#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QStringView>
#include <QVariant>

#include <memory>
#include <mutex>
#include <optional>

namespace erp {

// The milliseconds since the epoch of stored dates as AppDate::parse reads
// them, for sorting many rows. Every local time converted on its own asks
// the C library, which reads the zone file again each time; the plain
// stored forms ("yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" or with "T" and
// optionally ".zzz") on a day without a clock change are keyed by that
// day's offset, found once. Anything else is parsed and converted as it is.
class MomentSortKeys {
public:
    // How a value that is no plain form is read.
    using Parse = std::optional<QDateTime> (*)(const QVariant &value);

    // `undated` for a value that is no date.
    explicit MomentSortKeys(qint64 undated);
    // Keys of the moments `parse` reads (IsoDate's reading for rows that
    // sort by it, which takes no day-first forms); the plain forms read the
    // same in both.
    MomentSortKeys(qint64 undated, Parse parse);
    // Keys that read as `other` does and share the offsets it has found and
    // finds from now on,
    // so many lists of one report ask the library once a day between them,
    // on any threads, while the zone stays as it is. Each object itself is
    // used by one thread at a time.
    MomentSortKeys(qint64 undated, const MomentSortKeys &other);

    qint64 of(const QVariant &value);
    // The same for a stored text as its UTF-8 bytes, keyed without a string
    // when it is a plain form.
    qint64 ofText(QByteArrayView utf8);

private:
    // A plain form's key from its characters; `Text` is a QStringView or a
    // QByteArrayView.
    template <typename Text> std::optional<qint64> plain(Text text);
    // The local zone's offset from UTC in seconds all through a day; none
    // when the clock changes that day.
    std::optional<int> steadyOffset(qint64 julianDay);

    // The zone's offset at the start of a day; none when that midnight
    // does not exist.
    std::optional<int> startOffset(qint64 julianDay);

    struct Offsets {
        // Taken once a run of one day's rows, by whichever key asks.
        std::mutex mutex;
        QHash<qint64, std::optional<int>> steady;
        QHash<qint64, std::optional<int>> start;
    };

    qint64 m_undated;
    Parse m_parse;
    std::shared_ptr<Offsets> m_offsets;
    // The last plain text's day, as its ten characters and its Julian day.
    bool m_lastDayKnown = false;
    char m_lastDayText[10] = {};
    qint64 m_lastTextDay = 0;
    // Rows come in runs of one day: the last day's answer at hand.
    qint64 m_lastDay = -1;
    std::optional<int> m_lastOffset;
};

} // namespace erp
