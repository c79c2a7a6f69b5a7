#include "services/printing/invoice_company_details.h"

namespace erp {

namespace {

QString firstNonBlank(const QString &preferred, const QString &fallback)
{
    const QString own = preferred.trimmed();
    return own.isEmpty() ? fallback.trimmed() : own;
}

} // namespace

QString InvoiceCompanyDetails::displayBusinessName() const
{
    const QString name = businessName.trimmed();
    return name.isEmpty() ? QStringLiteral("Your Business") : name;
}

QString InvoiceCompanyDetails::letterheadAddress() const
{
    return firstNonBlank(branch.address, address);
}

QString InvoiceCompanyDetails::letterheadPhone() const
{
    return firstNonBlank(branch.phone, phone);
}

QString InvoiceCompanyDetails::letterheadGstin() const
{
    return firstNonBlank(branch.gstin, gstin);
}

QString InvoiceCompanyDetails::letterheadEmail() const
{
    return email.trimmed();
}

} // namespace erp
