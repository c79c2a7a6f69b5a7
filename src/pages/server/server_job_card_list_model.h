#pragma once

#include <QAbstractListModel>
#include <QList>

#include <nlohmann/json.hpp>

namespace erp {

// The server's job cards as the job card list shows them, in server order:
// "<number> • <customer>" (or "#<id> • <customer>" without a number), the
// category and status over the product or project, and whether the card
// holds device login details (a lock instead of an arrow).
class ServerJobCardListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        SubtitleRole,
        ProductRole,
        LockedRole,
        IdRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRecords(const QList<nlohmann::ordered_json> &records);
    qint64 idAt(int row) const { return m_rows.at(row).id; }

private:
    struct Row {
        qint64 id = 0;
        QString title;
        QString subtitle;
        QString product;
        bool locked = false;
    };

    QList<Row> m_rows;
};

} // namespace erp
