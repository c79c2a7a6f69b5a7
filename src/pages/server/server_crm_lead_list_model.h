#pragma once

#include "pages/server/server_row_list_model.h"

#include <QList>

#include <nlohmann/json_fwd.hpp>

namespace erp {

// One lead of the lead list, its texts ready to draw.
struct ServerCrmLeadRow {
    qint64 id = 0;
    QString title;
    QString stage;
    QString contact;
    QString badge;
    QString temperature;
    bool locked = false;

    QVariant data(int role) const;
};

// The server's leads as the lead list shows them, in server order, and,
// while the server has more, one last row that holds the "Load more" button.
// A lead row carries its texts ready to draw.
class ServerCrmLeadListModel : public ServerRowListModel<ServerCrmLeadRow> {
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

    void clear();
    void append(const QList<nlohmann::ordered_json> &leads);
    void setHasMore(bool hasMore);

    int leadCount() const { return rowTotal(); }
    bool hasMore() const { return hasFooter(); }
    // The lead's id read leniently; 0 for the "Load more" row.
    qint64 leadIdAt(int row) const;
    bool isLoadMore(const QModelIndex &index) const { return index.isValid() && index.row() == leadCount(); }

protected:
    QVariant footerData(int role) const override;

private:
    static ServerCrmLeadRow rowOf(const nlohmann::ordered_json &lead);
};

} // namespace erp
