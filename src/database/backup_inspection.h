#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace erp {

// Inspects backup files (DatabaseHelper::inspectBackupFile) on a worker
// thread, one file at a time on its own read-only connection, so the window
// keeps answering while a large file's integrity check reads it whole. An
// answer is remembered for the file's path, size and modification time for
// this object's life; a file that changes is inspected again.
class BackupInspection : public QObject {
    Q_OBJECT

public:
    using Inspect = std::function<nlohmann::ordered_json(const QString &path)>;
    using Done = std::function<void(const nlohmann::ordered_json &)>;

    // No inspect: DatabaseHelper::inspectBackupFile.
    explicit BackupInspection(QObject *parent = nullptr, Inspect inspect = {});
    ~BackupInspection() override;

    // The remembered answer for the file as it is on disk now.
    std::optional<nlohmann::ordered_json> result(const QString &path) const;
    // Takes `answer` as the file's as it is on disk now (it was just checked
    // elsewhere).
    void remember(const QString &path, const nlohmann::ordered_json &answer);
    // Queues the file unless its answer is known or it waits already.
    void request(const QString &path);
    // Inspects the file again whatever is remembered, ahead of the queue;
    // `done` runs on this object's thread (not when it is gone by then).
    void inspectFresh(const QString &path, Done done);
    bool isBusy() const { return m_running || !m_queue.isEmpty(); }

Q_SIGNALS:
    // A queued file's answer is now known.
    void inspected(const QString &path);

private:
    struct Job {
        QString path;
        Done done;
    };
    static QString keyOf(const QString &path);
    void startNext();
    void finish(const Job &job, const QString &key, const nlohmann::ordered_json &answer);

    Inspect m_inspect;
    QHash<QString, nlohmann::ordered_json> m_answers;
    QList<Job> m_queue;
    bool m_running = false;
};

} // namespace erp
