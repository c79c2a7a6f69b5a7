#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

namespace erp {

// The cards of the phone and cloud staff lists: a title, a subtitle of one or
// more lines and the labels of the card's buttons, which all cards enable or
// disable together (while the page works).
class AccessCardModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        SubtitleRole = Qt::UserRole + 1,
        ButtonsRole,
        ButtonsEnabledRole,
    };

    struct Card {
        QString title;
        QString subtitle;
        QStringList buttons;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setCards(QList<Card> cards);
    void setButtonsEnabled(bool enabled);
    bool buttonsEnabled() const { return m_enabled; }

private:
    QList<Card> m_cards;
    bool m_enabled = true;
};

} // namespace erp
