/*
 * Maps a SQLite write-ahead log into memory and works out which database pages its committed
 * frames hold. The header is checked first and seeds one running checksum, which is then carried
 * through the frames in file order; the walk ends at the first frame that does not fit. Pages wait
 * in a list until a commit frame arrives, so an unfinished transaction at the end never reaches
 * the result.
 */
#include "database/sqlite/wal_log_pages.h"

#include <QFile>

#include <algorithm>

namespace erp {

namespace {

constexpr qint64 kHeaderSize = 32;
constexpr qint64 kFrameHeaderSize = 24;
// The low bit tells the order of the words the checksums add up.
constexpr quint32 kMagic = 0x377f0682;
constexpr quint32 kFormatVersion = 3007000;

quint32 bigEndian32(const uchar *bytes)
{
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | quint32(bytes[3]);
}

quint32 littleEndian32(const uchar *bytes)
{
    return (quint32(bytes[3]) << 24) | (quint32(bytes[2]) << 16) | (quint32(bytes[1]) << 8) | quint32(bytes[0]);
}

// SQLite's running checksum over pairs of 32-bit words.
struct Checksum {
    bool bigEndianWords = false;
    quint32 first = 0;
    quint32 second = 0;

    // The two sums feed each other and carry over between calls, so the order of calls matters.
    // Bytes beyond a multiple of 8 would be skipped; the counts used here (24, 8 and the page
    // size) leave none.
    void add(const uchar *bytes, qint64 count)
    {
        for (qint64 at = 0; at + 8 <= count; at += 8) {
            const uchar *pair = bytes + at;
            first += (bigEndianWords ? bigEndian32(pair) : littleEndian32(pair)) + second;
            second += (bigEndianWords ? bigEndian32(pair + 4) : littleEndian32(pair + 4)) + first;
        }
    }
    bool matches(const uchar *stored) const
    {
        return bigEndian32(stored) == first && bigEndian32(stored + 4) == second;
    }
};

} // namespace

bool WalLogPages::holdsAll(qint64 first, qint64 last) const
{
    for (qint64 page = std::max<qint64>(first, 1); page <= last; ++page) {
        if (page >= qint64(held.size()) || !held[size_t(page)])
            return false;
    }
    return true;
}

std::optional<WalLogPages> WalLogPages::of(const QString &logPath)
{
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    if (size < kHeaderSize)
        return std::nullopt;
    const uchar *bytes = file.map(0, size);
    if (!bytes)
        return std::nullopt;

    const quint32 magic = bigEndian32(bytes);
    const qint64 pageSize = bigEndian32(bytes + 8);
    if ((magic & ~1u) != kMagic || bigEndian32(bytes + 4) != kFormatVersion || pageSize < 512 || pageSize > 65536 ||
        (pageSize & (pageSize - 1)) != 0)
        return std::nullopt;
    Checksum checksum;
    checksum.bigEndianWords = (magic & 1u) != 0;
    checksum.add(bytes, 24);
    if (!checksum.matches(bytes + 24))
        return std::nullopt;

    WalLogPages log;
    log.pageSize = pageSize;
    std::vector<qint64> uncommitted;
    // A frame cut off by the end of the file is not read. With 4096-byte pages the frames start at
    // 32, 4152, 8272.
    for (qint64 at = kHeaderSize; at + kFrameHeaderSize + pageSize <= size; at += kFrameHeaderSize + pageSize) {
        const uchar *frame = bytes + at;
        const qint64 page = bigEndian32(frame);
        if (page == 0 || !std::equal(frame + 8, frame + 16, bytes + 16))
            break;
        checksum.add(frame, 8);
        checksum.add(frame + kFrameHeaderSize, pageSize);
        if (!checksum.matches(frame + 16))
            break;
        uncommitted.push_back(page);
        const qint64 pagesAfterCommit = bigEndian32(frame + 4);
        if (pagesAfterCommit == 0)
            continue;
        // A commit makes all waiting pages count at once. A later commit may shrink the database,
        // so `held` can have entries above `committedPages`.
        for (const qint64 written : uncommitted) {
            if (written >= qint64(log.held.size()))
                log.held.resize(size_t(written) + 1, false);
            log.held[size_t(written)] = true;
        }
        uncommitted.clear();
        log.committedPages = pagesAfterCommit;
    }
    if (log.committedPages == 0)
        return std::nullopt;
    return log;
}

} // namespace erp
