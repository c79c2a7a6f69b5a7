#include "widgets/card_list.h"

#include "widgets/card_list_delegate.h"

#include <QKeyEvent>
#include <QListView>

namespace erp {

CardList::CardList(CardListDescription description, PagedTableModel *model, const QString &what,
                   const QString &listName, QWidget *parent)
    : LoadState(parent), m_what(what), m_model(model)
{
    m_view = new QListView(this);
    m_view->setObjectName(listName);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setResizeMode(QListView::Adjust);
    // The card under the pointer is outlined.
    m_view->setMouseTracking(true);
    m_view->viewport()->setAttribute(Qt::WA_Hover);
    m_delegate = new CardListDelegate(std::move(description), m_view);
    m_view->setItemDelegate(m_delegate);
    if (!m_model->parent())
        m_model->setParent(this);
    m_view->setModel(m_model);
    m_view->installEventFilter(this);
    connect(m_delegate, &CardListDelegate::actionRequested, this,
            [this](const QModelIndex &index, int action) { Q_EMIT actionRequested(index.row(), action); });
    connect(m_model, &PagedTableModel::fetchFailed, this, [this](const QString &text) {
        if (m_model->rowCount() == 0)
            showFailure(m_what, text);
    });
    setContent(m_view);
}

CardList::CardList(CardListDescription description, PagedTableModel::FetchPage fetch, int pageSize, const QString &what,
                   const QString &listName, QWidget *parent)
    : CardList(std::move(description),
               new PagedTableModel({{QStringLiteral("card"), what}}, std::move(fetch), pageSize), what, listName,
               parent)
{}

LiveDataRefreshState *CardList::refreshLive(QWidget *page, OfflineSyncController *sync,
                                            LiveDataRefreshState::Reload reload)
{
    return new LiveDataRefreshState(page, sync, std::move(reload));
}

void CardList::reload()
{
    m_model->reload();
    if (m_model->rowCount() == 0 && m_model->canFetchMore({}))
        m_model->fetchMore({});
    if (m_model->lastError().isEmpty() || m_model->rowCount() > 0)
        showRows();
}

void CardList::showRows()
{
    if (m_model->rowCount() > 0)
        showContent();
    else
        showEmpty();
}

QStyleOptionViewItem CardList::optionFor(int row) const
{
    QStyleOptionViewItem option;
    option.initFrom(m_view->viewport());
    option.font = m_view->font();
    option.widget = m_view;
    option.rect = m_view->visualRect(m_model->index(row, 0));
    return option;
}

QStringList CardList::cardTexts(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    return m_delegate->texts(optionFor(row), m_model->rowAt(row), row);
}

QRect CardList::actionRect(int row, int action) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    return m_delegate->actionRect(optionFor(row), m_model->rowAt(row), row, action);
}

QString CardList::toolTipAt(int row, const QPoint &at) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    return m_delegate->toolTipAt(optionFor(row), m_model->rowAt(row), row, at);
}

bool CardList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = m_view->currentIndex();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && current.isValid()) {
            Q_EMIT actionRequested(current.row(), CardListDescription::kOpen);
            return true;
        }
    }
    return LoadState::eventFilter(watched, event);
}

} // namespace erp

#include "moc_card_list.cpp"
