/*
 * Composes the invoice text and the completed job card text from row maps, as a list of lines
 * joined by newlines. Plain fields go through the two local helpers, while the received amount and
 * the payment status come from the public methods, so other callers of those get the same figures
 * as the message. Empty list entries become the blank lines between sections.
 */
#include "models/service/service_whatsapp_messages.h"

#include "models/service/service_job_card_display.h"
#include "models/service/service_job_card_notes.h"
#include "utils/money_text.h"
#include "utils/row_value.h"

#include <QStringList>

namespace erp {

namespace {

QString text(const QVariantMap &row, const char *key)
{
    return RowValue::text(row, QLatin1String(key));
}

QString amount(const QVariantMap &row, const char *key)
{
    return MoneyText::screen(RowValue::real(row, QLatin1String(key)));
}

} // namespace

double ServiceWhatsAppMessages::receivedAmount(const QVariantMap &bill)
{
    // One column is chosen and the two are never added: a bill with both present counts
    // received_amount alone.
    const QString key = RowValue::isPresent(bill, QStringLiteral("received_amount")) ? QStringLiteral("received_amount")
                                                                                     : QStringLiteral("advance_paid");
    return RowValue::real(bill, key);
}

QString ServiceWhatsAppMessages::paymentStatus(const QVariantMap &bill)
{
    // A status stored on the bill wins even when its balance would suggest another one.
    if (RowValue::isPresent(bill, QStringLiteral("payment_status")))
        return text(bill, "payment_status");
    const double balance = RowValue::real(bill, QStringLiteral("balance_amount"));
    // The balance is tested before the receipts, so a bill with nothing to pay reads PAID even if
    // nothing was received. With a balance of 500, a receipt of 200 gives PARTIAL and a receipt of
    // 0 gives DUE.
    if (balance <= 0)
        return QStringLiteral("PAID");
    return receivedAmount(bill) > 0 ? QStringLiteral("PARTIAL") : QStringLiteral("DUE");
}

QString ServiceWhatsAppMessages::invoiceMessage(const QString &businessName, const QVariantMap &jobCard,
                                                const QVariantMap &bill)
{
    // The name on the bill takes precedence; the job card's name is used when the bill has none.
    QString customer = text(bill, "customer_name");
    if (!RowValue::isPresent(bill, QStringLiteral("customer_name")))
        customer = text(jobCard, "customer_name");
    const QStringList lines{
        businessName + QStringLiteral(" - INVOICE"),
        QString(),
        QStringLiteral("Invoice No: ") + RowValue::trimmedText(jobCard, QStringLiteral("invoice_number")),
        QStringLiteral("Job Card No: ") + text(jobCard, "job_card_number"),
        QStringLiteral("Customer: ") + customer,
        QStringLiteral("Mobile: ") + RowValue::trimmedText(jobCard, QStringLiteral("mobile_number")),
        QString(),
        QStringLiteral("Invoice Total: ") + amount(bill, "grand_total"),
        QStringLiteral("Received: ") + MoneyText::screen(receivedAmount(bill)),
        QStringLiteral("Balance: ") + amount(bill, "balance_amount"),
        QStringLiteral("Payment Status: ") + paymentStatus(bill),
        QString(),
        QStringLiteral("Thank you for choosing ") + businessName + QLatin1Char('.'),
    };
    return lines.join(QLatin1Char('\n'));
}

QString ServiceWhatsAppMessages::completedJobCardMessage(const QString &businessName, const QVariantMap &jobCard)
{
    QStringList lines{
        businessName + QStringLiteral(" - SERVICE JOB COMPLETED"),
        QString(),
        QStringLiteral("Job Card No: ") + text(jobCard, "job_card_number"),
        QStringLiteral("Customer: ") + text(jobCard, "customer_name"),
        QStringLiteral("Mobile: ") + RowValue::trimmedText(jobCard, QStringLiteral("mobile_number")),
        QStringLiteral("Category: ") + text(jobCard, "service_category"),
        QStringLiteral("Job Type: ") + ServiceJobCardDisplay::jobType(jobCard),
        QStringLiteral("Product / Project: ") + text(jobCard, "product_or_project"),
    };
    // The serial number is the one line left out when empty. An empty technician keeps its line
    // and shows "-".
    const QString serial = text(jobCard, "serial_number");
    if (!serial.isEmpty())
        lines.append(QStringLiteral("Serial Number: ") + serial);
    const QString technician = text(jobCard, "technician");
    // The status line in this block is fixed text and the card's own status is not read, so the
    // caller must pass a card that is really completed.
    lines += QStringList{
        QString(),
        QStringLiteral("Complaint / Requirement:"),
        text(jobCard, "complaint"),
        QString(),
        QStringLiteral("Technician: ") + (technician.isEmpty() ? QStringLiteral("-") : technician),
        QString(),
        QStringLiteral("Estimate Amount: ") + amount(jobCard, "estimate_amount"),
        QStringLiteral("Advance Amount: ") + amount(jobCard, "advance_amount"),
        QStringLiteral("Balance Amount: ") + amount(jobCard, "balance_amount"),
        QString(),
        QStringLiteral("Service Status: Completed"),
        QString(),
        completedNotesForMessage(text(jobCard, "notes")),
        QString(),
        QStringLiteral("Thank you for choosing ") + businessName + QLatin1Char('.'),
    };
    return lines.join(QLatin1Char('\n'));
}

QString ServiceWhatsAppMessages::completedNotesForMessage(const QString &notes)
{
    // The result goes into the message as a single list entry, so line breaks inside it reach the
    // final text unchanged.
    return ServiceJobCardNotes::completionMessage(notes);
}

} // namespace erp
