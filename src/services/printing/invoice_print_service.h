#pragma once

#include "services/printing/invoice_company_details.h"
#include "services/printing/invoice_document.h"
#include "services/printing/invoice_payment_details.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace erp {

class DatabaseHelper;
class PrintDialogService;
class SessionContext;
class SqlReader;

// Turns one saved sales bill (GST or not, service invoices included) and its
// lines into an A4 invoice PDF, and prints it. The bill and the lines are
// maps keyed like `bills` and `bill_items` rows; the seller comes in as
// InvoiceCompanyDetails, read fresh by the caller for every document.
class InvoicePrintService {
public:
    static inline const QString kPrintJobName = QStringLiteral("Document");

    // The bytes of the finished PDF. Throws ArgumentError for a line whose
    // unit cannot be made canonical, and for a grand total too large to write
    // in words; other missing or malformed values print as empty or 0.
    static QByteArray buildPdf(const QVariantMap &bill, const QString &branch, const QList<QVariantMap> &items,
                               const InvoiceCompanyDetails &company);

    // As above, with the seller read fresh for this document: the session's
    // company identity is reloaded from the database and the payment
    // settings are read, then sellerDetails() fills the letterhead for the
    // branch. Database failures reach the caller.
    static QByteArray buildPdf(const QVariantMap &bill, const QString &branch, const QList<QVariantMap> &items,
                               SessionContext &session, DatabaseHelper &helper);
    static void printBill(const QVariantMap &bill, const QString &branch, const QList<QVariantMap> &items,
                          SessionContext &session, DatabaseHelper &helper, PrintDialogService &printDialog);
    // Reloads the company identity into the session and reads the payment
    // details; answers the seller of a document of this branch.
    static InvoiceCompanyDetails sellerDetails(SessionContext &session, DatabaseHelper &helper, const QString &branch);

    // Builds the PDF, then hands it to the print dialog as the A4 job
    // "Document". Returns when the dialog is done.
    static void printBill(const QVariantMap &bill, const QString &branch, const QList<QVariantMap> &items,
                          const InvoiceCompanyDetails &company, PrintDialogService &printDialog);

    // The payment details of the first `payment_settings` row (lowest id);
    // all empty when there is no row. Database failures reach the caller.
    static InvoicePaymentDetails loadPaymentDetails(const SqlReader &db);

    // Every text the invoice prints, worked out from the inputs.
    static InvoiceDocument document(const QVariantMap &bill, const QString &branch, const QList<QVariantMap> &items,
                                    const InvoiceCompanyDetails &company);
};

} // namespace erp
