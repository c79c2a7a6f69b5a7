#pragma once

#include <QString>

#include <memory>

namespace erp::test {

// A size-limited file system (tmpfs) mounted over a folder of the test, so a
// test can fill it, free it again and make it read-only. Mounting needs root;
// where it cannot, mount() answers null and says why.
class SmallDisk {
public:
    static std::unique_ptr<SmallDisk> mount(const QString &folder, qint64 bytes, QString *whyNot);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // Takes every free block with one file; free() deletes it.
    void fill();
    void free();
    void setReadOnly(bool readOnly);
    const QString &folder() const { return m_folder; }

private:
    SmallDisk(QString folder, qint64 bytes) : m_folder(std::move(folder)), m_bytes(bytes) {}
    QString fillerPath() const;
    QString m_folder;
    qint64 m_bytes;
};

// In a test's SetUp: skips with the reason where the machine lets no test
// mount a filesystem (no root, or a container without the right).
#define ERP_REQUIRE_SMALL_DISK(disk, whyNot)                                                                           \
    do {                                                                                                               \
        if (!(disk)) {                                                                                                 \
            GTEST_SKIP() << "A small disk could not be mounted: " << (whyNot).toStdString();                           \
        }                                                                                                              \
    } while (false)

} // namespace erp::test
