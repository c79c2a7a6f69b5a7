#pragma once

#include "support/event_wait.h"
#include "widgets/card_list_delegate.h"

#include <QAbstractItemView>
#include <QStringList>

#include <gtest/gtest.h>

namespace erp::test {

// What a list drawn by a CardListDelegate shows on the card of `row`, and
// where that card's buttons stand in the viewport, as the user sees them:
// read once the list has settled, since the card's place and width decide
// both.
class DrawnCard {
public:
    DrawnCard(const QAbstractItemView *view, int row) : m_row(row)
    {
        settledForReading(const_cast<QAbstractItemView *>(view), "DrawnCard");
        m_cards = qobject_cast<CardListDelegate *>(view->itemDelegate());
        EXPECT_NE(m_cards, nullptr) << "the list draws no cards";
        m_index = view->model()->index(row, 0);
        m_option.initFrom(view->viewport());
        m_option.font = view->font();
        m_option.widget = view;
        m_option.rect = view->visualRect(m_index);
    }

    QRect cell() const { return m_option.rect; }
    QStringList texts() const { return m_cards ? m_cards->texts(m_option, values(), m_row) : QStringList(); }
    // Empty when the card shows no such button.
    QRect actionRect(int action) const
    {
        return m_cards ? m_cards->actionRect(m_option, values(), m_row, action) : QRect();
    }
    // The button whose text is `label` (empty when not shown).
    QRect buttonRect(const QString &label) const
    {
        if (!m_cards)
            return {};
        for (const CardListDescription::Action &action : m_cards->description().actions) {
            if (action.text == label) {
                const QRect rect = actionRect(action.id);
                if (!rect.isNull())
                    return rect;
            }
        }
        return {};
    }

private:
    QVariantMap values() const { return m_cards->rowOf(m_index); }

    int m_row = 0;
    CardListDelegate *m_cards = nullptr;
    QModelIndex m_index;
    QStyleOptionViewItem m_option;
};

} // namespace erp::test
