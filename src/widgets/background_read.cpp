/*
 * Runs a computation on a pool connection, or directly on the live one when the database has no
 * file of its own, and hands the outcome to one callback either way. start() prunes the finished
 * tickets, picks the route and stores the new ticket in m_reads, which cancel() and the destructor
 * go through. m_serial tells the newest read from the older ones, so a late answer cannot change
 * m_running for its successor.
 */
#include "widgets/background_read.h"

#include "database/sqlite/database.h"
#include "database/sqlite/read_pool.h"

#include <QFileInfo>

#include <atomic>
#include <exception>

namespace erp {

namespace {

QString nextKey()
{
    // Atomic, so objects made on different threads still get different keys: the first is
    // background-read-1, the next background-read-2.
    static std::atomic<quint64> serial{0};
    return QStringLiteral("background-read-%1").arg(++serial);
}

} // namespace

BackgroundRead::BackgroundRead(Database &database, QObject *parent) : BackgroundRead(database, Prepare(), parent) {}

BackgroundRead::BackgroundRead(Database &database, Prepare prepare, QObject *parent)
    : QObject(parent), m_database(database), m_prepare(std::move(prepare)), m_key(nextKey())
{}

BackgroundRead::~BackgroundRead()
{
    // A read may use what its page owns: it ends before the page goes.
    for (const ReadTicket &read : m_reads)
        read.cancel();
    // Waiting starts after all reads were told to stop, so they wind down side by side rather than
    // one after another.
    for (const ReadTicket &read : m_reads)
        read.wait();
}

bool BackgroundRead::hasOwnFile(const Database &database)
{
    // A path whose file does not exist counts as no file too.
    const QString path = database.path();
    return !path.isEmpty() && path != QLatin1String(":memory:") && QFileInfo::exists(path);
}

void BackgroundRead::cancel()
{
    // The tickets stay until they have ended: the destructor still waits.
    for (const ReadTicket &read : m_reads)
        read.cancel();
    // A callback compares its serial with this one: a read started as 1 finds 2 after a cancel and
    // leaves m_running alone.
    ++m_serial;
    m_running = false;
}

void BackgroundRead::start(Compute compute, Done done)
{
    // Without this the list would grow by one ticket for each start().
    m_reads.removeIf([](const ReadTicket &read) { return read.isFinished(); });
    if (!hasOwnFile(m_database)) {
        for (const ReadTicket &older : m_reads)
            older.cancel();
        // Here done runs before start() returns, so a caller must be ready for the answer before
        // it calls.
        std::any result;
        QString error;
        try {
            result = compute(m_database);
        } catch (const std::exception &failure) {
            error = QString::fromUtf8(failure.what());
        }
        done(result, error);
        return;
    }
    // The database may have moved to another file since the last read, so the pool is matched by
    // path.
    if (!m_pool || m_pool->path() != m_database.path())
        m_pool = ReadPool::shared(m_database.path());
    const int serial = ++m_serial;
    m_running = true;
    // The key makes the pool cancel this object's older read: only the
    // newest answer is wanted.
    m_reads.append(m_pool->submit(
        [path = m_database.path(), prepare = m_prepare, compute = std::move(compute)](Database &connection) {
            // The job works on its own copies and not on this object, as it runs on another
            // thread. An empty prepare is skipped because calling it would throw.
            if (prepare)
                prepare(connection, path);
            return compute(connection);
        },
        this,
        [this, serial, done = std::move(done)](const std::any &result, const QString &error) {
            if (serial == m_serial)
                m_running = false;
            done(result, error);
        },
        m_key));
}

} // namespace erp

#include "moc_background_read.cpp"
