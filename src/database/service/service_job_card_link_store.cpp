#include "database/service/service_job_card_link_store.h"

#include "utils/row_value.h"

// Blanks, tabs and line breaks, as the program trims the reference; the index
// is built on the very same expression, so the lookup uses it.
#define ERP_TRIMMED_REFERENCE "TRIM(conversion_reference, ' ' || char(9, 10, 13))"

namespace erp {

Rows ServiceJobCardLinkStore::getServiceJobCardsByMobileNumber(const QString &mobileNumber)
{
    if (mobileNumber.isEmpty())
        return {};
    return m_database.rawQuery(
        QStringLiteral("SELECT * FROM service_job_cards WHERE mobile_number = ? ORDER BY id DESC"), {mobileNumber});
}

std::optional<Row> ServiceJobCardLinkStore::getLinkedServiceQuotation(const QString &jobCardNumber)
{
    const QString number = jobCardNumber.trimmed();
    if (number.isEmpty())
        return std::nullopt;
    // Compared with = so case and every other character count.
    return RowValue::first(
        m_database.rawQuery(QStringLiteral("SELECT * FROM quotations WHERE " ERP_TRIMMED_REFERENCE " = ? "
                                           "AND (LOWER(TRIM(COALESCE(conversion_type, ''))) = 'service' "
                                           "OR LOWER(TRIM(COALESCE(status, ''))) = 'service') "
                                           "ORDER BY id DESC LIMIT 1"),
                            {number}));
}

QString ServiceJobCardLinkStore::trimmedReference()
{
    return QStringLiteral(ERP_TRIMMED_REFERENCE);
}

} // namespace erp
