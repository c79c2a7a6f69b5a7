#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_master.h"
#include "data/api/ostrel_server_session.h"

#include <QWidget>

#include <nlohmann/json.hpp>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace erp {

class ServerPagedList;

// The customers or products kept on the company server: a search, cards in
// server order 100 at a time, and the way to a record's details and to a new
// record. Nothing is read from or written to the local database.
class ServerMasterPage : public QWidget {
    Q_OBJECT

public:
    ServerMasterPage(OstrelServerConfig config, OstrelServerSession session, OstrelServerMaster::Kind kind,
                     QWidget *parent = nullptr);

    // Loads from the start with the field's text as the query.
    void refresh();
    // The next page of the query of the last fresh start.
    void loadMore();
    // Opens the form for a new record (when the account may add).
    void addRecord();
    void openRow(int row);

    bool isLoading() const;
    bool hasMore() const;
    int rowCount() const;
    QString errorText() const;
    bool allowed() const { return m_allowed; }

    // "Mobile  •  City  •  GST" (customers) or "SKU  •  Barcode  •  Category"
    // (products), the blank ones left out; "Server ID <id>" when all are.
    static QString subtitleFor(OstrelServerMaster::Kind kind, const nlohmann::ordered_json &record);

Q_SIGNALS:
    // A load ended, with or without rows.
    void loadFinished();

private:
    void applyState();

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    OstrelServerMaster::Kind m_kind;
    OstrelApiClient m_client;
    bool m_allowed = false;
    QString m_query;
    QToolButton *m_refresh = nullptr;
    QPushButton *m_add = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QPushButton *m_searchButton = nullptr;
    QPushButton *m_retry = nullptr;
    ServerPagedList *m_list = nullptr;
};

} // namespace erp
