#include "models/customers/customer_receipt_view.h"

#include "utils/iso_date.h"
#include "utils/money.h"

#include <QDate>
#include <QHash>

#include <algorithm>

namespace erp {

namespace {

// Amounts at or below this are float noise, not money still to explain.
constexpr double kEpsilon = 0.000001;

// Whether a stored date reads as the application reads typed dates: ISO
// first, then the day-first forms older screens stored.
bool readsAsDate(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return value.toDateTime().isValid();
    if (value.metaType() == QMetaType::fromType<QDate>())
        return value.toDate().isValid();
    const QString text = value.toString().trimmed();
    if (text.isEmpty() || text == QLatin1String("-") || text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return false;
    if (IsoDate::parseDateTime(text))
        return true;
    for (const char *format : {"dd-MM-yyyy", "dd/MM/yyyy", "d-M-yyyy", "d/M/yyyy"}) {
        if (QDate::fromString(text, QString::fromLatin1(format)).isValid())
            return true;
    }
    return false;
}

QVariant modeOrCash(const QVariant &mode)
{
    if (!mode.isValid() || mode.isNull())
        return QStringLiteral("Cash");
    return mode;
}

QVariantMap derivedRow(const QVariantMap &bill, double amount, const QVariant &date, const QVariant &mode,
                       const QString &source)
{
    QVariantMap row;
    row.insert(QStringLiteral("bill_id"), Lenient::toInt(bill.value(QStringLiteral("id"))));
    row.insert(QStringLiteral("customer_id"), Lenient::toInt(bill.value(QStringLiteral("customer_id"))));
    row.insert(QStringLiteral("branch"), bill.value(QStringLiteral("branch")));
    row.insert(QStringLiteral("financial_year"), bill.value(QStringLiteral("financial_year")));
    row.insert(QStringLiteral("amount"), amount);
    row.insert(QStringLiteral("payment_date"), date);
    row.insert(QStringLiteral("payment_mode"), modeOrCash(mode));
    row.insert(QStringLiteral("receipt_number"), bill.value(QStringLiteral("bill_number")));
    row.insert(QStringLiteral("reference_number"), bill.value(QStringLiteral("bill_number")));
    row.insert(QStringLiteral("notes"), QStringLiteral("Legacy invoice receipt (read-only)"));
    row.insert(QStringLiteral("_derived_source"), source);
    return row;
}

} // namespace

QList<QVariantMap> CustomerReceiptView::reconcile(const QList<QVariantMap> &payments, const QList<QVariantMap> &bills,
                                                  const QList<QVariantMap> &historyRows)
{
    QHash<qint64, double> receipted;
    for (const QVariantMap &payment : payments)
        receipted[Lenient::toInt(payment.value(QStringLiteral("bill_id")))] +=
            Lenient::toDouble(payment.value(QStringLiteral("amount")));

    QHash<qint64, QList<QVariantMap>> historyByBill;
    for (const QVariantMap &row : historyRows) {
        if (Lenient::toDouble(row.value(QStringLiteral("payment_amount"))) > 0.0)
            historyByBill[Lenient::toInt(row.value(QStringLiteral("bill_id")))].append(row);
    }

    QList<QVariantMap> result = payments;
    for (const QVariantMap &bill : bills) {
        if (Lenient::toText(bill.value(QStringLiteral("bill_status"))).trimmed().toUpper() ==
            QLatin1String("CANCELLED"))
            continue;
        const qint64 billId = Lenient::toInt(bill.value(QStringLiteral("id")));
        const double billReceived = std::max(Lenient::toDouble(bill.value(QStringLiteral("advance_paid"))),
                                             Lenient::toDouble(bill.value(QStringLiteral("received_amount"))));
        double remaining = billReceived - receipted.value(billId, 0.0);
        if (remaining <= kEpsilon)
            continue;

        // The newest history rows explain the money first.
        QList<QVariantMap> history = historyByBill.value(billId);
        std::stable_sort(history.begin(), history.end(), [](const QVariantMap &a, const QVariantMap &b) {
            return Lenient::toInt(a.value(QStringLiteral("id"))) > Lenient::toInt(b.value(QStringLiteral("id")));
        });
        for (const QVariantMap &row : history) {
            if (remaining <= kEpsilon)
                break;
            const double amount =
                std::clamp(Lenient::toDouble(row.value(QStringLiteral("payment_amount"))), 0.0, remaining);
            result.append(derivedRow(
                bill, amount, row.value(QStringLiteral("payment_date")), row.value(QStringLiteral("payment_mode")),
                QStringLiteral("history:%1").arg(Lenient::toInt(row.value(QStringLiteral("id"))))));
            remaining -= amount;
        }

        if (remaining > kEpsilon) {
            const QVariant paymentDate = bill.value(QStringLiteral("payment_date"));
            result.append(derivedRow(
                bill, remaining, readsAsDate(paymentDate) ? paymentDate : bill.value(QStringLiteral("bill_date")),
                bill.value(QStringLiteral("payment_mode")), QStringLiteral("bill:%1").arg(billId)));
        }
    }
    return result;
}

} // namespace erp
