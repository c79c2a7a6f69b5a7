#pragma once

#include "pages/server/server_row_list_model.h"

#include <QList>

#include <nlohmann/json_fwd.hpp>

namespace erp {

// One job card of the job card list, its texts ready to draw.
struct ServerJobCardRow {
    qint64 id = 0;
    QString title;
    QString subtitle;
    QString product;
    bool locked = false;

    QVariant data(int role) const;
};

// The server's job cards as the job card list shows them, in server order:
// "<number> • <customer>" (or "#<id> • <customer>" without a number), the
// category and status over the product or project, and whether the card
// holds device login details (a lock instead of an arrow).
class ServerJobCardListModel : public ServerRowListModel<ServerJobCardRow> {
    Q_OBJECT

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        SubtitleRole,
        ProductRole,
        LockedRole,
        IdRole,
    };

    explicit ServerJobCardListModel(QObject *parent = nullptr);

    void setRecords(const QList<nlohmann::ordered_json> &records);
    qint64 idAt(int row) const { return rowAt(row).id; }
};

} // namespace erp
