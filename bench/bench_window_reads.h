#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

// Watches every SQLite read the process runs on the window's thread
// from its construction on (construct it before the program opens its file):
// each one that takes the limit or longer is kept with the label of the
// stretch it ran in, so a walk over the screens can name the page that read
// on the window's thread for too long. Statements on the read pool's threads
// are not the window's and are left alone. One watch at a time.
class WindowThreadReads {
public:
    struct Slow {
        QString label;
        QByteArray sql;
        double ms = 0;
    };

    explicit WindowThreadReads(double limitMs) : m_limitNs(qint64(limitMs * 1e6)), m_window(std::this_thread::get_id())
    {
        s_watch.store(this);
        // Registering the same entry point again is a no-op for SQLite.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&onOpen));
    }
    ~WindowThreadReads()
    {
        s_watch.store(nullptr);
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&onOpen));
    }
    WindowThreadReads(const WindowThreadReads &) = delete;
    WindowThreadReads &operator=(const WindowThreadReads &) = delete;

    // What the statements from now on are counted under (a workspace's key).
    void setLabel(const QString &label)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_label = label;
    }
    QList<Slow> slow() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_slow;
    }
    // The longest window-thread read seen so far.
    double longestMs() const
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return double(m_longestNs) / 1e6;
    }
    // Prints each slow statement (its first line of text); true when none.
    bool report() const
    {
        const QList<Slow> found = slow();
        for (const Slow &one : found)
            std::printf("  window-thread read %7.1f ms in %s: %s\n", one.ms, qPrintable(one.label),
                        one.sql.simplified().left(160).constData());
        return found.isEmpty();
    }

private:
    static int onProfile(unsigned type, void *, void *statement, void *elapsed)
    {
        WindowThreadReads *watch = s_watch.load();
        if (!watch || type != SQLITE_TRACE_PROFILE || std::this_thread::get_id() != watch->m_window)
            return 0;
        // A write waits for the disk, which the goal is not about.
        if (!sqlite3_stmt_readonly(static_cast<sqlite3_stmt *>(statement)))
            return 0;
        const qint64 ns = qint64(*static_cast<sqlite3_uint64 *>(elapsed));
        const std::lock_guard<std::mutex> lock(watch->m_mutex);
        watch->m_longestNs = std::max(watch->m_longestNs, ns);
        // SQLite times a statement to the millisecond: a quick one reads 0.
        if (ns >= watch->m_limitNs) {
            const char *text = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
            watch->m_slow.append({watch->m_label, QByteArray(text ? text : ""), double(ns) / 1e6});
        }
        return 0;
    }

    // Runs inside every sqlite3_open_v2 of the process.
    static int onOpen(sqlite3 *db, const char **, const sqlite3_api_routines *)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, &onProfile, nullptr);
        return SQLITE_OK;
    }

    static inline std::atomic<WindowThreadReads *> s_watch{nullptr};
    const qint64 m_limitNs;
    const std::thread::id m_window;
    mutable std::mutex m_mutex;
    QString m_label;
    QList<Slow> m_slow;
    qint64 m_longestNs = 0;
};
