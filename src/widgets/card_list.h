#pragma once

#include "widgets/card_list_description.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/load_state.h"
#include "widgets/paged_table_model.h"

class QListView;

namespace erp {

class CardListDelegate;
class OfflineSyncController;

// A list page's cards: the paged rows drawn by a `CardListDelegate` from the
// description, in the load, empty and error states of `LoadState`. The
// arrows move between cards, Enter opens the current one as a click does,
// and a failed page read shows "Could not load <what>: <error>" with
// "TRY AGAIN" asking the page to load again.
class CardList : public LoadState {
    Q_OBJECT

public:
    // `what` names the rows in the failure text ("suppliers"); the list view
    // is found by `listName`.
    CardList(CardListDescription description, PagedTableModel *model, const QString &what, const QString &listName,
             QWidget *parent = nullptr);
    // The same over a plain paged model of `fetch`.
    CardList(CardListDescription description, PagedTableModel::FetchPage fetch, int pageSize, const QString &what,
             const QString &listName, QWidget *parent = nullptr);

    // The page's live refresh: sync notices, the page being uncovered and the
    // application resuming run `reload` (see LiveDataRefreshState).
    LiveDataRefreshState *refreshLive(QWidget *page, OfflineSyncController *sync, LiveDataRefreshState::Reload reload);

    // Reads the rows again from the first page and shows the cards, or the
    // empty text when there are none.
    void reload();
    // Shows the cards or the empty text as the rows read so far say.
    void showRows();

    QListView *view() const { return m_view; }
    PagedTableModel *model() const { return m_model; }
    CardListDelegate *delegate() const { return m_delegate; }

    // What the user sees on the card of `row`, and where its button of
    // `action` lies in the list's viewport (empty when not shown).
    QStringList cardTexts(int row) const;
    QRect actionRect(int row, int action) const;
    QString toolTipAt(int row, const QPoint &at) const;

Q_SIGNALS:
    // A click on a card's button or on the card, or Enter on the current card.
    void actionRequested(int row, int action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStyleOptionViewItem optionFor(int row) const;

    QString m_what;
    PagedTableModel *m_model = nullptr;
    QListView *m_view = nullptr;
    CardListDelegate *m_delegate = nullptr;
};

} // namespace erp
