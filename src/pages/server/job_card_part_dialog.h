#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "pages/server/job_card_line_dialog.h"
#include "pages/server/server_job_card_rules.h"

namespace erp {

// Prices one server product as a part of a server job card and adds it:
// "Quantity" (a whole number) and "Rate" (starting at the sale price).
class JobCardPartDialog : public JobCardLineDialog {
    Q_OBJECT

public:
    JobCardPartDialog(OstrelServerConfig config, OstrelServerSession session, OstrelApiClient client, qint64 jobCardId,
                      nlohmann::ordered_json product, ServerJobCardClock clock, QWidget *parent);

protected:
    std::optional<QString> refusal() const override;
    QFuture<nlohmann::ordered_json> send() const override;

private:
    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    OstrelApiClient m_client;
    qint64 m_jobCardId;
    nlohmann::ordered_json m_product;
    ServerJobCardClock m_clock;
    QLineEdit *m_quantity = nullptr;
    QLineEdit *m_rate = nullptr;
};

} // namespace erp
