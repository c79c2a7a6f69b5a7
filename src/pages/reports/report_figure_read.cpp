#include "pages/reports/report_figure_read.h"

#include "database/reports/report_store.h"
#include "database/sqlite/database.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <exception>

namespace erp {

struct ReportFigureRead::Read {
    QMutex mutex;
    // The worker's connection while it is open, for an interrupt.
    Database *connection = nullptr;
    bool cancelled = false;
    std::any result;
    QString error;
    QThread *thread = nullptr;
};

namespace {

QMutex &indexBuild()
{
    static QMutex mutex;
    return mutex;
}

void readFigures(const QString &path, const ReportFigureRead::Compute &compute,
                 const std::shared_ptr<ReportFigureRead::Read> &read)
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
            if (ReportStore::indexesMissing(*database)) {
                // Built once per file, by whichever read gets here first.
                const QMutexLocker lock(&indexBuild());
                std::unique_ptr<Database> writer = Database::open(path, Database::OpenMode::ReadWrite);
                if (ReportStore::indexesMissing(*writer))
                    ReportStore::ensureIndexes(*writer);
            }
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

ReportFigureRead::ReportFigureRead(Database &database, QObject *parent) : QObject(parent), m_database(database) {}

ReportFigureRead::~ReportFigureRead()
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

void ReportFigureRead::start(Compute compute, Done done)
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
    if (path.isEmpty() || path == QLatin1String(":memory:") || !QFileInfo::exists(path)) {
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
    read->thread = QThread::create([path, compute = std::move(compute), read] { readFigures(path, compute, read); });
    read->thread->setObjectName(QStringLiteral("ReportFigureRead"));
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
