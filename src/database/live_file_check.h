#pragma once

#include <QObject>
#include <QString>

namespace erp {

class DatabaseHelper;

// Checks the live database file ahead of its open on the file's read pool
// (DatabaseHelper::checkLiveFileBeforeOpen: the data-folder lock first, then
// the cheap or the quick check), so the window is drawn and answers while a
// large file is read. The job touches nothing but the helper's check and
// its own connection; the result comes back to the thread that started the
// check through finished(). A file that passed is handed to the helper,
// whose open then skips the same check.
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
    // Every page of the file is being read (it was not closed cleanly by
    // this program, or was changed since): this takes a while on a large file.
    void fullCheckStarted();
    // `error` is the validation's failure text; the open reports it again.
    void finished(bool valid, const QString &error);

private:
    void finish(bool valid, const QString &error);

    DatabaseHelper &m_helper;
    bool m_running = false;
};

} // namespace erp
