#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_master.h"
#include "data/api/ostrel_server_session.h"
#include "pages/server/server_reading_page.h"

#include <QWidget>

#include <nlohmann/json.hpp>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QScrollArea;

namespace erp {

// One server customer or product, read only: its name, its server id and
// every field of the kind in form order, with the way to edit it.
class ServerMasterDetailsPage : public QWidget, public ServerReadingPage {
    Q_OBJECT

public:
    ServerMasterDetailsPage(OstrelServerConfig config, OstrelServerSession session, OstrelServerMaster::Kind kind,
                            qint64 id, OstrelApiClient client, QWidget *parent = nullptr);

    // Loads the record again; ignored while a load runs.
    void reload();
    // Opens the form on the record shown (when the account may edit).
    void edit();

    bool hasRecord() const { return m_record.has_value(); }

Q_SIGNALS:
    void loadFinished();

private:
    void applyState();
    void showRecord();

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    OstrelServerMaster::Kind m_kind;
    qint64 m_id;
    OstrelApiClient m_client;
    bool m_allowed = false;
    std::optional<nlohmann::ordered_json> m_record;
    QToolButton *m_refresh = nullptr;
    QPushButton *m_edit = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_retry = nullptr;
    QScrollArea *m_scroll = nullptr;
};

} // namespace erp
