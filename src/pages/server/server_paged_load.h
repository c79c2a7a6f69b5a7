#pragma once

#include "widgets/guarded_continuation.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;

namespace erp {

// The paging of a server list: one read at a time, from the first row or on
// from the rows it has, whether the server has more, and the sentence of the
// last failure. The page keeps the rows; a read's answer is handed to the
// page's `take`, which adds them and says whether the server has more.
class ServerPagedLoad : public QObject {
    Q_OBJECT

public:
    // `fallback` is shown for a failure that has no words for a user.
    explicit ServerPagedLoad(QString fallback, QObject *parent = nullptr);

    // Starts a read unless one runs (false then): clears the last failure
    // and, for a fresh read, forgets that the server had more.
    bool begin(bool fresh);
    // Follows the read `begin` allowed to its end.
    template <typename Page> void follow(QFuture<Page> read, std::function<bool(const Page &)> take)
    {
        continueOn(
            this, std::move(read), [this, take](const Page &page) { finish(take(page)); },
            [this](std::exception_ptr failure) { fail(failure); });
    }
    // Ends at once with this sentence instead of a read (a filter refused).
    void refuse(const QString &sentence);
    // From now on `busy` runs while a read runs and `error` shows the last
    // failure (hidden while there is none).
    void showOn(QProgressBar *busy, QLabel *error);

    bool isLoading() const { return m_loading; }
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
    void end();

    QString m_fallback;
    bool m_loading = false;
    bool m_more = false;
    QString m_error;
};

} // namespace erp
