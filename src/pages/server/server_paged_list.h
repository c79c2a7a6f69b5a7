#pragma once

#include "pages/server/server_card_list.h"
#include "widgets/load_state.h"

#include <QFuture>

#include <functional>

class QLabel;
class QProgressBar;

namespace erp {

class ServerPagedLoad;

// One page of cards a server list read, and whether the server has more.
struct ServerCardPage {
    QList<ServerCard> cards;
    bool hasMore = false;
};

// A paged list of server records as cards: the cards (with "Load more"
// after the last while the server has more) in the content state of its
// `LoadState`, the empty line when a read found nothing, and the thin busy
// bar and error line of the shared kit for the page to place above it. A
// read that fails keeps the cards read so far.
class ServerPagedList : public LoadState {
    Q_OBJECT

public:
    // Starts the read of the cards from `offset` on.
    using Read = std::function<QFuture<ServerCardPage>(int offset)>;

    // The list view is found by `name`, the busy bar by `busyName` and the
    // error line by `errorName`; the page places those two in its layout. An
    // empty `emptyText` leaves an empty list in view instead of an empty
    // line. `fallback` is the sentence of a failure without words of its own.
    ServerPagedList(const QString &name, const QString &busyName, const QString &errorName, const QString &emptyText,
                    const QString &fallback, QWidget *parent = nullptr);

    void setRead(Read read) { m_read = std::move(read); }

    // From the first card; ignored while a read runs.
    void reload();
    // The next page after the cards shown.
    void loadMore();
    // On where the list stopped; from the start when it has no cards.
    void retry();

    bool isLoading() const;
    bool hasMore() const;
    QString errorText() const;
    int cardCount() const { return m_view->cards()->cardCount(); }
    const ServerCard &cardAt(int row) const { return m_view->cards()->cardAt(row); }

    ServerCardListView *view() const { return m_view; }
    QProgressBar *busy() const { return m_busy; }
    QLabel *error() const { return m_error; }

Q_SIGNALS:
    void cardChosen(int row);
    // A read started or ended.
    void stateChanged();
    // A read ended, with or without cards.
    void loadFinished();

private:
    void load(bool fresh);
    void applyState();

    Read m_read;
    QString m_emptyText;
    ServerPagedLoad *m_load = nullptr;
    ServerCardListView *m_view = nullptr;
    QProgressBar *m_busy = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace erp
