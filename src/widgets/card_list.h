#pragma once

#include "widgets/card_list_description.h"
#include "widgets/card_list_view.h"
#include "widgets/load_state.h"
#include "widgets/paged_table_model.h"

namespace erp {

// A list page's cards (a `CardListView`) in the load, empty and error states
// of `LoadState`: a failed page read shows "Could not load <what>: <error>"
// with "TRY AGAIN" asking the page to load again.
class CardList : public LoadState {
    Q_OBJECT

public:
    // `what` names the rows in the failure text ("suppliers"); the list view
    // is found by `listName`.
    CardList(CardListDescription description, PagedTableModel *model, const QString &what, const QString &listName,
             QWidget *parent = nullptr);
    // The same over a plain paged model of `fetch` whose one column (the
    // text of each row's index) is `column`.
    CardList(CardListDescription description, PagedTableModel::Column column, PagedTableModel::FetchPage fetch,
             int pageSize, const QString &what, const QString &listName, QWidget *parent = nullptr);

    // Reads the rows again from the first page and shows the cards, or the
    // empty text when there are none.
    void reload();
    // Shows the cards or the empty text as the rows read so far say.
    void showRows();

    CardListView *view() const { return m_view; }
    PagedTableModel *model() const { return m_view->pagedModel(); }

    QStringList cardTexts(int row) const { return m_view->cardTexts(row); }
    QRect actionRect(int row, int action) const { return m_view->actionRect(row, action); }
    QString toolTipAt(int row, const QPoint &at) const { return m_view->toolTipAt(row, at); }

Q_SIGNALS:
    // A click on a card's button or on the card, or Enter on the current card.
    void actionRequested(int row, int action);

private:
    QString m_what;
    CardListView *m_view = nullptr;
};

} // namespace erp
