/*
 * Mounts a tmpfs over a folder and drives it through the states of a full, freed or read-only
 * disk. An object exists only after mount() succeeded, and its destructor takes that mount away
 * again. Filling and freeing work through one filler file, and the size is kept because a remount
 * passes it again.
 */
#include "support/small_disk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace erp::test {

namespace {

// For 1048576 bytes this gives "size=1048576,mode=0700".
QByteArray sizeOption(qint64 bytes)
{
    return "size=" + QByteArray::number(bytes) + ",mode=0700";
}

} // namespace

std::unique_ptr<SmallDisk> SmallDisk::mount(const QString &folder, qint64 bytes, QString *whyNot)
{
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder);
    if (::mount("tmpfs", path.constData(), "tmpfs", 0, sizeOption(bytes).constData()) != 0) {
        if (whyNot)
            *whyNot = QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(" (mounting a tmpfs needs root)");
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<SmallDisk>(new SmallDisk(folder, bytes));
}

SmallDisk::~SmallDisk()
{
    ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

QString SmallDisk::fillerPath() const
{
    return QDir(m_folder).filePath(QStringLiteral(".filler"));
}

void SmallDisk::fill()
{
    const int fd = ::open(QFile::encodeName(fillerPath()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // Large writes first, then single bytes for the last part of a block.
    const QByteArray block(64 * 1024, 'x');
    // Each size repeats until a write takes nothing, so the smaller writes use up what the larger
    // ones could not.
    for (qsizetype size : {block.size(), qsizetype(4096), qsizetype(1)}) {
        while (::write(fd, block.constData(), static_cast<size_t>(size)) > 0) {
        }
    }
    ::close(fd);
}

void SmallDisk::free()
{
    QFile::remove(fillerPath());
}

void SmallDisk::setReadOnly(bool readOnly)
{
    const unsigned long flags = readOnly ? (MS_REMOUNT | MS_RDONLY) : static_cast<unsigned long>(MS_REMOUNT);
    ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", flags, sizeOption(m_bytes).constData());
}

} // namespace erp::test
