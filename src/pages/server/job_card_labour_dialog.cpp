/*
 * Supplies the labour half of the line dialog: three fields, their check and the request. The base
 * class calls refusal() first and send() only when that returned nothing, and both read the same
 * field texts, so the body is built from input that has just passed the check.
 */
#include "pages/server/job_card_labour_dialog.h"

#include "data/api/ostrel_job_card_calls.h"

#include <QLineEdit>

namespace erp {

JobCardLabourDialog::JobCardLabourDialog(OstrelServerConfig config, OstrelServerSession session, OstrelApiClient client,
                                         qint64 jobCardId, ServerJobCardClock clock, QWidget *parent)
    : JobCardLineDialog(QStringLiteral("Add Labour"), parent), m_config(std::move(config)),
      m_session(std::move(session)), m_client(std::move(client)), m_jobCardId(jobCardId), m_clock(std::move(clock))
{
    // The base constructor has finished by now, so its form layout is ready for addField().
    setObjectName(QStringLiteral("job-card-labour-dialog"));
    m_description = addField("labour-description", QStringLiteral("Description"), QString(), Qt::ImhNone);
    m_quantity = addField("labour-quantity", QStringLiteral("Quantity"), QStringLiteral("1"), Qt::ImhDigitsOnly);
    m_amount =
        addField("labour-amount", QStringLiteral("Amount per unit"), QStringLiteral("0"), Qt::ImhFormattedNumbersOnly);
}

std::optional<QString> JobCardLabourDialog::refusal() const
{
    return ServerJobCardRules::labourRefusal(m_description->text(), m_quantity->text(), m_amount->text());
}

QFuture<nlohmann::ordered_json> JobCardLabourDialog::send() const
{
    // The clock is read here, when the line is sent, not when the dialog was opened.
    return OstrelJobCardCalls(m_client).addJobCardLabour(
        m_config, m_jobCardId, m_session,
        ServerJobCardRules::labourBody(m_description->text(), m_quantity->text(), m_amount->text(),
                                       ServerJobCardRules::now(m_clock)));
}

} // namespace erp

#include "moc_job_card_labour_dialog.cpp"
