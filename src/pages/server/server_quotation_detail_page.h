#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"

#include <QWidget>

#include <nlohmann/json.hpp>

class QLabel;

namespace erp {

class LoadState;

class AppBar;

// One server quotation, read-only: its summary and its lines. It loads once
// when it opens; there is no refresh.
class ServerQuotationDetailPage : public QWidget {
    Q_OBJECT

public:
    ServerQuotationDetailPage(OstrelServerConfig config, OstrelServerSession session, qint64 quotationId,
                              OstrelApiClient client, QWidget *parent = nullptr);

    bool isLoading() const;
    QString errorText() const;

Q_SIGNALS:
    void loadFinished();

private:
    void load();
    void showQuotation(const nlohmann::ordered_json &answer);

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    qint64 m_quotationId;
    OstrelApiClient m_client;
    AppBar *m_bar = nullptr;
    LoadState *m_body = nullptr;
};

} // namespace erp
