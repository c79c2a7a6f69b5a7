#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "pages/server/job_card_line_dialog.h"
#include "pages/server/server_job_card_rules.h"

namespace erp {

// Adds one labour line to a server job card: "Description", "Quantity" (a
// whole number) and "Amount per unit".
class JobCardLabourDialog : public JobCardLineDialog {
    Q_OBJECT

public:
    JobCardLabourDialog(OstrelServerConfig config, OstrelServerSession session, OstrelApiClient client,
                        qint64 jobCardId, ServerJobCardClock clock, QWidget *parent);

protected:
    std::optional<QString> refusal() const override;
    QFuture<nlohmann::ordered_json> send() const override;

private:
    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    OstrelApiClient m_client;
    qint64 m_jobCardId;
    ServerJobCardClock m_clock;
    QLineEdit *m_description = nullptr;
    QLineEdit *m_quantity = nullptr;
    QLineEdit *m_amount = nullptr;
};

} // namespace erp
