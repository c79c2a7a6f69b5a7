/*
 * Turns the kernel's inotify events for one folder into short texts. The constructor opens an
 * event queue and sets the watch on it, take() empties the queue and the destructor closes it. If
 * either setup call fails, isWatching() is false and take() returns an empty list.
 */
#include "support/folder_access_watch.h"

#include <QFile>

#include <cerrno>

#include <sys/inotify.h>
#include <unistd.h>

namespace erp::test {

namespace {

QString eventName(quint32 mask)
{
    if (mask & IN_OPEN)
        return QStringLiteral("open");
    if (mask & IN_ACCESS)
        return QStringLiteral("read");
    if (mask & IN_MODIFY)
        return QStringLiteral("write");
    if (mask & IN_CREATE)
        return QStringLiteral("create");
    if (mask & IN_DELETE)
        return QStringLiteral("delete");
    if (mask & (IN_MOVED_FROM | IN_MOVED_TO))
        return QStringLiteral("rename");
    if (mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE))
        return QStringLiteral("close");
    // Kernel notices such as a queue overflow or a removed watch end up here.
    return QStringLiteral("other");
}

} // namespace

FolderAccessWatch::FolderAccessWatch(const QString &folder)
{
    // Non-blocking, because take() reads until nothing is left and would otherwise hang on the
    // empty queue.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    m_watch = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                IN_OPEN | IN_ACCESS | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
}

FolderAccessWatch::~FolderAccessWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList FolderAccessWatch::take()
{
    QStringList seen;
    if (m_fd < 0)
        return seen;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            const QString name = event->len > 0 ? QFile::decodeName(event->name) : QStringLiteral(".");
            seen << eventName(event->mask) + QLatin1Char(' ') + name;
            // len includes the padding after the name, so this step lands on the next event's
            // header.
            offset += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    return seen;
}

QStringList FolderAccessWatch::takeExcept(const QString &fileName)
{
    QStringList others;
    for (const QString &event : take()) {
        // With the space in front, leaving out "a.db" still keeps "open xa.db".
        if (!event.endsWith(QLatin1Char(' ') + fileName))
            others << event;
    }
    return others;
}

} // namespace erp::test
