#include "database/live_file_check.h"

#include "database/database_helper.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <memory>

namespace erp {

namespace {

struct Outcome {
    bool valid = false;
    QString error;
};

} // namespace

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

    auto outcome = std::make_shared<Outcome>();
    const QPointer<LiveFileCheck> self(this);
    DatabaseHelper *helper = &m_helper;
    QThread *worker = QThread::create([helper, outcome, self] {
        try {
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
            outcome->valid = true;
        } catch (const std::exception &error) {
            outcome->error = QString::fromUtf8(error.what());
        }
    });
    worker->setObjectName(QStringLiteral("LiveFileCheck"));
    // The thread ends on its own; a check that outlives this object only
    // finds nobody to tell.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &QThread::finished, this, [this, outcome] { finish(outcome->valid, outcome->error); });
    worker->start();
}

void LiveFileCheck::finish(bool valid, const QString &error)
{
    m_running = false;
    Q_EMIT finished(valid, error);
}

} // namespace erp

#include "moc_live_file_check.cpp"
