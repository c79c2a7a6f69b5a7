#include "database/sqlite/btree_page_walk.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <bit>

namespace erp {

namespace {

// The four kinds of b-tree page, by their first header byte.
constexpr uchar kInteriorIndex = 2;
constexpr uchar kInteriorTable = 5;
constexpr uchar kLeafIndex = 10;
constexpr uchar kLeafTable = 13;

// Page 1 starts with the file's 100-byte header.
constexpr qint64 kFileHeader = 100;

quint32 bigEndian16(const uchar *at)
{
    return quint32(at[0]) << 8 | quint32(at[1]);
}

quint32 bigEndian32(const uchar *at)
{
    return quint32(at[0]) << 24 | quint32(at[1]) << 16 | quint32(at[2]) << 8 | quint32(at[3]);
}

// SQLite's variable-length integer at `at` (moved past it); false when it
// runs past `end`.
bool readVarint(const uchar *page, qint64 &at, qint64 end, quint64 &value)
{
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end)
            return false;
        const uchar byte = page[at++];
        if (i == 8) {
            value = value << 8 | byte;
            return true;
        }
        value = value << 7 | (byte & 0x7f);
        if ((byte & 0x80) == 0)
            return true;
    }
    return true;
}

// Reads each page as it is walked, one page in memory at a time: a mapping of
// the whole file would make all of it resident in this process, more than a
// gigabyte on years of books.
class Walk {
public:
    Walk(QFile &file, qint64 pageSize, qint64 usable, qint64 pages)
        : m_file(file), m_pageSize(pageSize), m_usable(usable), m_used(size_t(pages) + 1, false),
          m_page(size_t(pageSize))
    {}

    bool tree(qint64 root)
    {
        std::vector<qint64> pending{root};
        while (!pending.empty()) {
            const qint64 page = pending.back();
            pending.pop_back();
            if (!mark(page) || !read(page, m_page.data(), m_pageSize) || !cells(page, pending))
                return false;
        }
        return true;
    }

    std::vector<bool> take() { return std::move(m_used); }

private:
    // The first `length` bytes of `page`; false when the file ends before.
    bool read(qint64 page, uchar *into, qint64 length)
    {
        return m_file.seek((page - 1) * m_pageSize) && m_file.read(reinterpret_cast<char *>(into), length) == length;
    }

    bool mark(qint64 page)
    {
        if (page < 1 || page >= qint64(m_used.size()) || m_used[size_t(page)])
            return false;
        m_used[size_t(page)] = true;
        return true;
    }

    // The page's children go to `pending`; its cells' overflow chains are
    // marked at once.
    bool cells(qint64 page, std::vector<qint64> &pending)
    {
        const uchar *bytes = m_page.data();
        const qint64 header = page == 1 ? kFileHeader : 0;
        if (header + 12 > m_usable)
            return false;
        const uchar kind = bytes[header];
        if (kind != kInteriorIndex && kind != kInteriorTable && kind != kLeafIndex && kind != kLeafTable)
            return false;
        const bool interior = kind == kInteriorIndex || kind == kInteriorTable;
        const bool table = kind == kInteriorTable || kind == kLeafTable;
        const qint64 count = bigEndian16(bytes + header + 3);
        const qint64 pointers = header + (interior ? 12 : 8);
        const qint64 content = pointers + 2 * count;
        if (content > m_usable)
            return false;
        if (interior)
            pending.push_back(bigEndian32(bytes + header + 8));
        // The most and least of a payload a cell keeps on its page (SQLite's
        // file format), the rest on overflow pages.
        const qint64 maxLocal = kind == kLeafTable ? m_usable - 35 : (m_usable - 12) * 64 / 255 - 23;
        const qint64 minLocal = (m_usable - 12) * 32 / 255 - 23;
        // Where each cell starts, so that a cell too short to hold a part
        // of its payload and a link to the rest is never read: a page's
        // cells never overlap, so each ends before the next begins.
        const qint64 words = (m_usable + 63) / 64;
        std::fill(m_starts.begin(), m_starts.begin() + words, 0);
        for (qint64 cell = 0; cell < count; ++cell) {
            const qint64 at = bigEndian16(bytes + pointers + 2 * cell);
            if (at < content || at >= m_usable)
                return false;
            m_starts[size_t(at / 64)] |= quint64(1) << (at % 64);
        }
        // A leaf cell with overflow: its payload's size, a table row's key,
        // the payload's first part and the first overflow page's number.
        const qint64 shortest = 1 + (table ? 1 : 0) + minLocal + 4;
        for (qint64 cell = 0; cell < count; ++cell) {
            qint64 at = bigEndian16(bytes + pointers + 2 * cell);
            if (!interior && nextStart(at, words) - at < shortest)
                continue;
            if (interior) {
                if (at + 4 > m_usable)
                    return false;
                pending.push_back(bigEndian32(bytes + at));
                at += 4;
                if (table)
                    continue; // a key alone
            }
            quint64 payload = 0;
            quint64 rowid = 0;
            if (!readVarint(bytes, at, m_usable, payload) || (table && !readVarint(bytes, at, m_usable, rowid)))
                return false;
            if (payload <= quint64(maxLocal)) {
                if (payload > quint64(m_usable - at))
                    return false;
                continue;
            }
            qint64 local = minLocal + qint64((payload - quint64(minLocal)) % quint64(m_usable - 4));
            if (local > maxLocal)
                local = minLocal;
            if (at + local + 4 > m_usable || !overflow(payload - quint64(local), bigEndian32(bytes + at + local)))
                return false;
        }
        return true;
    }

    // The chain holding `rest` bytes of a payload, each page naming the next;
    // the last names none.
    bool overflow(quint64 rest, qint64 first)
    {
        const quint64 perPage = quint64(m_usable - 4);
        qint64 page = first;
        for (quint64 left = (rest + perPage - 1) / perPage; left > 0; --left) {
            // Only the link to the next page is read.
            uchar link[4];
            if (!mark(page) || !read(page, link, sizeof link))
                return false;
            page = bigEndian32(link);
        }
        return page == 0;
    }

    // The first cell start after `at`, or the end of the page's usable part.
    qint64 nextStart(qint64 at, qint64 words) const
    {
        qint64 word = (at + 1) / 64;
        quint64 bits = word < words ? m_starts[size_t(word)] & (~quint64(0) << ((at + 1) % 64)) : 0;
        while (bits == 0) {
            if (++word >= words)
                return m_usable;
            bits = m_starts[size_t(word)];
        }
        return std::min(m_usable, word * 64 + std::countr_zero(bits));
    }

    QFile &m_file;
    qint64 m_pageSize;
    qint64 m_usable;
    std::vector<bool> m_used;
    // The page being walked.
    std::vector<uchar> m_page;
    std::array<quint64, 1024> m_starts{};
};

} // namespace

std::optional<std::vector<bool>> BtreePageWalk::pagesOf(const QString &path, const QList<qint64> &roots)
{
    // Unbuffered: each read asks for exactly the bytes it needs.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const qint64 size = file.size();
    uchar bytes[kFileHeader];
    if (size < kFileHeader || file.read(reinterpret_cast<char *>(bytes), kFileHeader) != kFileHeader)
        return std::nullopt;
    const quint32 sizeField = bigEndian16(bytes + 16);
    const qint64 pageSize = sizeField == 1 ? 65536 : qint64(sizeField);
    const qint64 usable = pageSize - bytes[20];
    // A power of two from 512 on, as SQLite writes it; SQLite's own floor
    // for the usable part.
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0 || usable < 480 || size % pageSize != 0)
        return std::nullopt;
    Walk walk(file, pageSize, usable, size / pageSize);
    for (const qint64 root : roots) {
        if (!walk.tree(root))
            return std::nullopt;
    }
    return walk.take();
}

} // namespace erp
