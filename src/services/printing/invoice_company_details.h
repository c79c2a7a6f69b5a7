#pragma once

#include "services/printing/invoice_payment_details.h"

#include <QString>

namespace erp {

class CompanyIdentity;

// The selling branch's own letterhead values. Each one, when not blank,
// replaces the company profile's value of the same kind.
struct InvoiceBranchDetails {
    QString address;
    QString phone;
    QString gstin;
};

// Everything about the seller that an invoice prints: the company profile,
// the selling branch and the payment details. Filled by the caller (from the
// company identity and the payment settings), so the printer reads nothing.
struct InvoiceCompanyDetails {
    QString businessName;
    QString address;
    QString gstin;
    QString phone;
    QString email;
    InvoiceBranchDetails branch;
    InvoicePaymentDetails payment;
    // The town the head office's bills print under; blank: none.
    QString headOfficeTown;

    // The seller as the identity knows it for one branch: the business name
    // and e-mail of the company, the branch's address, phone and GSTIN (each
    // falling back to the company's when the branch has none, or when the
    // name matches no active branch), and the payment details.
    static InvoiceCompanyDetails forBranch(const CompanyIdentity &identity, const QString &branch,
                                           const InvoicePaymentDetails &payment);

    // The business name trimmed; "Your Business" when blank.
    QString displayBusinessName() const;
    // The branch's value when it is not blank, else the profile's; trimmed.
    QString letterheadAddress() const;
    QString letterheadPhone() const;
    QString letterheadGstin() const;
    // The e-mail address trimmed.
    QString letterheadEmail() const;
};

} // namespace erp
