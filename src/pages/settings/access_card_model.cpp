/*
 * A flat list model holding cards and one enabled flag for all their buttons. setCards() replaces
 * the whole list through a model reset, while setButtonsEnabled() only announces a changed role,
 * so views keep their place. Delegates read everything through data(), including the shared flag,
 * which is answered for each row as if it were the card's own.
 */
#include "pages/settings/access_card_model.h"

namespace erp {

int AccessCardModel::rowCount(const QModelIndex &parent) const
{
    // A card has no children, so any valid parent has zero rows.
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant AccessCardModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_cards.size())
        return {};
    const Card &card = m_cards.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return card.title;
    case SubtitleRole:
        return card.subtitle;
    case ButtonsRole:
        return card.buttons;
    case ButtonsEnabledRole:
        return m_enabled;
    default:
        return {};
    }
}

QHash<int, QByteArray> AccessCardModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(SubtitleRole, "subtitle");
    names.insert(ButtonsRole, "buttons");
    names.insert(ButtonsEnabledRole, "buttonsEnabled");
    return names;
}

void AccessCardModel::setCards(QList<Card> cards)
{
    beginResetModel();
    m_cards = std::move(cards);
    endResetModel();
}

// An unchanged value sends no signal. Otherwise the change covers the first to the last card, rows
// 0 to 2 for three cards; an empty list has no valid index to name, so only the flag is stored and
// later cards pick it up.
void AccessCardModel::setButtonsEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (!m_cards.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_cards.size()) - 1), {ButtonsEnabledRole});
}

} // namespace erp

#include "moc_access_card_model.cpp"
