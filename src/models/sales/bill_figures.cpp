/*
 * Derives a bill's totals, tax and payment state from its lines and the typed received amount. The
 * constructor does all the summing once; the other methods only read those sums, so a changed line
 * needs a new object. paymentStatus() compares in whole paise and balance() follows its verdict,
 * which keeps the two in agreement. record() gathers the results into the map that is posted.
 */
#include "models/sales/bill_figures.h"

#include "models/sales/document_number_rules.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/timestamp.h"

#include <cmath>

namespace erp {

BillFigures::BillFigures(const QList<BillItem> &items, const QList<LabourItem> &labour, const QString &billType,
                         const QString &receivedText, const SaleTaxHeads &heads)
    : m_billType(billType), m_gstBill(billType == kGst), m_heads(heads), m_received(parseReceived(receivedText))
{
    // The bill type is passed to taxableAmount() but not to total(), so it can change the subtotal
    // and never the grand total. Tax is summed only on a GST bill.
    for (const BillItem &item : items) {
        m_subtotal += item.taxableAmount(m_gstBill);
        m_grandTotal += item.total();
        if (m_gstBill)
            m_gst += item.gstAmount();
    }
    for (const LabourItem &item : labour) {
        m_subtotal += item.taxableAmount(m_gstBill);
        m_grandTotal += item.total();
        if (m_gstBill)
            m_gst += item.gstAmount();
    }
}

QString BillFigures::shown(double amount)
{
    return MoneyText::screen(amount);
}

double BillFigures::parseReceived(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) && value > 0 ? value : 0.0;
}

double BillFigures::balance() const
{
    // The status is asked first so that a remainder under one paisa does not show as owed: 100.00
    // received on 100.004 is PAID, with a balance of 0 instead of 0.004.
    if (paymentStatus() == QLatin1String("PAID"))
        return 0.0;
    const double rest = m_grandTotal - m_received;
    return rest > 0 ? rest : 0.0;
}

QString BillFigures::paymentStatus() const
{
    // Tested before the comparison, so a bill with nothing received is DUE even when its total is
    // 0.
    if (m_received <= 0)
        return QStringLiteral("DUE");
    return Money::toPaise(m_received) >= Money::toPaise(m_grandTotal) ? QStringLiteral("PAID")
                                                                      : QStringLiteral("PARTIAL");
}

bool BillFigures::receivedExceedsTotal() const
{
    return Money::toPaise(m_received) > Money::toPaise(m_grandTotal);
}

QVariantMap BillFigures::record(const QString &branch, const QDateTime &billDate, const QString &paymentMode) const
{
    // Milliseconds are scaled to the microseconds the formatter takes. The same text serves as
    // bill date and payment date, so the two cannot differ.
    const QString date = Timestamp::fromMicroseconds(billDate.toMSecsSinceEpoch() * 1000);
    QVariantMap bill;
    bill.insert(QStringLiteral("bill_type"), m_billType);
    bill.insert(QStringLiteral("branch"), branch);
    bill.insert(QStringLiteral("bill_date"), date);
    bill.insert(QStringLiteral("subtotal"), subtotal());
    bill.insert(QStringLiteral("cgst"), cgst());
    bill.insert(QStringLiteral("sgst"), sgst());
    bill.insert(QStringLiteral("igst"), igst());
    // A plain bill has no gst_type key at all, while its tax amounts are still written, as 0.
    if (m_gstBill)
        bill.insert(QStringLiteral("gst_type"), m_heads.gstType());
    bill.insert(QStringLiteral("gst_total"), gstTotal());
    bill.insert(QStringLiteral("grand_total"), grandTotal());
    // Both keys carry the same received amount and must be changed together.
    bill.insert(QStringLiteral("advance_paid"), m_received);
    bill.insert(QStringLiteral("received_amount"), m_received);
    bill.insert(QStringLiteral("balance_amount"), balance());
    bill.insert(QStringLiteral("payment_mode"), paymentMode);
    bill.insert(QStringLiteral("payment_status"), paymentStatus());
    // Without a payment the key is still present but holds a null value.
    bill.insert(QStringLiteral("payment_date"), m_received > 0 ? QVariant(date) : QVariant());
    bill.insert(QStringLiteral("financial_year"), DocumentNumberRules::financialYearFor(billDate.date()));
    return bill;
}

} // namespace erp
