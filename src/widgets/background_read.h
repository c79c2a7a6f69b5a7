#pragma once

#include "database/sqlite/read_pool.h"

#include <QList>
#include <QObject>
#include <QString>

#include <any>
#include <functional>
#include <memory>

namespace erp {

class Database;
class ReadPool;

// Reads a screen's figures on the file's read pool, so the window keeps
// answering while years of rows are summed. The answer comes back on the
// window's thread; an older read still running when a newer one starts is
// cancelled. A file without a path (a test's in-memory one) is read at once
// on the live connection instead.
class BackgroundRead : public QObject {
    Q_OBJECT

public:
    // What one read computes from a connection; it may throw.
    using Compute = std::function<std::any(Database &connection)>;
    // The result is empty when the read failed with `error`.
    using Done = std::function<void(const std::any &result, const QString &error)>;
    // Runs on the pool before a read, on its connection and the file's
    // path (for a writer of its own); it may throw.
    using Prepare = std::function<void(Database &connection, const QString &path)>;

    explicit BackgroundRead(Database &database, QObject *parent = nullptr);
    BackgroundRead(Database &database, Prepare prepare, QObject *parent = nullptr);
    // Cancels the reads still running and waits until they have ended.
    ~BackgroundRead() override;

    // `done` runs on this object's thread once the read ends, unless a newer
    // read started meanwhile or this object is gone.
    void start(Compute compute, Done done);
    // True when `database` is a file that a second connection can open; an
    // in-memory one is read on itself instead.
    static bool hasOwnFile(const Database &database);
    // Drops the reads still running: their `done` never runs.
    void cancel();
    // Until the newest read's answer has come.
    bool isRunning() const { return m_running; }

private:
    Database &m_database;
    Prepare m_prepare;
    QString m_key;
    std::shared_ptr<ReadPool> m_pool;
    int m_serial = 0;
    bool m_running = false;
    QList<ReadTicket> m_reads;
};

} // namespace erp
