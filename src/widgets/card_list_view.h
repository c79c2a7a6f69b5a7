#pragma once

#include "widgets/card_list_description.h"

#include <QListView>

namespace erp {

class CardListDelegate;
class PagedTableModel;

// A list of cards over a paged model, each drawn by a `CardListDelegate` from
// the description. The arrows move between cards and Enter (or Space) opens
// the current one as a click on it does. For a list that is a part of its page; a list
// that is the page's content stands in a `CardList` with its load states.
class CardListView : public QListView {
    Q_OBJECT

public:
    // Takes `model` over when it has no parent.
    CardListView(CardListDescription description, PagedTableModel *model, const QString &name,
                 QWidget *parent = nullptr);

    PagedTableModel *pagedModel() const { return m_model; }
    CardListDelegate *cardDelegate() const { return m_delegate; }

    // Drops the rows and reads the first page again.
    void reload();
    // Keeps room under the last card (for a button floating over the list).
    void reserveBottom(int pixels) { setViewportMargins(0, 0, 0, pixels); }

    // What the user sees on the card of `row`, and where its button of
    // `action` lies in the viewport (empty when not shown).
    QStringList cardTexts(int row) const;
    QRect actionRect(int row, int action) const;
    QString toolTipAt(int row, const QPoint &at) const;

Q_SIGNALS:
    // A click on a card's button or on the card, or Enter on the current card.
    void actionRequested(int row, int action);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStyleOptionViewItem optionFor(int row) const;

    PagedTableModel *m_model = nullptr;
    CardListDelegate *m_delegate = nullptr;
};

} // namespace erp
