#include "database/reports/report_read_ahead.h"

#include <QMutexLocker>

#include <utility>

namespace erp {

ReportReadAhead::~ReportReadAhead()
{
    for (const std::shared_future<std::any> &read : std::as_const(m_reads))
        read.wait();
}

void ReportReadAhead::start(const QVariantList &inputs, int key, const QString &path, Compute compute)
{
    QHash<int, std::shared_future<std::any>> dropped;
    {
        const QMutexLocker lock(&m_mutex);
        if (m_inputs != inputs) {
            dropped = std::exchange(m_reads, {});
            m_inputs = inputs;
        }
        if (m_reads.contains(key))
            return;
        m_reads.insert(key, std::async(std::launch::async, [path, compute = std::move(compute)] {
                                const std::unique_ptr<Database> own =
                                    Database::open(path, Database::OpenMode::OneThreadReadOnly);
                                return compute(*own);
                            }).share());
    }
    // Reads of earlier inputs end outside the lock.
    for (const std::shared_future<std::any> &read : std::as_const(dropped))
        read.wait();
}

std::optional<std::any> ReportReadAhead::take(const QVariantList &inputs, int key)
{
    std::shared_future<std::any> read;
    {
        const QMutexLocker lock(&m_mutex);
        if (m_inputs != inputs || !m_reads.contains(key))
            return std::nullopt;
        read = m_reads.take(key);
    }
    try {
        return read.get();
    } catch (...) {
        // Read again by the caller, who shows what fails.
        return std::nullopt;
    }
}

} // namespace erp
