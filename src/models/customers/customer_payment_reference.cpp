/*
 * Sorts a bill reference into its kind by number range and recovers the document's own id from it.
 * The original value is kept beside them, so it can be written back unchanged.
 */
#include "models/customers/customer_payment_reference.h"

#include "utils/money.h"

namespace erp {

CustomerPaymentReference::CustomerPaymentReference(std::optional<qint64> billId) : m_billId(billId)
{
    if (!billId)
        return;
    const qint64 value = *billId;
    if (value >= 1) {
        m_kind = Kind::SalesBill;
        m_documentId = value;
    } else if (value <= -kDeveloperOffset) {
        // The lower range must be tested first, since its values also pass the next test:
        // -2000000005 is developer sale 5, not E-Sevai bill 1000000005.
        m_kind = Kind::DeveloperSale;
        m_documentId = -value - kDeveloperOffset;
    } else if (value <= -kEsavaiOffset) {
        m_kind = Kind::EsavaiBill;
        m_documentId = -value - kEsavaiOffset;
    }
}

CustomerPaymentReference CustomerPaymentReference::fromValue(const QVariant &billId)
{
    if (!Lenient::isPresent(billId))
        return CustomerPaymentReference(std::nullopt);
    return CustomerPaymentReference(Lenient::toInt(billId));
}

QVariant CustomerPaymentReference::storedValue() const
{
    return m_billId ? QVariant(*m_billId) : QVariant();
}

} // namespace erp
