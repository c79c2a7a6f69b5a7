#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"

#include <QWidget>

#include <nlohmann/json.hpp>

class QLabel;
class QProgressBar;
class QScrollArea;

namespace erp {

class LoadState;

// One sales invoice as the company server holds it, read only: its heading,
// customer, date and branch, totals, lines and payments. It loads once, when
// it opens; an unreadable id is refused without asking the server.
class ServerSaleDetailsPage : public QWidget {
    Q_OBJECT

public:
    ServerSaleDetailsPage(OstrelServerConfig config, OstrelServerSession session, qint64 id, OstrelApiClient client,
                          QWidget *parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    QString errorText() const;

Q_SIGNALS:
    // The load ended, with the invoice or a message.
    void loadFinished();

private:
    void load();
    void showInvoice(const nlohmann::ordered_json &answer);
    void showError(const QString &text);

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    qint64 m_id;
    OstrelApiClient m_client;
    bool m_loaded = false;
    LoadState *m_body = nullptr;
    QScrollArea *m_scroll = nullptr;
};

} // namespace erp
