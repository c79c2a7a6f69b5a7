#pragma once

#include "data/api/ostrel_server_master.h"

#include <QAbstractListModel>
#include <QList>

#include <nlohmann/json.hpp>

namespace erp {

// The records of one server search as the picker lists them: the name, the
// kind's subtitle and "#<id>", with the record itself for the chosen row.
class ServerRecordListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        SubtitleRole,
        TrailingRole,
    };

    explicit ServerRecordListModel(OstrelServerMaster::Kind kind, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRecords(QList<nlohmann::ordered_json> records);
    const nlohmann::ordered_json &recordAt(int row) const { return m_rows.at(row).record; }

    // The customer subtitle "<mobile>  •  <city>" or the product subtitle
    // "Stock <stock>  •  ₹<sale price>".
    static QString subtitleFor(OstrelServerMaster::Kind kind, const nlohmann::ordered_json &record);

private:
    struct Row {
        nlohmann::ordered_json record;
        QString title;
        QString subtitle;
        QString trailing;
    };

    OstrelServerMaster::Kind m_kind;
    QList<Row> m_rows;
};

} // namespace erp
