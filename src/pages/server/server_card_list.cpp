/*
 * Holds the cards of a paged list and shows them with an optional footer row for loading more. The
 * page appends cards to the model, but switches the footer through the view, which keeps the
 * model's extra row and the button placed on it in step. Clicks and activations on cards leave as
 * cardChosen(), and the button's clicks as loadMoreRequested().
 */
#include "pages/server/server_card_list.h"

#include "pages/server/server_cards.h"
#include "pages/server/server_list_widgets.h"
#include "pages/server/server_record_list_model.h"
#include "widgets/card_list_delegate.h"
#include "widgets/card_painter.h"

#include <QPushButton>

namespace erp {

int ServerCardListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list, so a valid parent has no children. Twenty cards with more to come make 21 rows.
    return parent.isValid() ? 0 : static_cast<int>(m_cards.size()) + (m_more ? 1 : 0);
}

QVariant ServerCardListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The footer is the row just past the cards: row 20 after twenty cards.
    const bool footer = index.row() >= m_cards.size();
    if (role == FooterRole)
        return footer;
    // The footer answers no title, and the card description's reader takes that as a row without a
    // card.
    if (footer)
        return role == Qt::DisplayRole || role == Qt::AccessibleTextRole ? QVariant(QStringLiteral("Load more"))
                                                                         : QVariant();
    const ServerCard &card = m_cards.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case ServerRecordListModel::TitleRole:
        return card.title;
    case ServerRecordListModel::SubtitleRole:
        return card.subtitle;
    case ServerRecordListModel::TrailingRole:
        return QStringLiteral("›");
    case IdRole:
        return card.id;
    case Qt::AccessibleTextRole:
        return card.title + QLatin1Char(' ') + card.subtitle;
    default:
        return {};
    }
}

void ServerCardListModel::clear()
{
    beginResetModel();
    m_cards.clear();
    m_more = false;
    endResetModel();
}

void ServerCardListModel::append(QList<ServerCard> cards)
{
    if (cards.isEmpty())
        return;
    const int first = static_cast<int>(m_cards.size());
    // New cards go in before the footer. Appending 20 to 20 inserts rows 20 to 39 and moves the
    // footer from 20 to 40, its button with it.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(cards.size()) - 1);
    m_cards.append(std::move(cards));
    endInsertRows();
}

void ServerCardListModel::setHasMore(bool more)
{
    // Without this check a repeated call would announce a row insertion or removal that rowCount()
    // does not bear out.
    if (more == m_more)
        return;
    const int row = static_cast<int>(m_cards.size());
    if (more) {
        beginInsertRows(QModelIndex(), row, row);
        m_more = true;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), row, row);
        m_more = false;
        endRemoveRows();
    }
}

ServerCardListView::ServerCardListView(QWidget *parent) : QListView(parent)
{
    m_model = new ServerCardListModel(this);
    setModel(m_model);
    setItemDelegate(new CardListDelegate(ServerCards::record(), this));
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(true);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const auto choose = [this](const QModelIndex &index) {
        // The footer is recognised by its role, so choosing it never emits cardChosen() with a row
        // past the last card.
        CardPainter::afterClick(this, index, [this](const QModelIndex &at) {
            if (!at.data(ServerCardListModel::FooterRole).toBool())
                Q_EMIT cardChosen(at.row());
        });
    };
    connect(this, &QListView::clicked, this, choose);
    connect(this, &QListView::activated, this, choose);
}

void ServerCardListView::setHasMore(bool more)
{
    if (!more && m_loadMore) {
        // The row's widget goes with the row; hide it at once.
        m_loadMore->hide();
        // Forgetting the old button lets a later call with true create a new one.
        m_loadMore = nullptr;
    }
    // The model goes first: the footer index used below exists only once the row has been
    // inserted.
    m_model->setHasMore(more);
    if (!more || m_loadMore)
        return;
    m_loadMore =
        ServerListWidgets::loadMoreRow(this, m_model->index(m_model->cardCount(), 0), QStringLiteral("load-more"));
    m_loadMore->setAutoDefault(false);
    // A button created while a load is running starts out disabled.
    m_loadMore->setEnabled(!m_busy);
    connect(m_loadMore, &QPushButton::clicked, this, &ServerCardListView::loadMoreRequested);
}

void ServerCardListView::clearCards()
{
    // Removes the button and its row before the model is reset.
    setHasMore(false);
    m_model->clear();
}

void ServerCardListView::setBusy(bool busy)
{
    // Remembered even without a button, for the one setHasMore() may create later.
    m_busy = busy;
    if (m_loadMore)
        m_loadMore->setEnabled(!busy);
}

} // namespace erp

#include "moc_server_card_list.cpp"
