/*
 * Sets up a list whose rows a delegate draws as cards over a paged model. Clicks arrive through
 * the delegate's signal and keys through keyPressEvent, and both leave as one signal carrying a
 * row number and an action. The queries for texts, button places and tooltips build a style option
 * for the row and pass the question on to the delegate.
 */
#include "widgets/card_list_view.h"

#include "widgets/card_list_delegate.h"
#include "widgets/paged_table_model.h"

#include <QKeyEvent>

namespace erp {

CardListView::CardListView(CardListDescription description, PagedTableModel *model, const QString &name,
                           QWidget *parent)
    : QListView(parent), m_model(model)
{
    setObjectName(name);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Cards take the list's width; they never scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    // The card under the pointer is outlined.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    m_delegate = new CardListDelegate(std::move(description), this);
    setItemDelegate(m_delegate);
    // A model that already has a parent stays with that owner. Either way it is dereferenced here,
    // so it must not be null.
    if (!m_model->parent())
        m_model->setParent(this);
    setModel(m_model);
    connect(m_delegate, &CardListDelegate::actionRequested, this,
            [this](const QModelIndex &index, int action) { Q_EMIT actionRequested(index.row(), action); });
}

void CardListView::reload()
{
    m_model->reload();
    // An empty model that can still fetch is asked for rows at once, without waiting for the view
    // to do it.
    if (m_model->rowCount() == 0 && m_model->canFetchMore({}))
        m_model->fetchMore({});
}

QStyleOptionViewItem CardListView::optionFor(int row) const
{
    QStyleOptionViewItem option;
    option.initFrom(viewport());
    // initFrom() fills the general style fields but not the view item's own font, so the font is
    // set separately.
    option.font = font();
    option.widget = this;
    option.rect = visualRect(m_model->index(row, 0));
    return option;
}

QStringList CardListView::cardTexts(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    return m_delegate->texts(optionFor(row), m_delegate->rowOf(m_model->index(row, 0)), row);
}

QRect CardListView::actionRect(int row, int action) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    return m_delegate->actionRect(optionFor(row), m_delegate->rowOf(m_model->index(row, 0)), row, action);
}

QString CardListView::toolTipAt(int row, const QPoint &at) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    return m_delegate->toolTipAt(optionFor(row), m_delegate->rowOf(m_model->index(row, 0)), row, at);
}

void CardListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const int key = event->key();
    // A card acts as a button: Space opens it too.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && current.isValid()) {
        // The key stops here, so QListView does not handle it too; with no current card it goes on
        // to the base class.
        Q_EMIT actionRequested(current.row(), CardListDescription::kOpen);
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace erp

#include "moc_card_list_view.cpp"
