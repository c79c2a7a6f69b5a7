#pragma once

#include "widgets/guarded_continuation.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

class QLabel;
class QProgressBar;

namespace erp {

// The reading of a server page: one read at a time, from the first row or on
// from the rows it has, whether the server has more, and the sentence of the
// last failure. The page keeps the rows; a read's answer is handed to the
// page's `take`, which adds them and says whether the server has more. A
// page of one record reads it the same way and its `take` answers false.
class ServerPagedLoad : public QObject {
    Q_OBJECT

public:
    // `fallback` is shown for a failure that has no words for a user.
    explicit ServerPagedLoad(QString fallback, QObject *parent = nullptr);

    // Starts a read unless one runs (false then): clears the last failure
    // and, for a fresh read, forgets that the server had more.
    bool begin(bool fresh);
    // Starts a fresh read even while one runs, whose answer is then dropped:
    // a page reading again after a change it made cannot take an answer
    // that may have been read before the change.
    void beginAnew();
    // Follows the read `begin` allowed to its end.
    template <typename Page> void follow(QFuture<Page> read, std::function<bool(const Page &)> take)
    {
        continueOn(
            this, std::move(read),
            [this, take, ticket = m_ticket](const Page &page) {
                if (ticket == m_ticket)
                    finish(take(page));
            },
            [this, ticket = m_ticket](std::exception_ptr failure) {
                if (ticket == m_ticket)
                    fail(failure);
            });
    }
    // Counts as reading until the first read ends, for a page that starts
    // it once it shows: its wait is shown and its actions wait until then.
    void expectRead();
    // Runs `next` once the read that runs has ended, or now when none runs.
    void afterRead(std::function<void()> next);
    // Ends at once with this sentence instead of a read (a filter refused).
    void refuse(const QString &sentence);
    // Shows this sentence on the error line between reads (a write's
    // failure); the next read clears it.
    void say(const QString &sentence);
    // From now on `busy` runs while a read runs and `error` shows the last
    // failure (hidden while there is none).
    void showOn(QProgressBar *busy, QLabel *error);

    bool isLoading() const { return m_loading || m_expected; }
    bool hasMore() const { return m_more; }
    const QString &errorText() const { return m_error; }

Q_SIGNALS:
    // A read started or ended: the page shows its state again.
    void stateChanged();
    // A read ended, with or without rows.
    void finished();

private:
    void finish(bool more);
    void fail(std::exception_ptr failure);
    void start(bool fresh);
    void end();

    QString m_fallback;
    bool m_loading = false;
    bool m_expected = false;
    // Which read a late answer belongs to.
    int m_ticket = 0;
    QList<std::function<void()>> m_afterRead;
    bool m_more = false;
    QString m_error;
};

} // namespace erp
