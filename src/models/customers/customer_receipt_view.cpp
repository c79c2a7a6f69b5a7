/*
 * Builds read-only receipt rows for money that bills show as received but no receipt explains. The
 * reconcile method turns raw rows into receipt sums, history per bill and typed bills, then passes
 * them to derive. That runs one Deriver over the bills, which subtracts the receipts, uses up
 * history rows and puts what is left on the bill itself. The finished rows go out through a
 * callback, so derive stores none of them.
 */
#include "models/customers/customer_receipt_view.h"

#include "utils/app_date.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace erp {

namespace {

// Whether a stored date reads as the application reads typed dates: ISO
// first, then the day-first forms older screens stored.
bool readsAsDate(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    // Typed date values are judged by their own validity; only other values go through the text
    // forms below.
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return value.toDateTime().isValid();
    if (value.metaType() == QMetaType::fromType<QDate>())
        return value.toDate().isValid();
    const QString text = value.toString().trimmed();
    // An empty text, "-" and "null" in any case stand for no date, so they are refused before
    // parsing.
    if (text.isEmpty() || text == QLatin1String("-") || text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return false;
    if (IsoDate::parseDateTime(text))
        return true;
    return AppDate::dayFirst(text).has_value();
}

QVariant modeOrCash(const QVariant &mode)
{
    // Only a missing or null mode becomes "Cash"; an empty text that is not null is passed on.
    if (!mode.isValid() || mode.isNull())
        return QStringLiteral("Cash");
    return mode;
}

} // namespace

CustomerReceiptView::Bill CustomerReceiptView::Bill::fromMap(const QVariantMap &bill)
{
    Bill out;
    out.id = Lenient::toInt(bill.value(QStringLiteral("id")));
    out.cancelled = isCancelled(bill.value(QStringLiteral("bill_status")));
    // The two columns can hold the same money, so adding them would count it twice: 500 in both
    // gives 500, not 1000.
    out.received = std::max(Lenient::toDouble(bill.value(QStringLiteral("advance_paid"))),
                            Lenient::toDouble(bill.value(QStringLiteral("received_amount"))));
    out.customerId = bill.value(QStringLiteral("customer_id"));
    out.branch = bill.value(QStringLiteral("branch"));
    out.financialYear = bill.value(QStringLiteral("financial_year"));
    out.billNumber = bill.value(QStringLiteral("bill_number"));
    out.paymentDate = bill.value(QStringLiteral("payment_date"));
    out.paymentMode = bill.value(QStringLiteral("payment_mode"));
    out.billDate = bill.value(QStringLiteral("bill_date"));
    return out;
}

bool CustomerReceiptView::isCancelled(const QVariant &status)
{
    return Lenient::toText(status).trimmed().toUpper() == QLatin1String("CANCELLED");
}

void CustomerReceiptView::addHistory(HistoryByBill &history, qint64 billId, History row)
{
    // Dropping the row here also leaves the bill without an entry, so a bill with no positive
    // history goes straight to the row built from the bill.
    if (row.amount > 0.0)
        history[billId].push_back(std::move(row));
}

QList<QVariantMap> CustomerReceiptView::reconcile(const QList<QVariantMap> &payments, const QList<QVariantMap> &bills,
                                                  const QList<QVariantMap> &historyRows)
{
    // Built without a largest id, so here every sum is kept in the hash.
    ReceiptSums receipted;
    for (const QVariantMap &payment : payments)
        receipted.add(Lenient::toInt(payment.value(QStringLiteral("bill_id"))),
                      Lenient::toDouble(payment.value(QStringLiteral("amount"))));

    HistoryByBill history;
    for (const QVariantMap &row : historyRows) {
        addHistory(history, Lenient::toInt(row.value(QStringLiteral("bill_id"))),
                   History{Lenient::toInt(row.value(QStringLiteral("id"))),
                           Lenient::toDouble(row.value(QStringLiteral("payment_amount"))),
                           row.value(QStringLiteral("payment_date")), row.value(QStringLiteral("payment_mode"))});
    }

    std::vector<Bill> read;
    read.reserve(static_cast<std::size_t>(bills.size()));
    for (const QVariantMap &bill : bills)
        read.push_back(Bill::fromMap(bill));

    // The stored payments come first and unchanged; derived rows are added after them in the order
    // of the bills.
    QList<QVariantMap> result = payments;
    // For a bill with 1000 received and receipts of 300, 700 is left to explain. History rows 7
    // (500) and 4 (400) then give rows of 500 and 200, the second cut to what remains, and no row
    // is made for the bill itself.
    derive(receipted, read, history, [&result](CustomerCashFlowRow &&row) { result.append(row.toMap()); });
    return result;
}

// The array has one slot more than the largest id, so that an id is its own index: 5 gives slots 0
// to 5. The limit of 2^26 slots holds it to 512 MiB of doubles.
CustomerReceiptView::ReceiptSums::ReceiptSums(qint64 largestBillId)
{
    // A file whose ids run far beyond its rows keeps them in the hash.
    if (largestBillId > 0 && largestBillId < (qint64(1) << 26))
        m_byId.assign(std::size_t(largestBillId) + 1, 0.0);
}

void CustomerReceiptView::ReceiptSums::add(qint64 billId, double amount)
{
    // A receipt without a bill sums under 0, which the array holds too.
    if (billId >= 0 && billId < qint64(m_byId.size()))
        m_byId[std::size_t(billId)] += amount;
    else
        m_other[billId] += amount;
}

double CustomerReceiptView::ReceiptSums::value(qint64 billId) const
{
    // The range test must stay the same as in add, or a sum would be looked for in the wrong
    // store. Negative ids are kept in the hash.
    if (billId >= 0 && billId < qint64(m_byId.size()))
        return m_byId[std::size_t(billId)];
    return m_other.value(billId, 0.0);
}

void CustomerReceiptView::derive(const ReceiptSums &receipted, const std::vector<Bill> &bills,
                                 const HistoryByBill &history,
                                 const std::function<void(CustomerCashFlowRow &&)> &derived)
{
    // The deriver holds references to the sums and the history, so both must outlive it.
    Deriver deriver(receipted, history);
    for (const Bill &bill : bills)
        deriver.add(bill, derived);
}

bool CustomerReceiptView::Deriver::readable(const QVariant &date)
{
    // Bills in stored order mostly repeat the date of the bill before.
    const QString text = date.toString();
    // Two caches work here: the last text avoids even a hash look-up, and the hash avoids parsing
    // a date seen earlier. m_hasLast tells a judged empty text from the initial empty m_lastDate.
    if (!m_hasLast || text != m_lastDate) {
        auto judged = m_readable.constFind(text);
        if (judged == m_readable.cend())
            judged = m_readable.insert(text, readsAsDate(date));
        m_lastDate = text;
        m_lastReadable = *judged;
        m_hasLast = true;
    }
    return m_lastReadable;
}

CustomerCashFlowRow CustomerReceiptView::Deriver::row(const Bill &bill, double amount, const QVariant &date,
                                                      const QVariant &mode, const char *kind, qint64 id)
{
    CustomerCashFlowRow row;
    row.billId = bill.id;
    row.customerId = Lenient::toInt(bill.customerId);
    row.branch = bill.branch;
    row.financialYear = bill.financialYear;
    row.amount = amount;
    row.paymentDate = date;
    row.paymentMode = modeOrCash(mode);
    // A derived row has no receipt of its own, so the bill's number stands in as both receipt and
    // reference number.
    row.receiptNumber = bill.billNumber;
    row.referenceNumber = bill.billNumber;
    static const QString kNotes = QStringLiteral("Legacy invoice receipt (read-only)");
    row.notes = kNotes;
    // "bill:<id>" or "history:<id>", written in one go.
    char source[40];
    const std::size_t kindLength = std::strlen(kind);
    std::memcpy(source, kind, kindLength);
    // The longest result is "history:" with a 20-character id, 28 in all, so the 40 bytes suffice.
    // No closing zero is written, which is why the length is passed below: "history:" with id 42
    // gives 10 characters.
    const char *end = std::to_chars(source + kindLength, source + sizeof source, id).ptr;
    row.derivedSource = QString::fromLatin1(source, end - source);
    return row;
}

} // namespace erp
