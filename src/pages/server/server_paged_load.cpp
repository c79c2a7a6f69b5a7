#include "pages/server/server_paged_load.h"

#include "widgets/screen_failure.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>

namespace erp {

ServerPagedLoad::ServerPagedLoad(QString fallback, QObject *parent) : QObject(parent), m_fallback(std::move(fallback))
{}

bool ServerPagedLoad::begin(bool fresh)
{
    if (m_loading)
        return false;
    m_loading = true;
    m_error.clear();
    if (fresh)
        m_more = false;
    Q_EMIT stateChanged();
    return true;
}

void ServerPagedLoad::refuse(const QString &sentence)
{
    m_error = sentence;
    end();
}

void ServerPagedLoad::showOn(QProgressBar *busy, QLabel *error)
{
    const auto show = [this, busy = QPointer<QProgressBar>(busy), error = QPointer<QLabel>(error)] {
        if (busy)
            busy->setVisible(m_loading);
        if (error) {
            error->setText(m_error);
            error->setVisible(!m_error.isEmpty());
        }
    };
    connect(this, &ServerPagedLoad::stateChanged, this, show);
    show();
}

void ServerPagedLoad::finish(bool more)
{
    m_more = more;
    end();
}

void ServerPagedLoad::fail(std::exception_ptr failure)
{
    // The rows read so far stay, and so does the way on from them.
    m_error = ScreenFailure::shown(failure, m_fallback);
    end();
}

void ServerPagedLoad::end()
{
    m_loading = false;
    Q_EMIT stateChanged();
    Q_EMIT finished();
}

} // namespace erp

#include "moc_server_paged_load.cpp"
