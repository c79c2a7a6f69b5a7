#include "widgets/background_read.h"

#include "database/sqlite/database.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <exception>

namespace erp {

struct BackgroundRead::Read {
    QMutex mutex;
    // The worker's connection while it is open, for an interrupt.
    Database *connection = nullptr;
    bool cancelled = false;
    std::any result;
    QString error;
    QThread *thread = nullptr;
};

namespace {

void readOnWorker(const QString &path, const BackgroundRead::Prepare &prepare, const BackgroundRead::Compute &compute,
                  const std::shared_ptr<BackgroundRead::Read> &read)
{
    try {
        std::unique_ptr<Database> database = Database::open(path, Database::OpenMode::ReadOnly);
        {
            const QMutexLocker lock(&read->mutex);
            if (read->cancelled)
                return;
            read->connection = database.get();
        }
        try {
            if (prepare)
                prepare(*database, path);
            read->result = compute(*database);
        } catch (...) {
            const QMutexLocker lock(&read->mutex);
            read->connection = nullptr;
            throw;
        }
        const QMutexLocker lock(&read->mutex);
        read->connection = nullptr;
    } catch (const std::exception &error) {
        read->error = QString::fromUtf8(error.what());
    }
}

} // namespace

BackgroundRead::BackgroundRead(Database &database, QObject *parent) : BackgroundRead(database, Prepare(), parent) {}

BackgroundRead::BackgroundRead(Database &database, Prepare prepare, QObject *parent)
    : QObject(parent), m_database(database), m_prepare(std::move(prepare))
{}

BackgroundRead::~BackgroundRead()
{
    for (const std::shared_ptr<Read> &read : m_reads) {
        {
            const QMutexLocker lock(&read->mutex);
            read->cancelled = true;
            if (read->connection)
                read->connection->interrupt();
        }
        if (read->thread) {
            read->thread->wait();
            delete read->thread;
        }
    }
}

bool BackgroundRead::hasOwnFile(const Database &database)
{
    const QString path = database.path();
    return !path.isEmpty() && path != QLatin1String(":memory:") && QFileInfo::exists(path);
}

void BackgroundRead::start(Compute compute, Done done)
{
    const int serial = ++m_serial;
    // Only the newest answer is wanted.
    for (const std::shared_ptr<Read> &older : m_reads) {
        const QMutexLocker lock(&older->mutex);
        older->cancelled = true;
        if (older->connection)
            older->connection->interrupt();
    }

    const QString path = m_database.path();
    if (!hasOwnFile(m_database)) {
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

    auto read = std::make_shared<Read>();
    m_reads.append(read);
    ++m_running;
    read->thread = QThread::create([path, prepare = m_prepare, compute = std::move(compute), read] {
        readOnWorker(path, prepare, compute, read);
    });
    read->thread->setObjectName(QStringLiteral("BackgroundRead"));
    connect(read->thread, &QThread::finished, this, [this, read, serial, done = std::move(done)] {
        m_reads.removeOne(read);
        --m_running;
        read->thread->deleteLater();
        read->thread = nullptr;
        if (serial != m_serial)
            return;
        done(read->result, read->error);
    });
    read->thread->start();
}

} // namespace erp

#include "moc_background_read.cpp"
