#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace erp {

class DatabaseHelper;

// Checks the live database file ahead of its open on the file's read pool
// (DatabaseHelper::checkLiveFileBeforeOpen: the data-folder lock first, then
// the cheap or the quick check), so the window is drawn and answers while a
// large file is read. The job touches nothing but the helper's check and
// its own connection; the result comes back to the thread that started the
// check through finished(). A file that passed is handed to the helper,
// whose open then skips the same check. open() then opens the file on the
// pool too: a version step that fills kept figures takes long on years of
// books, and the window keeps drawing and answering meanwhile.
class LiveFileCheck : public QObject {
    Q_OBJECT

public:
    explicit LiveFileCheck(DatabaseHelper &helper, QObject *parent = nullptr);
    ~LiveFileCheck() override;

    // Starts the check; finished() follows, also when nothing needed checking
    // (the file is open already, or does not exist yet).
    void start();
    bool isRunning() const { return m_running; }
    // Opens the live file (its version steps included) through the helper on
    // the read pool; opened() follows, also when it was open already.
    void open();
    bool isOpening() const { return m_opening; }

Q_SIGNALS:
    // Every page of the file is being read (it was not closed cleanly by
    // this program, or was changed since): this takes a while on a large file.
    void fullCheckStarted();
    // `error` is the validation's failure text; the open reports it again.
    void finished(bool valid, const QString &error);
    // The file was written by an older version of the program: its open
    // brings it up to date first, which takes a while on a large file.
    void upgradeStarted();
    // `error` is the open's failure text; empty when the file is open.
    void opened(const QString &error);

private:
    // Runs `work` on the file's read pool unless the file is open already;
    // `done` follows on this object's thread with the work's failure text.
    void beforeOpen(const std::function<void(const QPointer<LiveFileCheck> &)> &work,
                    const std::function<void(const QString &)> &done);
    void finish(bool valid, const QString &error);

    DatabaseHelper &m_helper;
    bool m_running = false;
    bool m_opening = false;
};

} // namespace erp
