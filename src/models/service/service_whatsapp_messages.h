#pragma once

#include <QString>
#include <QVariantMap>

namespace erp {

// The two texts a job card sends to its customer: the invoice summary and
// the completed job card with its checklist. Pure: the rows come in, the
// text goes out.
class ServiceWhatsAppMessages {
public:
    // `jobCard` is a service_job_cards row, `bill` the bills row of its
    // invoice number.
    static QString invoiceMessage(const QString &businessName, const QVariantMap &jobCard, const QVariantMap &bill);
    static QString completedJobCardMessage(const QString &businessName, const QVariantMap &jobCard);

    // The bill's own payment status when it has one; else PAID, PARTIAL or
    // DUE from its balance and what was received.
    static QString paymentStatus(const QVariantMap &bill);
    // received_amount, or advance_paid when the bill has no received amount.
    static double receivedAmount(const QVariantMap &bill);
    // The completion section of the completed message, from the card's notes.
    static QString completedNotesForMessage(const QString &notes);
};

} // namespace erp
