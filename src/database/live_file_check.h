#pragma once

#include <QObject>
#include <QString>

namespace erp {

class DatabaseHelper;

// Validates the live database file (application id, integrity check, schema
// version, required tables) on a connection of its own on a worker thread,
// so the window stays responsive while a large file is checked. The thread
// touches nothing but its own connection; the result comes back to the
// thread that started the check through finished(). A file that passed is
// handed to the helper, whose open then skips the same check.
class LiveFileCheck : public QObject {
    Q_OBJECT

public:
    explicit LiveFileCheck(DatabaseHelper &helper, QObject *parent = nullptr);
    ~LiveFileCheck() override;

    // Starts the check; finished() follows, also when nothing needed checking
    // (the file is open already, or does not exist yet).
    void start();
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // `error` is the validation's failure text; the open reports it again.
    void finished(bool valid, const QString &error);

private:
    void finish(bool valid, const QString &error);

    DatabaseHelper &m_helper;
    bool m_running = false;
};

} // namespace erp
