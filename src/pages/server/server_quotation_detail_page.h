#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"

#include <QWidget>

#include <nlohmann/json.hpp>

class QLabel;
class QStackedWidget;

namespace erp {

class AppBar;

// One server quotation, read-only: its summary and its lines. It loads once
// when it opens; there is no refresh.
class ServerQuotationDetailPage : public QWidget {
    Q_OBJECT

public:
    ServerQuotationDetailPage(OstrelServerConfig config, OstrelServerSession session, qint64 quotationId,
                              OstrelApiClient client, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    QString errorText() const { return m_error; }

Q_SIGNALS:
    void loadFinished();

private:
    void load();
    void showQuotation(const nlohmann::ordered_json &answer);

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    qint64 m_quotationId;
    OstrelApiClient m_client;
    bool m_loading = true;
    QString m_error;
    AppBar *m_bar = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_errorLabel = nullptr;
};

} // namespace erp
