#include "database/reports/report_read_ahead.h"

#include <QMutexLocker>

#include <utility>

namespace erp {

ReportReadAhead::~ReportReadAhead()
{
    for (const ReadTicket &read : std::as_const(m_reads))
        read.cancel();
    for (const ReadTicket &read : std::as_const(m_reads))
        read.wait();
}

void ReportReadAhead::start(const QVariantList &inputs, int key, const QString &path, Compute compute)
{
    const QMutexLocker lock(&m_mutex);
    if (m_inputs != inputs) {
        // Nobody takes the answers of earlier inputs.
        for (const ReadTicket &read : std::as_const(m_reads))
            read.cancel();
        m_reads.clear();
        m_inputs = inputs;
    }
    if (m_reads.contains(key))
        return;
    if (!m_pool || m_pool->path() != path)
        m_pool = ReadPool::shared(path);
    m_reads.insert(key, m_pool->submit(std::move(compute)));
}

std::optional<std::any> ReportReadAhead::take(const QVariantList &inputs, int key)
{
    ReadTicket read;
    {
        const QMutexLocker lock(&m_mutex);
        if (m_inputs != inputs || !m_reads.contains(key))
            return std::nullopt;
        read = m_reads.take(key);
    }
    // On the pool a read still queued runs here, on the caller's connection.
    read.wait();
    if (!read.error().isEmpty() || !read.result().has_value())
        // Read again by the caller, who shows what fails.
        return std::nullopt;
    return read.result();
}

} // namespace erp
