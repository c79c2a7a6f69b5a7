#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <memory>

namespace erp {

// A zip archive built in memory, each entry deflated as it arrives. An
// entry may be streamed in pieces and given its opening last (a sheet's
// used range is known only after its rows), so no entry is ever held whole.
// Entries are stamped 1 January 1980, so the same content gives the same
// bytes. Throws GeneralError when deflating fails or the archive would
// exceed the plain zip format's 4 GiB.
class ZipPackageWriter {
public:
    explicit ZipPackageWriter(int level);
    ~ZipPackageWriter();
    ZipPackageWriter(const ZipPackageWriter &) = delete;
    ZipPackageWriter &operator=(const ZipPackageWriter &) = delete;

    // A whole entry.
    void add(const QByteArray &name, const QByteArray &bytes);
    // A streamed entry: `write` its body in order, then `finish` it with
    // the bytes that go before the body.
    void begin(const QByteArray &name);
    void write(const char *data, std::size_t size);
    void finish(const QByteArray &opening);
    // The archive's bytes, after its last entry.
    QByteArray close();

private:
    struct Stream;
    struct Entry {
        QByteArray name;
        quint32 crc = 0;
        quint64 compressed = 0;
        quint64 size = 0;
        quint64 offset = 0;
    };
    static void putDescription(QByteArray &out, const Entry &entry);
    // The entry's header and its deflated data, `data` then `more`.
    void append(const Entry &entry, const QByteArray &data, const QByteArray &more);

    int m_level;
    QByteArray m_bytes;
    QList<Entry> m_entries;
    QByteArray m_name;
    std::unique_ptr<Stream> m_body;
};

} // namespace erp
