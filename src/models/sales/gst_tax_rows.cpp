#include "models/sales/gst_tax_rows.h"

#include "utils/money.h"

namespace erp {

bool GstTaxRows::shows(double amount)
{
    return Money::toPaise(amount) != 0;
}

QList<GstTaxRows::Row> GstTaxRows::rows(double cgst, double sgst, double igst)
{
    const bool interState = shows(igst);
    QList<Row> rows;
    if (!interState || shows(cgst) || shows(sgst))
        rows << Row{QStringLiteral("CGST"), cgst} << Row{QStringLiteral("SGST"), sgst};
    if (interState)
        rows << Row{QStringLiteral("IGST"), igst};
    return rows;
}

QString GstTaxRows::rateHeading(double igst)
{
    return shows(igst) ? QStringLiteral("IGST") : QStringLiteral("GST");
}

} // namespace erp
