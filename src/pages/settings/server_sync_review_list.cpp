/*
 * Shows a long list in which a row has real widgets only while it is on screen. The model knows
 * just how many rows there are, the delegate asks the list for row heights, and the list gets
 * heights and cards from the two callbacks given to its constructor. Showing, resizing, scrolling
 * and a new row count all end in refreshCards(), which finds the visible rows, drops other cards
 * and builds the absent ones. Cards and cached heights are keyed by row number, so both are
 * emptied whenever the rows or the width change.
 */
#include "pages/settings/server_sync_review_list.h"

#include "widgets/card_painter.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace erp {

// Rows without data of their own: the page holds the records.
class ServerSyncReviewList::Rows : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    void reset(int rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }

private:
    int m_rows = 0;
};

namespace {

// Hands size questions back to the list, whose cache answers repeats without calling the height
// callback again.
class RowSizes : public QStyledItemDelegate {
public:
    RowSizes(const ServerSyncReviewList *list)
        : QStyledItemDelegate(const_cast<ServerSyncReviewList *>(list)), m_list(list)
    {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {option.rect.width(), m_list->rowHeight(index.row())};
    }
    // The row's own card covers it; nothing to draw beneath.
    void paint(QPainter *, const QStyleOptionViewItem &, const QModelIndex &) const override {}

private:
    const ServerSyncReviewList *m_list;
};

} // namespace

ServerSyncReviewList::ServerSyncReviewList(Height height, Build build, QWidget *parent)
    : QListView(parent), m_height(std::move(height)), m_build(std::move(build)), m_rows(new Rows(this))
{
    setModel(m_rows);
    setItemDelegate(new RowSizes(this));
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll bar that comes and goes would change the width, and with it
    // every row's height.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setSpacing(0);
}

// Passing 0 and -1 drops every card, since every row number is greater than -1.
void ServerSyncReviewList::dropCards(int first, int last)
{
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (it.key() < first || it.key() > last) {
            // The view lets go of it first; it goes at once, so no lookup
            // finds a card that scrolled away.
            setIndexWidget(m_rows->index(it.key()), nullptr);
            delete it.value();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
}

void ServerSyncReviewList::setRowCount(int rows)
{
    // Cards go before the reset, while the old indexes still lead to them. The reset makes the
    // view discard its index widgets, which would leave m_cards with pointers to deleted widgets.
    dropCards(0, -1);
    m_heights.clear();
    m_rows->reset(rows);
    refreshCards();
}

int ServerSyncReviewList::rowCount() const
{
    return m_rows->rowCount();
}

int ServerSyncReviewList::cardWidth() const
{
    // At least 1, so the callbacks do not get a zero width from a viewport that has no size yet.
    return qMax(1, viewport()->width());
}

int ServerSyncReviewList::rowHeight(int row) const
{
    const auto known = m_heights.constFind(row);
    if (known != m_heights.constEnd())
        return *known;
    const int height = m_height(row, cardWidth());
    m_heights.insert(row, height);
    return height;
}

QWidget *ServerSyncReviewList::cardAt(int row) const
{
    return m_cards.value(row, nullptr);
}

void ServerSyncReviewList::showRow(int row)
{
    scrollTo(m_rows->index(row), QAbstractItemView::PositionAtTop);
    // A row already at the top causes no scroll, so relying on scrollContentsBy() would not be
    // enough.
    refreshCards();
}

void ServerSyncReviewList::refreshCards()
{
    const int rows = rowCount();
    if (rows == 0) {
        dropCards(0, -1);
        return;
    }
    // Unseen, nothing is built; its show builds the screenful.
    if (!isVisible() || viewport()->height() <= 0)
        return;
    // Pending layout is done first, as indexAt() and visualRect() below need the rows' current
    // positions.
    executeDelayedItemsLayout();
    const QModelIndex top = indexAt(QPoint(1, 0));
    const int first = top.isValid() ? top.row() : 0;
    int last = first;
    // Rows are taken while their top edge is above the viewport's bottom. With a height of 600 and
    // tops at -100, 150, 400 and 650, the first three are kept.
    while (last + 1 < rows && visualRect(m_rows->index(last + 1)).top() < viewport()->height())
        ++last;
    dropCards(first, last);
    for (int row = first; row <= last; ++row) {
        if (m_cards.contains(row))
            continue;
        QWidget *card = m_build(row, cardWidth());
        m_cards.insert(row, card);
        setIndexWidget(m_rows->index(row), card);
    }
}

void ServerSyncReviewList::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    refreshCards();
}

void ServerSyncReviewList::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) {
        // Heights depend on the width: lay the rows out again.
        dropCards(0, -1);
        m_heights.clear();
        doItemsLayout();
    }
    refreshCards();
}

void ServerSyncReviewList::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    refreshCards();
}

} // namespace erp

#include "moc_server_sync_review_list.cpp"
