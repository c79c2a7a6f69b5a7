#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QPointer>

class QPushButton;

namespace erp {

// One card of a server list: its two lines and the server id it opens.
struct ServerCard {
    QString title;
    QString subtitle;
    qint64 id = 0;
};

// The cards of a paged server list, in server order, and while the server
// has more a last row that holds the "Load more" button.
class ServerCardListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 20,
        FooterRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void clear();
    void append(QList<ServerCard> cards);
    void setHasMore(bool more);
    bool hasMore() const { return m_more; }
    int cardCount() const { return static_cast<int>(m_cards.size()); }
    const ServerCard &cardAt(int row) const { return m_cards.at(row); }

private:
    QList<ServerCard> m_cards;
    bool m_more = false;
};

// The list of a server page: cards drawn as the picker draws its rows with
// a chevron at the right, and a centred "Load more" button after the last
// card while the server has more.
class ServerCardListView : public QListView {
    Q_OBJECT

public:
    explicit ServerCardListView(QWidget *parent = nullptr);

    ServerCardListModel *cards() const { return m_model; }
    // Empties the list, "Load more" row included.
    void clearCards();
    // Shows or removes the "Load more" row.
    void setHasMore(bool more);
    // Disables the button while the page loads.
    void setBusy(bool busy);

Q_SIGNALS:
    void loadMoreRequested();
    void cardChosen(int row);

private:
    ServerCardListModel *m_model = nullptr;
    QPointer<QPushButton> m_loadMore;
    bool m_busy = false;
};

} // namespace erp
