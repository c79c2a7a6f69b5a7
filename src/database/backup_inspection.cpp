/*
 * Runs backup checks one after another on a worker thread and remembers the answers by file state.
 * Both request and inspectFresh put a job in the queue and call startNext, which sends one job to
 * the read pool; its answer comes back to finish, which stores it, tells whoever asked and starts
 * the next. The queue, the answers and the running flag are not locked, so they must be touched
 * only on this object's thread.
 */
#include "database/backup_inspection.h"

#include "database/database_helper.h"
#include "database/sqlite/read_pool.h"

#include <QFileInfo>
#include <QPointer>
#include <nlohmann/json.hpp>

namespace erp {

BackupInspection::BackupInspection(QObject *parent, Inspect inspect)
    : QObject(parent), m_inspect(inspect ? std::move(inspect) : Inspect(&DatabaseHelper::inspectBackupFile))
{}

BackupInspection::~BackupInspection() = default;

QString BackupInspection::keyOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return info.absoluteFilePath() + QStringLiteral("|missing");
    // Saving the file again changes its size or time and so its key, and the old answer is no
    // longer found.
    return QStringLiteral("%1|%2|%3")
        .arg(info.absoluteFilePath())
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

std::optional<nlohmann::ordered_json> BackupInspection::result(const QString &path) const
{
    const auto found = m_answers.constFind(keyOf(path));
    if (found == m_answers.constEnd())
        return std::nullopt;
    return *found;
}

void BackupInspection::remember(const QString &path, const nlohmann::ordered_json &answer)
{
    m_answers.insert(keyOf(path), answer);
}

void BackupInspection::request(const QString &path)
{
    if (result(path))
        return;
    // Jobs with a callback do not count as waiting, because they end without the inspected signal
    // this caller relies on.
    for (const Job &job : std::as_const(m_queue))
        if (!job.done && job.path == path)
            return;
    m_queue.append({path, {}});
    startNext();
}

void BackupInspection::inspectFresh(const QString &path, Done done)
{
    // Ahead of the cards: the user waits on this one.
    m_queue.prepend({path, std::move(done)});
    // A check already running is not interrupted; this one starts when that ends.
    startNext();
}

void BackupInspection::startNext()
{
    if (m_running || m_queue.isEmpty())
        return;
    m_running = true;
    const Job job = m_queue.takeFirst();
    // Keyed as the file was before the check: a file that changes while it
    // is read is inspected again the next time it is asked for.
    const QString key = keyOf(job.path);
    // The worker gets copies and never uses this object, which may be destroyed while the file is
    // still being read.
    const Inspect inspect = m_inspect;
    const QString path = job.path;
    // On the live file's read pool, opening the backup on a connection of
    // its own; the pool stays while the inspection runs.
    const std::shared_ptr<ReadPool> pool = ReadPool::shared(DatabaseHelper::databaseFilePath());
    pool->submitOwn(
        [inspect, path, pool]() -> std::any {
            nlohmann::ordered_json answer;
            // A check that throws becomes an ordinary "valid": false answer, so it is remembered
            // and reported like the others.
            try {
                answer = inspect(path);
            } catch (const std::exception &error) {
                answer["valid"] = false;
                answer["error"] = error.what();
            }
            return answer;
        },
        this,
        [this, job, key](const std::any &answer, const QString &error) {
            nlohmann::ordered_json told;
            // No value means the job itself failed, and the pool's error text is used instead.
            if (answer.has_value()) {
                told = std::any_cast<nlohmann::ordered_json>(answer);
            } else {
                told["valid"] = false;
                told["error"] = error.toStdString();
            }
            finish(job, key, told);
        });
}

void BackupInspection::finish(const Job &job, const QString &key, const nlohmann::ordered_json &answer)
{
    // Cleared before anyone is told, so a callback may start the next inspection itself; the
    // startNext below then finds one running and returns.
    m_running = false;
    m_answers.insert(key, answer);
    // The callback or a slot may delete this object, so it must be checked before its members are
    // used again.
    const QPointer<BackupInspection> self(this);
    if (job.done)
        job.done(answer);
    else
        Q_EMIT inspected(job.path);
    if (self)
        startNext();
}

} // namespace erp

#include "moc_backup_inspection.cpp"
