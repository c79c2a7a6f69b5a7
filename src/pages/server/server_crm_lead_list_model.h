#pragma once

#include <QAbstractListModel>
#include <QList>

#include <nlohmann/json.hpp>

namespace erp {

// The server's leads as the lead list shows them, in server order, and,
// while the server has more, one last row that holds the "Load more" button.
// A lead row carries its texts ready to draw.
class ServerCrmLeadListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        TitleRole = Qt::UserRole + 1, // "LEAD-00012 • Ravi"
        StageRole,                    // "New • High • CCTV"
        ContactRole,                  // "98765 43210 • Follow-ups 2 • Visits 1"
        BadgeRole,                    // the temperature's first character, "?" without one
        TemperatureRole,
        LockedRole,   // an active sale or service conversion locks the lead
        LoadMoreRole, // true on the "Load more" row
    };

    explicit ServerCrmLeadListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void clear();
    void append(const QList<nlohmann::ordered_json> &leads);
    void setHasMore(bool hasMore);

    int leadCount() const { return static_cast<int>(m_rows.size()); }
    bool hasMore() const { return m_hasMore; }
    // The lead's id read leniently; 0 for the "Load more" row.
    qint64 leadIdAt(int row) const;
    bool isLoadMore(const QModelIndex &index) const { return index.isValid() && index.row() == leadCount(); }

private:
    struct Row {
        qint64 id = 0;
        QString title;
        QString stage;
        QString contact;
        QString badge;
        QString temperature;
        bool locked = false;
    };
    static Row rowOf(const nlohmann::ordered_json &lead);

    QList<Row> m_rows;
    bool m_hasMore = false;
};

} // namespace erp
