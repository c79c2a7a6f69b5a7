/*
 * Gathers the seller's details for an invoice and settles which address, phone and GSTIN the
 * letterhead shows, with blanks trimmed away on reading.
 */
#include "services/printing/invoice_company_details.h"

#include "models/company/company_identity.h"

namespace erp {

namespace {

// Text of spaces alone counts as blank: "  " and " Main Road " give "Main Road". When both are
// blank the result is empty.
QString firstNonBlank(const QString &preferred, const QString &fallback)
{
    const QString own = preferred.trimmed();
    return own.isEmpty() ? fallback.trimmed() : own;
}

} // namespace

InvoiceCompanyDetails InvoiceCompanyDetails::forBranch(const CompanyIdentity &identity, const QString &branch,
                                                       const InvoicePaymentDetails &payment)
{
    // The `branch` member stays empty here, so the letterhead getters fall through to the fields
    // set below. A caller that fills `branch` afterwards overrides them one by one.
    InvoiceCompanyDetails details;
    details.businessName = identity.businessName();
    details.email = identity.email();
    // The identity already falls back field by field, so the branch's own
    // values are the letterhead's.
    details.address = identity.branchAddress(branch);
    details.phone = identity.branchPhone(branch);
    details.gstin = identity.branchGstin(branch);
    details.payment = payment;
    details.headOfficeTown = identity.headOfficeCity();
    return details;
}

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
