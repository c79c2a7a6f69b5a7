#include "services/printing/zip_package_writer.h"

#include "utils/erp_error.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace erp {

namespace {

[[noreturn]] void fail()
{
    throw GeneralError(QStringLiteral("Could not create Excel file."));
}

// The zip format's 1 January 1980, midnight, as its packed date and time.
constexpr quint16 kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr quint16 kDosTime = 0;
// Names are UTF-8.
constexpr quint16 kUtf8Names = 0x0800;
constexpr quint16 kDeflated = 8;
constexpr quint16 kVersion = 20;
constexpr quint64 kLimit = std::numeric_limits<quint32>::max();

void put16(QByteArray &out, quint16 value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8));
}

void put32(QByteArray &out, quint64 value)
{
    if (value > kLimit)
        fail();
    for (int shift = 0; shift < 32; shift += 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
}

} // namespace

// Raw deflate of one stream, with its CRC and length.
struct ZipPackageWriter::Stream {
    z_stream z{};
    QByteArray out;
    uLong crc = crc32(0, nullptr, 0);
    quint64 size = 0;

    explicit Stream(int level)
    {
        if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            fail();
    }
    ~Stream() { deflateEnd(&z); }
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    // `flush` Z_NO_FLUSH while more follows; Z_SYNC_FLUSH ends on a byte
    // with more to be appended from another stream; Z_FINISH ends it.
    void feed(const char *data, std::size_t length, int flush)
    {
        // (A null buffer would reset the CRC.)
        if (length > 0)
            crc = crc32_z(crc, reinterpret_cast<const Bytef *>(data), length);
        size += length;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        z.avail_in = 0;
        std::size_t left = length;
        while (true) {
            if (z.avail_in == 0 && left > 0) {
                const auto piece = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
                z.avail_in = piece;
                left -= piece;
            }
            const qsizetype used = out.size();
            const qsizetype room = std::max<qsizetype>(64 * 1024, static_cast<qsizetype>(z.avail_in / 4));
            out.resize(used + room);
            z.next_out = reinterpret_cast<Bytef *>(out.data() + used);
            z.avail_out = static_cast<uInt>(room);
            const int result = deflate(&z, left > 0 ? Z_NO_FLUSH : flush);
            out.resize(used + room - static_cast<qsizetype>(z.avail_out));
            if (result == Z_STREAM_ERROR)
                fail();
            const bool drained = z.avail_in == 0 && left == 0;
            if (flush == Z_FINISH ? result == Z_STREAM_END : drained && z.avail_out != 0)
                return;
        }
    }
};

ZipPackageWriter::ZipPackageWriter(int level) : m_level(level) {}

ZipPackageWriter::~ZipPackageWriter() = default;

void ZipPackageWriter::add(const QByteArray &name, const QByteArray &bytes)
{
    Stream stream(m_level);
    stream.feed(bytes.constData(), static_cast<std::size_t>(bytes.size()), Z_FINISH);
    append({name, static_cast<quint32>(stream.crc), static_cast<quint64>(stream.out.size()), stream.size}, stream.out,
           {});
}

void ZipPackageWriter::begin(const QByteArray &name)
{
    m_name = name;
    m_body = std::make_unique<Stream>(m_level);
}

void ZipPackageWriter::write(const char *data, std::size_t size)
{
    m_body->feed(data, size, Z_NO_FLUSH);
}

void ZipPackageWriter::finish(const QByteArray &opening)
{
    m_body->feed(nullptr, 0, Z_FINISH);
    // The opening is deflated on its own and ends on a byte without ending
    // the data, so the body's own deflate follows it: references inside the
    // body stay inside it.
    Stream head(m_level);
    head.feed(opening.constData(), static_cast<std::size_t>(opening.size()), Z_SYNC_FLUSH);
    const auto bodySize = static_cast<z_off_t>(m_body->size);
    const uLong crc = crc32_combine(head.crc, m_body->crc, bodySize);
    append({m_name, static_cast<quint32>(crc), static_cast<quint64>(head.out.size() + m_body->out.size()),
            head.size + m_body->size},
           head.out, m_body->out);
    m_body.reset();
}

// What the entry's own header and the directory both say of it: the
// version needed, flags, method, stamp, CRC, sizes and name length.
void ZipPackageWriter::putDescription(QByteArray &out, const Entry &entry)
{
    put16(out, kVersion);
    put16(out, kUtf8Names);
    put16(out, kDeflated);
    put16(out, kDosTime);
    put16(out, kDosDate);
    put32(out, entry.crc);
    put32(out, entry.compressed);
    put32(out, entry.size);
    put16(out, static_cast<quint16>(entry.name.size()));
}

void ZipPackageWriter::append(const Entry &given, const QByteArray &data, const QByteArray &more)
{
    Entry entry = given;
    entry.offset = static_cast<quint64>(m_bytes.size());
    put32(m_bytes, 0x04034b50);
    putDescription(m_bytes, entry);
    // No extra field.
    put16(m_bytes, 0);
    m_bytes += entry.name;
    m_bytes += data;
    m_bytes += more;
    m_entries.append(entry);
}

QByteArray ZipPackageWriter::close()
{
    const auto start = static_cast<quint64>(m_bytes.size());
    for (const Entry &entry : m_entries) {
        put32(m_bytes, 0x02014b50);
        // Made by the same version it needs.
        put16(m_bytes, kVersion);
        putDescription(m_bytes, entry);
        // No extra field, comment, disk, or attributes.
        for (int i = 0; i < 4; ++i)
            put16(m_bytes, 0);
        put32(m_bytes, 0);
        put32(m_bytes, entry.offset);
        m_bytes += entry.name;
    }
    const auto directory = static_cast<quint64>(m_bytes.size()) - start;
    if (m_entries.size() > 0xFFFF)
        fail();
    put32(m_bytes, 0x06054b50);
    put16(m_bytes, 0);
    put16(m_bytes, 0);
    put16(m_bytes, static_cast<quint16>(m_entries.size()));
    put16(m_bytes, static_cast<quint16>(m_entries.size()));
    put32(m_bytes, directory);
    put32(m_bytes, start);
    put16(m_bytes, 0);
    if (static_cast<quint64>(m_bytes.size()) > kLimit)
        fail();
    return std::exchange(m_bytes, {});
}

} // namespace erp
