#pragma once

#include <QObject>
#include <QString>

#include <any>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace erp {

class Database;

// Reads a report's figures on a read-only connection of its own, on a
// worker thread, so the window keeps answering while a year of bills is
// summed. The answer comes back on the window's thread; an older read still
// running when a newer one starts is interrupted. A file without a path (a
// test's in-memory one) is read at once on the live connection instead.
class ReportFigureRead : public QObject {
    Q_OBJECT

public:
    // What one tab reads from a connection; it may throw.
    using Compute = std::function<std::any(Database &connection)>;
    // The result is empty when the read failed with `error`.
    using Done = std::function<void(const std::any &result, const QString &error)>;

    explicit ReportFigureRead(Database &database, QObject *parent = nullptr);
    // Interrupts the reads still running and waits for their threads.
    ~ReportFigureRead() override;

    // `done` runs on this object's thread once the read ends, unless a newer
    // read started meanwhile or this object is gone.
    void start(Compute compute, Done done);
    bool isRunning() const { return m_running > 0; }

    // One read's shared state between the window's thread and its worker.
    struct Read;

private:
    Database &m_database;
    int m_serial = 0;
    int m_running = 0;
    QList<std::shared_ptr<Read>> m_reads;
};

} // namespace erp
