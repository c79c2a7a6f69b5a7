/*
 * Shows either a text for an empty list or a column of card widgets built in pages of 30.
 * setCards() stores the row count and the callbacks, empties the list and calls loadMore(), which
 * the "Show more" button calls again for each further page. The number of items in the list
 * doubles as the index of the next row to build, so nothing else may add items to it.
 */
#include "pages/developer/developer_card_list.h"

#include "widgets/date_picker_dialog.h"
#include "widgets/theme_palette.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace erp {

DeveloperDatePick systemDatePick()
{
    return [](QWidget *parent, const QString &title, const QDate &current, const QDate &first, const QDate &last) {
        return DatePickerDialog::pick(parent, title, current, first, last);
    };
}

DeveloperCardList::DeveloperCardList(const QString &name, const QString &emptyText, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QStackedWidget(this);
    m_empty = new QLabel(emptyText, m_view);
    m_empty->setObjectName(name + QStringLiteral("-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    m_view->addWidget(m_empty);
    m_list = new QListWidget(m_view);
    m_list->setObjectName(name + QStringLiteral("-cards"));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->addWidget(m_list);
    layout->addWidget(m_view, 1);
    m_more = new QPushButton(QStringLiteral("Show more"), this);
    m_more->setObjectName(name + QStringLiteral("-more"));
    m_more->hide();
    connect(m_more, &QPushButton::clicked, this, &DeveloperCardList::loadMore);
    layout->addWidget(m_more);
}

void DeveloperCardList::setCards(int count, Build build, Title title, Prepare prepare)
{
    m_count = count;
    m_build = std::move(build);
    m_title = std::move(title);
    m_prepare = std::move(prepare);
    m_list->clear();
    // The cast gives both branches of the conditional one common pointer type.
    m_view->setCurrentWidget(count > 0 ? static_cast<QWidget *>(m_list) : m_empty);
    loadMore();
}

void DeveloperCardList::loadMore()
{
    // With 70 rows, successive calls end at 30, 60 and 70.
    int end = std::min(m_count, m_list->count() + kPageSize);
    if (m_prepare && end > m_list->count()) {
        const std::optional<int> ready = m_prepare(m_list->count(), end);
        if (!ready)
            return;
        if (*ready < end) {
            // With 30 cards shown and 60 asked for, an answer of 42 builds 12 more and makes 42
            // the new total. An answer below 30 cannot take back cards already shown, so the total
            // then becomes 30.
            end = std::max(m_list->count(), *ready);
            m_count = end;
            if (m_count == 0)
                m_view->setCurrentWidget(m_empty);
        }
    }
    for (int index = m_list->count(); index < end; ++index) {
        auto *item = new QListWidgetItem(m_list);
        // The title is kept on the item because the card is an opaque widget; shownTitles() reads
        // it back from here.
        item->setData(Qt::UserRole, m_title(index));
        QWidget *card = m_build(index, m_list);
        // An item does not take its height from the widget placed on it, so the card's size hint
        // is copied over.
        item->setSizeHint(card->sizeHint());
        m_list->setItemWidget(item, card);
    }
    m_more->setVisible(m_list->count() < m_count);
}

QStringList DeveloperCardList::shownTitles() const
{
    QStringList titles;
    if (m_view->currentWidget() != m_list)
        return titles;
    for (int i = 0; i < m_list->count(); ++i)
        titles << m_list->item(i)->data(Qt::UserRole).toString();
    return titles;
}

QString DeveloperCardList::emptyText() const
{
    return m_view->currentWidget() == m_empty ? m_empty->text() : QString();
}

QWidget *DeveloperCardList::card(int index) const
{
    // item() gives null for an index outside the list, which covers rows not built yet.
    QListWidgetItem *item = m_list->item(index);
    return item ? m_list->itemWidget(item) : nullptr;
}

} // namespace erp

#include "moc_developer_card_list.cpp"
