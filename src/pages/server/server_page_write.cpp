/*
 * Lets a page run one write at a time: begin() returns false while one is running, and each
 * successful begin() needs one end() or fail() to release it.
 */
#include "pages/server/server_page_write.h"

#include "pages/server/server_paged_load.h"
#include "widgets/screen_failure.h"

namespace erp {

ServerPageWrite::ServerPageWrite(ServerPagedLoad *line, QObject *parent) : QObject(parent), m_line(line) {}

bool ServerPageWrite::begin()
{
    if (m_writing)
        return false;
    m_writing = true;
    m_line->say(QString());
    Q_EMIT stateChanged();
    return true;
}

void ServerPageWrite::end(const QString &sentence)
{
    // Cleared before the signals, so a slot may begin the next write.
    m_writing = false;
    if (!sentence.isEmpty())
        m_line->say(sentence);
    Q_EMIT stateChanged();
    Q_EMIT finished();
}

void ServerPageWrite::fail(std::exception_ptr failure, const QString &fallback)
{
    end(ScreenFailure::shown(failure, fallback));
}

} // namespace erp

#include "moc_server_page_write.cpp"
