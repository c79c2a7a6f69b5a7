#pragma once

#include "data/api/ostrel_server_master.h"

#include "pages/server/server_row_list_model.h"

#include <QList>

#include <nlohmann/json.hpp>

namespace erp {

// One record of a server search with its texts ready to draw.
struct ServerRecordRow {
    nlohmann::ordered_json record;
    QString title;
    QString subtitle;
    QString trailing;

    QVariant data(int role) const;
};

// The records of one server search as the picker lists them: the name, the
// kind's subtitle and "#<id>", with the record itself for the chosen row.
class ServerRecordListModel : public ServerRowListModel<ServerRecordRow> {
    Q_OBJECT

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        SubtitleRole,
        TrailingRole,
    };

    explicit ServerRecordListModel(OstrelServerMaster::Kind kind, QObject *parent = nullptr);

    void setRecords(QList<nlohmann::ordered_json> records);
    const nlohmann::ordered_json &recordAt(int row) const { return rowAt(row).record; }

    // The customer subtitle "<mobile>  •  <city>" or the product subtitle
    // "Stock <stock>  •  ₹<sale price>".
    static QString subtitleFor(OstrelServerMaster::Kind kind, const nlohmann::ordered_json &record);

private:
    OstrelServerMaster::Kind m_kind;
};

} // namespace erp
