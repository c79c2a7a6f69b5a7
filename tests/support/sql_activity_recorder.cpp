/*
 * Records SQLite activity for the whole process by way of SQLite's own callbacks. An auto
 * extension puts a trace on each connection as it opens, and both callbacks pass their events to
 * the recorder that g_recorder points at. record() stamps and stores an event under the mutex,
 * then runs the test's hook, and the counting methods search a copy of the list. Connections
 * opened before the first recorder was built carry no trace from here. Build the recorder on the
 * thread that is to count as the main one.
 */
#include "support/sql_activity_recorder.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

#include <atomic>

namespace erp::test {

namespace {

// Atomic because the callbacks run on whichever thread uses the connection. Null means nobody is
// recording, and the callbacks then drop the event.
std::atomic<SqlActivityRecorder *> g_recorder{nullptr};

QString fileOf(sqlite3 *db)
{
    // An in-memory database has a null or empty name here and gives an empty string. Other paths
    // are made absolute so that the counting methods can compare them as plain text.
    const char *name = db ? sqlite3_db_filename(db, "main") : nullptr;
    return name && *name ? QFileInfo(QString::fromUtf8(name)).absoluteFilePath() : QString();
}

int onTrace(unsigned type, void *, void *statement, void *text)
{
    SqlActivityRecorder *recorder = g_recorder.load();
    if (!recorder || type != SQLITE_TRACE_STMT)
        return 0;
    SqlActivityRecorder::Event event;
    event.kind = SqlActivityRecorder::Event::Kind::Statement;
    sqlite3 *db = sqlite3_db_handle(static_cast<sqlite3_stmt *>(statement));
    event.file = fileOf(db);
    event.connection = reinterpret_cast<quintptr>(db);
    // SQLite passes the text as prepared, with placeholders in place of bound values: search for
    // "id = ?", not "id = 7".
    event.sql = QByteArray(static_cast<const char *>(text));
    recorder->record(std::move(event));
    return 0;
}

// Runs inside every sqlite3_open_v2 of the process, after the main file is attached.
int onOpen(sqlite3 *db, const char **, const sqlite3_api_routines *)
{
    if (SqlActivityRecorder *recorder = g_recorder.load()) {
        SqlActivityRecorder::Event event;
        event.kind = SqlActivityRecorder::Event::Kind::Open;
        event.file = fileOf(db);
        event.connection = reinterpret_cast<quintptr>(db);
        recorder->record(std::move(event));
    }
    // Set even when nobody is recording, so a recorder built later still sees the statements of
    // this connection.
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &onTrace, nullptr);
    return SQLITE_OK;
}

} // namespace

qint64 monotonicNs()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
}

SqlActivityRecorder::SqlActivityRecorder() : m_mainThread(std::this_thread::get_id())
{
    // Registering the same entry point again is a no-op for SQLite.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(&onOpen));
    g_recorder.store(this);
}

SqlActivityRecorder::~SqlActivityRecorder()
{
    g_recorder.store(nullptr);
}

void SqlActivityRecorder::record(Event event)
{
    // Taken before the lock, so waiting for the mutex does not shift the time. Events of different
    // threads may therefore be stored slightly out of time order.
    event.atNs = monotonicNs();
    StatementHook hook;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        event.onMainThread = std::this_thread::get_id() == m_mainThread;
        m_events.append(event);
        if (event.kind == Event::Kind::Statement)
            hook = m_hook;
    }
    // Outside the lock: a held statement must not stop the others' records.
    if (hook)
        hook(event);
}

void SqlActivityRecorder::setStatementHook(StatementHook hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hook = std::move(hook);
}

QList<SqlActivityRecorder::Event> SqlActivityRecorder::events() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

int SqlActivityRecorder::count(const QString &file, const QByteArray &fragment) const
{
    int found = 0;
    const QString absolute = QFileInfo(file).absoluteFilePath();
    for (const Event &event : events())
        found += event.kind == Event::Kind::Statement && event.file == absolute && event.sql.contains(fragment);
    return found;
}

int SqlActivityRecorder::countOnMainThread(const QString &file, const QByteArray &fragment) const
{
    int found = 0;
    const QString absolute = QFileInfo(file).absoluteFilePath();
    for (const Event &event : events())
        found += event.kind == Event::Kind::Statement && event.onMainThread && event.file == absolute &&
                 event.sql.contains(fragment);
    return found;
}

int SqlActivityRecorder::connectionsRunning(const QString &file, const QByteArray &fragment) const
{
    QSet<quintptr> connections;
    const QString absolute = QFileInfo(file).absoluteFilePath();
    for (const Event &event : events()) {
        if (event.kind == Event::Kind::Statement && event.file == absolute && event.sql.contains(fragment))
            connections.insert(event.connection);
    }
    // The set holds handles, so one connection running the statement three times counts once.
    return int(connections.size());
}

} // namespace erp::test
