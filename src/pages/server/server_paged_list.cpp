/*
 * Fills a card view page by page through a read function the page supplies. `load` is the one path
 * for a reload, a further page and a retry: it hands the current card count to `m_read` as the
 * offset, and the answer's cards go into the view before `m_load` ends the read. Each state change
 * of `m_load` runs `applyState`, which picks the cards or the empty line.
 */
#include "pages/server/server_paged_list.h"

#include "pages/server/server_paged_load.h"

#include <QLabel>
#include <QProgressBar>

namespace erp {

ServerPagedList::ServerPagedList(const QString &name, const QString &busyName, const QString &errorName,
                                 const QString &emptyText, const QString &fallback, QWidget *parent)
    : LoadState(parent), m_emptyText(emptyText)
{
    m_load = new ServerPagedLoad(fallback, this);
    m_view = new ServerCardListView(this);
    m_view->setObjectName(name);
    connect(m_view, &ServerCardListView::loadMoreRequested, this, &ServerPagedList::loadMore);
    connect(m_view, &ServerCardListView::cardChosen, this, &ServerPagedList::cardChosen);
    setContent(m_view);
    setEmptyText(emptyText);
    m_busy = LoadState::busyBar(busyName, this);
    m_error = LoadState::errorLine(errorName, this);
    m_load->showOn(m_busy, m_error);
    connect(m_load, &ServerPagedLoad::stateChanged, this, [this] {
        applyState();
        Q_EMIT stateChanged();
    });
    connect(m_load, &ServerPagedLoad::finished, this, &ServerPagedList::loadFinished);
    applyState();
}

void ServerPagedList::reload()
{
    load(true);
}

void ServerPagedList::loadMore()
{
    load(false);
}

void ServerPagedList::retry()
{
    load(cardCount() == 0);
}

bool ServerPagedList::isLoading() const
{
    return m_load->isLoading();
}

bool ServerPagedList::hasMore() const
{
    return m_view->cards()->hasMore();
}

QString ServerPagedList::errorText() const
{
    return m_load->errorText();
}

void ServerPagedList::load(bool fresh)
{
    if (!m_read || isLoading())
        return;
    // Cleared before the read is asked for, so `cardCount()` below gives offset 0; with 40 cards
    // kept, the read starts from 40.
    if (fresh)
        m_view->clearCards();
    m_load->begin(fresh);
    m_load->follow<ServerCardPage>(m_read(cardCount()), [this](const ServerCardPage &page) {
        // `m_load` announces the end after this returns, so `applyState` already counts the new
        // cards.
        m_view->cards()->append(page.cards);
        m_view->setHasMore(page.hasMore);
        return page.hasMore;
    });
}

void ServerPagedList::applyState()
{
    const bool loading = m_load->isLoading();
    m_view->setBusy(loading);
    // A failed read without cards does not count as empty, since nothing is known about the list
    // then; the error line speaks instead.
    const bool empty = !loading && m_load->errorText().isEmpty() && cardCount() == 0 && !m_emptyText.isEmpty();
    if (empty)
        showEmpty();
    else
        showContent();
}

} // namespace erp

#include "moc_server_paged_list.cpp"
