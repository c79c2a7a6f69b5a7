#include "database/live_file_check.h"

#include "database/database_helper.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <memory>

namespace erp {

namespace {

struct Outcome {
    bool valid = false;
    QString error;
    DatabaseHelper::FileStamp stamp;
};

} // namespace

LiveFileCheck::LiveFileCheck(DatabaseHelper &helper, QObject *parent) : QObject(parent), m_helper(helper) {}

LiveFileCheck::~LiveFileCheck() = default;

void LiveFileCheck::start()
{
    if (m_running)
        return;
    m_running = true;
    QString path;
    try {
        if (!m_helper.isOpen())
            path = DatabaseHelper::databaseFilePath();
    } catch (const std::exception &error) {
        // The open meets the same failure and reports it.
        QMetaObject::invokeMethod(
            this, [this, text = QString::fromUtf8(error.what())] { finish(false, text); }, Qt::QueuedConnection);
        return;
    }
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        QMetaObject::invokeMethod(
            this, [this] { finish(true, QString()); }, Qt::QueuedConnection);
        return;
    }

    auto outcome = std::make_shared<Outcome>();
    QThread *worker = QThread::create([path, outcome] {
        const DatabaseHelper::FileStamp before = DatabaseHelper::stampOf(path);
        try {
            DatabaseHelper::validateBackupFile(path);
            outcome->valid = true;
        } catch (const std::exception &error) {
            outcome->error = QString::fromUtf8(error.what());
        }
        // A file that changed while it was read proves nothing.
        const DatabaseHelper::FileStamp after = DatabaseHelper::stampOf(path);
        outcome->stamp = before == after ? after : DatabaseHelper::FileStamp{};
    });
    worker->setObjectName(QStringLiteral("LiveFileCheck"));
    // The thread ends on its own; a check that outlives this object only
    // finds nobody to tell.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &QThread::finished, this, [this, path, outcome] {
        if (outcome->valid && outcome->stamp.size >= 0)
            m_helper.trustValidatedFile(path, outcome->stamp);
        finish(outcome->valid, outcome->error);
    });
    worker->start();
}

void LiveFileCheck::finish(bool valid, const QString &error)
{
    m_running = false;
    Q_EMIT finished(valid, error);
}

} // namespace erp
