#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>
#include <thread>

namespace erp::test {

// Watches every SQLite connection the process opens while it lives, below
// the program's own handle: each connection open and each statement that
// starts running, with the thread it ran on and the moment (monotonic
// nanoseconds). One recorder at a time.
class SqlActivityRecorder {
public:
    struct Event {
        enum class Kind { Open, Statement };
        Kind kind = Kind::Open;
        // The main database file of the connection ("" for an in-memory one).
        QString file;
        QByteArray sql;
        // Tells connections apart while they are open.
        quintptr connection = 0;
        bool onMainThread = false;
        qint64 atNs = 0;
    };

    SqlActivityRecorder();
    ~SqlActivityRecorder();
    SqlActivityRecorder(const SqlActivityRecorder &) = delete;
    SqlActivityRecorder &operator=(const SqlActivityRecorder &) = delete;

    QList<Event> events() const;
    // Statements on connections to `file` whose text contains `fragment`.
    int count(const QString &file, const QByteArray &fragment) const;
    // The same, counting only statements that ran on the main thread.
    int countOnMainThread(const QString &file, const QByteArray &fragment) const;
    // How many connections to `file` ran a statement containing `fragment`.
    int connectionsRunning(const QString &file, const QByteArray &fragment) const;

    void record(Event event);

    // Runs on the statement's own thread as each statement starts, after it
    // is recorded: a test may hold the statement there, or stop it (the
    // event's connection is the sqlite3 handle).
    using StatementHook = std::function<void(const Event &event)>;
    void setStatementHook(StatementHook hook);

private:
    mutable std::mutex m_mutex;
    StatementHook m_hook;
    QList<Event> m_events;
    std::thread::id m_mainThread;
};

// Monotonic time in nanoseconds, the clock the recorder uses.
qint64 monotonicNs();

} // namespace erp::test
