#include "database/live_file_check.h"

#include "database/database_helper.h"
#include "database/sqlite/read_pool.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <memory>

namespace erp {

LiveFileCheck::LiveFileCheck(DatabaseHelper &helper, QObject *parent) : QObject(parent), m_helper(helper) {}

LiveFileCheck::~LiveFileCheck() = default;

void LiveFileCheck::start()
{
    if (m_running)
        return;
    m_running = true;
    if (m_helper.isOpen()) {
        QMetaObject::invokeMethod(
            this, [this] { finish(true, QString()); }, Qt::QueuedConnection);
        return;
    }

    const QPointer<LiveFileCheck> self(this);
    DatabaseHelper *helper = &m_helper;
    // On the live file's read pool; the pool stays while the check runs,
    // and a check that outlives this object only finds nobody to tell.
    const std::shared_ptr<ReadPool> pool = ReadPool::shared(DatabaseHelper::databaseFilePath());
    pool->submitOwn(
        [helper, self, pool]() -> std::any {
            helper->checkLiveFileBeforeOpen([self] {
                // Told on the UI thread, where this object lives (or is gone).
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self] {
                        if (self)
                            Q_EMIT self->fullCheckStarted();
                    },
                    Qt::QueuedConnection);
            });
            return true;
        },
        this, [this](const std::any &, const QString &error) { finish(error.isEmpty(), error); });
}

void LiveFileCheck::finish(bool valid, const QString &error)
{
    m_running = false;
    Q_EMIT finished(valid, error);
}

} // namespace erp

#include "moc_live_file_check.cpp"
