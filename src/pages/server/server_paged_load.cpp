/*
 * Keeps the state of one read and reports it by signals. `start` opens a read under a new ticket,
 * `follow` drops an answer whose ticket is old, and `finish`, `fail` and `refuse` all close
 * through `end`. The busy bar and error line are set again from this state on each `stateChanged`.
 */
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
    start(fresh);
    return true;
}

void ServerPagedLoad::beginAnew()
{
    start(true);
}

void ServerPagedLoad::start(bool fresh)
{
    // With ticket 4 running, `beginAnew` makes it 5, so the answer followed under 4 no longer
    // matches.
    ++m_ticket;
    m_loading = true;
    m_expected = false;
    m_error.clear();
    if (fresh)
        m_more = false;
    Q_EMIT stateChanged();
}

void ServerPagedLoad::expectRead()
{
    m_expected = true;
    Q_EMIT stateChanged();
}

void ServerPagedLoad::afterRead(std::function<void()> next)
{
    if (m_loading)
        m_afterRead.append(std::move(next));
    else
        next();
}

void ServerPagedLoad::refuse(const QString &sentence)
{
    m_error = sentence;
    end();
}

void ServerPagedLoad::say(const QString &sentence)
{
    m_error = sentence;
    Q_EMIT stateChanged();
}

void ServerPagedLoad::showOn(QProgressBar *busy, QLabel *error)
{
    // The guarded pointers turn null when a widget is destroyed first, and a later `stateChanged`
    // then skips it.
    const auto show = [this, busy = QPointer<QProgressBar>(busy), error = QPointer<QLabel>(error)] {
        if (busy)
            busy->setVisible(isLoading());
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
    // Reset before the signals, so that a slot of either one can begin the next read.
    m_loading = false;
    Q_EMIT stateChanged();
    Q_EMIT finished();
    // Taken out before running, so a callback that calls `afterRead` again cannot change the list
    // being walked.
    const QList<std::function<void()>> waiting = std::exchange(m_afterRead, {});
    for (const std::function<void()> &next : waiting)
        next();
}

} // namespace erp

#include "moc_server_paged_load.cpp"
