#pragma once

#include "widgets/guarded_continuation.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>

namespace erp {

class ServerPagedLoad;

// A server page's write beside its read, one at a time: it clears the read's
// error line as it starts and says its failure there, worded by
// `ScreenFailure::shown` (our own words, or `fallback` with the rest to the
// log), so a page has one line for what went wrong.
class ServerPageWrite : public QObject {
    Q_OBJECT

public:
    // `line` is the page's read, whose error line the write shares.
    explicit ServerPageWrite(ServerPagedLoad *line, QObject *parent = nullptr);

    // Starts a write unless one runs (false then) and clears the line.
    bool begin();
    // Follows the write `begin` allowed. A failure ends it with its words; an
    // answer goes to `done`, which calls `end` once the page has shown it
    // (at once, or after reading the record again).
    template <typename Answer>
    void follow(QFuture<Answer> write, QString fallback, std::function<void(const Answer &)> done)
    {
        continueOn(
            this, std::move(write), [done](const Answer &answer) { done(answer); },
            [this, fallback](std::exception_ptr failure) { fail(failure, fallback); });
    }
    // Ends the write that runs; a sentence (a check that refused it before
    // it was sent) goes on the line, no sentence leaves the line as it is.
    void end(const QString &sentence = QString());

    bool isWriting() const { return m_writing; }

Q_SIGNALS:
    // A write started or ended: the page shows its state again.
    void stateChanged();
    // A write ended, or was refused before it started.
    void finished();

private:
    void fail(std::exception_ptr failure, const QString &fallback);

    ServerPagedLoad *m_line;
    bool m_writing = false;
};

} // namespace erp
