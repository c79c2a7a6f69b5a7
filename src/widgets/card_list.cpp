/*
 * Ties a paged model and its card view to the load, empty and failure states. Failures arrive
 * through the model's signal, while a reload judges the result by the model's last error and row
 * count.
 */
#include "widgets/card_list.h"

namespace erp {

CardList::CardList(CardListDescription description, PagedTableModel *model, const QString &what,
                   const QString &listName, QWidget *parent)
    : LoadState(parent), m_what(what)
{
    m_view = new CardListView(std::move(description), model, listName, this);
    connect(m_view, &CardListView::actionRequested, this, &CardList::actionRequested);
    connect(model, &PagedTableModel::fetchFailed, this, [this](const QString &text) {
        // A failed later page leaves the cards already read on screen.
        if (this->model()->rowCount() == 0)
            showFailure(m_what, text);
    });
    setContent(m_view);
}

CardList::CardList(CardListDescription description, PagedTableModel::Column column, PagedTableModel::FetchPage fetch,
                   int pageSize, const QString &what, const QString &listName, QWidget *parent)
    : CardList(std::move(description), new PagedTableModel({std::move(column)}, std::move(fetch), pageSize), what,
               listName, parent)
{}

void CardList::reload()
{
    m_view->reload();
    // With an error and no rows neither state is set here, so the failure text stays up.
    if (model()->lastError().isEmpty() || model()->rowCount() > 0)
        showRows();
}

void CardList::showRows()
{
    if (model()->rowCount() > 0)
        showContent();
    else
        showEmpty();
}

} // namespace erp

#include "moc_card_list.cpp"
