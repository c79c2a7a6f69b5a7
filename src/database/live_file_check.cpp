#include "database/live_file_check.h"

#include "database/database_helper.h"
#include "database/sqlite/database.h"
#include "database/sqlite/read_pool.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <functional>

#include <memory>

namespace erp {

namespace {

// Runs `signal` of `self` on the UI thread, where the object lives (or is gone).
template <typename Signal> void tellLater(const QPointer<LiveFileCheck> &self, Signal signal)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, signal] {
            if (self)
                Q_EMIT(self->*signal)();
        },
        Qt::QueuedConnection);
}

// Whether the file at `path` was written by an older version of the program
// (a new, empty file gets its tables at once instead).
bool isOlderVersion(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    try {
        const int version = Database::open(path, Database::OpenMode::ReadOnly)->userVersion();
        return version > 0 && version < DatabaseHelper::kSchemaVersion;
    } catch (const std::exception &) {
        // The open itself names what is wrong with the file.
        return false;
    }
}

} // namespace

LiveFileCheck::LiveFileCheck(DatabaseHelper &helper, QObject *parent) : QObject(parent), m_helper(helper) {}

LiveFileCheck::~LiveFileCheck() = default;

void LiveFileCheck::start()
{
    if (m_running)
        return;
    m_running = true;
    DatabaseHelper *helper = &m_helper;
    // The pool stays while the check runs, and a check that outlives this
    // object only finds nobody to tell.
    beforeOpen(
        [helper](const QPointer<LiveFileCheck> &self) {
            helper->checkLiveFileBeforeOpen([self] { tellLater(self, &LiveFileCheck::fullCheckStarted); });
        },
        [this](const QString &error) { finish(error.isEmpty(), error); });
}

void LiveFileCheck::open()
{
    if (m_opening)
        return;
    m_opening = true;
    DatabaseHelper *helper = &m_helper;
    // The open keeps the helper's own handle, not a pool connection; an open
    // that outlives this object still completes, for whoever asks next.
    beforeOpen(
        [helper](const QPointer<LiveFileCheck> &self) {
            if (isOlderVersion(DatabaseHelper::databaseFilePath()))
                tellLater(self, &LiveFileCheck::upgradeStarted);
            helper->database();
        },
        [this](const QString &error) {
            m_opening = false;
            Q_EMIT opened(error);
        });
}

void LiveFileCheck::beforeOpen(const std::function<void(const QPointer<LiveFileCheck> &)> &work,
                               const std::function<void(const QString &)> &done)
{
    // A file open already needs neither; the answer still comes later, as
    // it would from the pool.
    if (m_helper.isOpen()) {
        QMetaObject::invokeMethod(
            this, [done] { done(QString()); }, Qt::QueuedConnection);
        return;
    }
    const QPointer<LiveFileCheck> self(this);
    const std::shared_ptr<ReadPool> pool = ReadPool::shared(DatabaseHelper::databaseFilePath());
    pool->submitOwn(
        [work, self, pool]() -> std::any {
            work(self);
            return true;
        },
        this, [done](const std::any &, const QString &error) { done(error); });
}

void LiveFileCheck::finish(bool valid, const QString &error)
{
    m_running = false;
    Q_EMIT finished(valid, error);
}

} // namespace erp

#include "moc_live_file_check.cpp"
