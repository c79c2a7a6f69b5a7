/*
 * Supplies the part half of the line dialog: quantity and rate for one product, their check and
 * the request. The product is kept as a member because send() needs it again to build the body.
 * The base class calls send() only after refusal() returned nothing.
 */
#include "pages/server/job_card_part_dialog.h"

#include "data/api/ostrel_job_card_calls.h"
#include "models/server/ostrel_json.h"

#include <QLineEdit>

namespace erp {

namespace {

// A product named "Filter" gives "Add Filter"; an empty name gives "Add Part".
QString titleFor(const nlohmann::ordered_json &product)
{
    const QString name = OstrelJson::field(product, "name");
    return name.isEmpty() ? QStringLiteral("Add Part") : QStringLiteral("Add ") + name;
}

} // namespace

// The base class is initialised before the members, so titleFor() still sees the full product;
// only afterwards is it moved into m_product.
JobCardPartDialog::JobCardPartDialog(OstrelServerConfig config, OstrelServerSession session, OstrelApiClient client,
                                     qint64 jobCardId, nlohmann::ordered_json product, ServerJobCardClock clock,
                                     QWidget *parent)
    : JobCardLineDialog(titleFor(product), parent), m_config(std::move(config)), m_session(std::move(session)),
      m_client(std::move(client)), m_jobCardId(jobCardId), m_product(std::move(product)), m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("job-card-part-dialog"));
    m_quantity = addField("part-quantity", QStringLiteral("Quantity"), QStringLiteral("1"), Qt::ImhDigitsOnly);
    // Reads m_product, since the parameter has been moved from.
    m_rate = addField("part-rate", QStringLiteral("Rate"), ServerJobCardRules::rateTextFor(m_product),
                      Qt::ImhFormattedNumbersOnly);
}

std::optional<QString> JobCardPartDialog::refusal() const
{
    return ServerJobCardRules::partRefusal(m_quantity->text(), m_rate->text());
}

QFuture<nlohmann::ordered_json> JobCardPartDialog::send() const
{
    // The timestamp is taken at sending time, not when the dialog was opened.
    return OstrelJobCardCalls(m_client).addJobCardPart(
        m_config, m_jobCardId, m_session,
        ServerJobCardRules::partBody(m_product, m_quantity->text(), m_rate->text(), ServerJobCardRules::now(m_clock)));
}

} // namespace erp

#include "moc_job_card_part_dialog.cpp"
