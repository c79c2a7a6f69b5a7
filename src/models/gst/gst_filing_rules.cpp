#include "models/gst/gst_filing_rules.h"

#include "models/reports/report_row_rules.h"
#include "utils/money.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

const QString kBillId = QStringLiteral("bill_id");
const QString kPurchaseBillId = QStringLiteral("purchase_bill_id");
const QString kBillNumber = QStringLiteral("bill_number");
const QString kPurchaseNumber = QStringLiteral("purchase_number");
const QString kHsn = QStringLiteral("hsn_code");
const QString kRate = QStringLiteral("gst_percentage");
const QString kCgst = QStringLiteral("cgst");
const QString kSgst = QStringLiteral("sgst");
const QString kIgst = QStringLiteral("igst");
const QString kMissing = QStringLiteral("MISSING");
const QString kNotValidGstin = QStringLiteral(" is not a valid 15-character GSTIN format.");
const QString kNoHsn = QStringLiteral(" has GST but no HSN/SAC.");

double lineTax(const QVariantMap &item)
{
    return GstFilingRules::number(item.value(kCgst)) + GstFilingRules::number(item.value(kSgst)) +
           GstFilingRules::number(item.value(kIgst));
}

QString productOf(const QVariantMap &item)
{
    const QVariant name = item.value(QStringLiteral("product_name"));
    return Lenient::isPresent(name) ? GstFilingRules::text(name) : QStringLiteral("Item");
}

QString upperTrimmed(const QVariant &value)
{
    return GstFilingRules::text(value).trimmed().toUpper();
}

// Keys counted more than once, in order of first appearance.
struct KeyCounter {
    QHash<QString, int> counts;
    QStringList order;
    void add(const QString &key)
    {
        int &count = counts[key];
        if (count++ == 0)
            order.append(key);
    }
};

QString purchaseKey(const QVariantMap &purchase)
{
    const QString gstin = GstFilingRules::normalizeGstin(purchase.value(QStringLiteral("supplier_gstin")));
    const QString invoice =
        GstFilingRules::normalizeInvoiceNumber(purchase.value(QStringLiteral("supplier_invoice_number")));
    if (gstin.isEmpty() || invoice.isEmpty())
        return {};
    return gstin + QLatin1Char('|') + invoice;
}

} // namespace

double GstFilingRules::number(const QVariant &value)
{
    return ReportRowRules::n(value);
}

qint64 GstFilingRules::id(const QVariant &value)
{
    return ReportRowRules::id(value);
}

QString GstFilingRules::text(const QVariant &value)
{
    return Lenient::isPresent(value) ? Lenient::toText(value) : QString();
}

QString GstFilingRules::fixed2(double value)
{
    const QString written = QString::number(value, 'f', 2);
    // A tiny negative rounds to "-0.00"; nobody means that.
    return written == QLatin1String("-0.00") ? QStringLiteral("0.00") : written;
}

QString GstFilingRules::normalizeGstin(const QVariant &value)
{
    if (!Lenient::isPresent(value))
        return {};
    return text(value).trimmed().toUpper().remove(QLatin1Char(' '));
}

QString GstFilingRules::normalizeInvoiceNumber(const QVariant &value)
{
    if (!Lenient::isPresent(value))
        return {};
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    return text(value).trimmed().toUpper().remove(whiteSpace);
}

bool GstFilingRules::isValidGstin(const QVariant &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]$"));
    const QString gstin = normalizeGstin(value);
    return !gstin.isEmpty() && pattern.match(gstin).hasMatch();
}

bool GstFilingRules::isCancelled(const QVariantMap &row)
{
    return !ReportRowRules::active(row.value(QStringLiteral("bill_status")));
}

bool GstFilingRules::isGstInvoice(const QVariantMap &bill)
{
    return upperTrimmed(bill.value(QStringLiteral("bill_type"))) == QLatin1String("GST");
}

bool GstFilingRules::isGstPurchase(const QVariantMap &purchase)
{
    const QString type = upperTrimmed(purchase.value(QStringLiteral("bill_type")));
    if (!type.isEmpty())
        return type == QLatin1String("GST");
    return number(purchase.value(QStringLiteral("gst_total"))) > 0;
}

QString GstFilingRules::salesClass(const QVariantMap &bill)
{
    return normalizeGstin(bill.value(QStringLiteral("customer_gst"))).isEmpty() ? QStringLiteral("B2C")
                                                                                : QStringLiteral("B2B");
}

GstTaxTotals GstFilingRules::taxTotals(const GstRows &items)
{
    GstTaxTotals totals;
    for (const QVariantMap &item : items) {
        totals.taxable += number(item.value(QStringLiteral("taxable_amount")));
        totals.cgst += number(item.value(kCgst));
        totals.sgst += number(item.value(kSgst));
        totals.igst += number(item.value(kIgst));
        totals.total += number(item.value(QStringLiteral("total")));
    }
    totals.gst = totals.cgst + totals.sgst + totals.igst;
    return totals;
}

QList<GstHsnRow> GstFilingRules::hsnSummary(const GstRows &items)
{
    QList<GstHsnRow> rows;
    QHash<QString, qsizetype> byKey;
    for (const QVariantMap &item : items) {
        QString hsn = text(item.value(kHsn)).trimmed();
        if (hsn.isEmpty())
            hsn = kMissing;
        const double rate = number(item.value(kRate));
        const QString key = hsn + QLatin1Char('|') + fixed2(rate);
        auto found = byKey.constFind(key);
        if (found == byKey.cend()) {
            found = byKey.insert(key, rows.size());
            GstHsnRow fresh;
            fresh.hsnCode = hsn;
            fresh.gstPercentage = rate;
            rows.append(fresh);
        }
        GstHsnRow &row = rows[*found];
        row.quantity += number(item.value(QStringLiteral("quantity")));
        row.taxableAmount += number(item.value(QStringLiteral("taxable_amount")));
        row.cgst += number(item.value(kCgst));
        row.sgst += number(item.value(kSgst));
        row.igst += number(item.value(kIgst));
        row.gstTotal = row.cgst + row.sgst + row.igst;
        row.total += number(item.value(QStringLiteral("total")));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const GstHsnRow &a, const GstHsnRow &b) {
        const int order = QString::compare(a.hsnCode, b.hsnCode, Qt::CaseSensitive);
        return order != 0 ? order < 0 : a.gstPercentage < b.gstPercentage;
    });
    return rows;
}

QList<GstIssue> GstFilingRules::validationIssues(const GstRows &bills, const GstRows &billItems,
                                                 const GstRows &purchases, const GstRows &purchaseItems)
{
    GstRows activeBills;
    GstRows activePurchases;
    QHash<qint64, qsizetype> billIndex;
    QHash<qint64, qsizetype> purchaseIndex;
    for (const QVariantMap &bill : bills) {
        if (isCancelled(bill))
            continue;
        billIndex.insert(id(bill.value(QStringLiteral("id"))), activeBills.size());
        activeBills.append(bill);
    }
    for (const QVariantMap &purchase : purchases) {
        if (isCancelled(purchase))
            continue;
        purchaseIndex.insert(id(purchase.value(QStringLiteral("id"))), activePurchases.size());
        activePurchases.append(purchase);
    }

    QList<GstIssue> issues;
    KeyCounter billNumbers;
    for (const QVariantMap &bill : std::as_const(activeBills)) {
        const QString gstin = normalizeGstin(bill.value(QStringLiteral("customer_gst")));
        if (!gstin.isEmpty() && !isValidGstin(gstin))
            issues.append({kError, QStringLiteral("Invalid customer GSTIN"), text(bill.value(kBillNumber)),
                           gstin + kNotValidGstin});
        const QString number = normalizeInvoiceNumber(bill.value(kBillNumber));
        if (!number.isEmpty())
            billNumbers.add(number);
    }
    for (const QString &number : std::as_const(billNumbers.order)) {
        const int count = billNumbers.counts.value(number);
        if (count > 1)
            issues.append({kError, QStringLiteral("Duplicate sales invoice number"), number,
                           QString::number(count) + QStringLiteral(" active invoices use this invoice number.")});
    }
    for (const QVariantMap &item : billItems) {
        const auto bill = billIndex.constFind(id(item.value(kBillId)));
        if (bill == billIndex.cend())
            continue;
        const QString reference = text(activeBills.at(*bill).value(kBillNumber));
        const double rate = number(item.value(kRate));
        const double tax = lineTax(item);
        if ((rate > 0 || tax > 0) && text(item.value(kHsn)).trimmed().isEmpty())
            issues.append({kError, kMissingHsn, reference, productOf(item) + kNoHsn});
        if (rate > 0) {
            const double expected = number(item.value(QStringLiteral("taxable_amount"))) * rate / 100.0;
            if (std::fabs(expected - tax) > 1.0)
                issues.append({kWarning, QStringLiteral("GST amount/rate mismatch"), reference,
                               productOf(item) + QStringLiteral(": expected tax ") + fixed2(expected) +
                                   QStringLiteral(" at ") + fixed2(rate) + QStringLiteral("%, found ") + fixed2(tax) +
                                   QLatin1Char('.')});
        }
    }

    KeyCounter supplierInvoices;
    for (const QVariantMap &purchase : std::as_const(activePurchases)) {
        const QString gstin = normalizeGstin(purchase.value(QStringLiteral("supplier_gstin")));
        if (!gstin.isEmpty() && !isValidGstin(gstin))
            issues.append({kError, QStringLiteral("Invalid supplier GSTIN"), text(purchase.value(kPurchaseNumber)),
                           gstin + kNotValidGstin});
        const QString key = purchaseKey(purchase);
        if (!key.isEmpty())
            supplierInvoices.add(key);
    }
    for (const QString &key : std::as_const(supplierInvoices.order)) {
        const int count = supplierInvoices.counts.value(key);
        if (count > 1) {
            QString reference = key;
            reference.replace(reference.indexOf(QLatin1Char('|')), 1, QStringLiteral(" / "));
            issues.append({kError, QStringLiteral("Duplicate supplier invoice"), reference,
                           QString::number(count) +
                               QStringLiteral(" active purchase bills use this GSTIN/invoice combination.")});
        }
    }
    for (const QVariantMap &item : purchaseItems) {
        const auto purchase = purchaseIndex.constFind(id(item.value(kPurchaseBillId)));
        if (purchase == purchaseIndex.cend())
            continue;
        if ((number(item.value(kRate)) > 0 || lineTax(item) > 0) && text(item.value(kHsn)).trimmed().isEmpty())
            issues.append({kWarning, QStringLiteral("Purchase HSN missing"),
                           text(activePurchases.at(*purchase).value(kPurchaseNumber)), productOf(item) + kNoHsn});
    }

    issues.append({kInfo, QStringLiteral("Place of supply review"), QStringLiteral("Manual check"),
                   QStringLiteral("Place of supply/state is not stored as a dedicated field in the current ERP. "
                                  "Review interstate supplies/IGST before filing.")});
    return issues;
}

QList<GstReconciliation> GstFilingRules::reconcile2B(const GstRows &importedRows, const GstRows &purchases,
                                                     const GstRows &purchaseItems)
{
    QHash<qint64, GstRows> itemsByPurchase;
    for (const QVariantMap &item : purchaseItems)
        itemsByPurchase[id(item.value(kPurchaseBillId))].append(item);

    GstRows erpRows;
    QStringList erpKeys;
    QHash<QString, qsizetype> erpIndex;
    for (const QVariantMap &purchase : purchases) {
        if (isCancelled(purchase))
            continue;
        const QString key = purchaseKey(purchase);
        if (key.isEmpty())
            continue;
        const GstTaxTotals totals = taxTotals(itemsByPurchase.value(id(purchase.value(QStringLiteral("id")))));
        QVariantMap row = purchase;
        row.insert(QStringLiteral("gstin"), normalizeGstin(purchase.value(QStringLiteral("supplier_gstin"))));
        row.insert(QStringLiteral("invoice_number"),
                   normalizeInvoiceNumber(purchase.value(QStringLiteral("supplier_invoice_number"))));
        row.insert(QStringLiteral("taxable_value"), totals.taxable);
        row.insert(kCgst, totals.cgst);
        row.insert(kSgst, totals.sgst);
        row.insert(kIgst, totals.igst);
        row.insert(QStringLiteral("gst_total"), totals.gst);
        row.insert(QStringLiteral("invoice_value"), number(purchase.value(QStringLiteral("grand_total"))));
        const auto found = erpIndex.constFind(key);
        if (found != erpIndex.cend()) {
            erpRows[*found] = row;
        } else {
            erpIndex.insert(key, erpRows.size());
            erpRows.append(row);
            erpKeys.append(key);
        }
    }

    auto importKey = [](const QVariantMap &row) {
        return normalizeGstin(row.value(QStringLiteral("gstin"))) + QLatin1Char('|') +
               normalizeInvoiceNumber(row.value(QStringLiteral("invoice_number")));
    };
    QHash<QString, int> importCounts;
    for (const QVariantMap &row : importedRows) {
        const QString key = importKey(row);
        if (key != QLatin1String("|"))
            ++importCounts[key];
    }

    QList<GstReconciliation> results;
    QSet<QString> seen;
    for (const QVariantMap &row : importedRows) {
        QVariantMap imported = row;
        imported.insert(QStringLiteral("gstin"), normalizeGstin(row.value(QStringLiteral("gstin"))));
        imported.insert(QStringLiteral("invoice_number"),
                        normalizeInvoiceNumber(row.value(QStringLiteral("invoice_number"))));
        const QString key = importKey(row);
        std::optional<QVariantMap> erp;
        const auto found = erpIndex.constFind(key);
        if (found != erpIndex.cend()) {
            erp = erpRows.at(*found);
            seen.insert(key);
        }
        GstReconciliation result{{}, {}, key, imported, erp};
        if (importCounts.value(key) >= 2) {
            result.status = QStringLiteral("Duplicate");
            result.message = QStringLiteral("The imported 2B file contains this GSTIN/invoice more than once.");
        } else if (!erp) {
            result.status = QStringLiteral("Missing in ERP");
            result.message =
                QStringLiteral("Invoice is present in imported 2B data but no matching Purchase Bill exists.");
        } else {
            const double taxableDiff = std::fabs(number(erp->value(QStringLiteral("taxable_value"))) -
                                                 number(row.value(QStringLiteral("taxable_value"))));
            const double valueDiff = std::fabs(number(erp->value(QStringLiteral("invoice_value"))) -
                                               number(row.value(QStringLiteral("invoice_value"))));
            const double gstDiff = std::fabs(number(erp->value(QStringLiteral("gst_total"))) - lineTax(row));
            if (gstDiff > 1.0) {
                result.status = QStringLiteral("GST mismatch");
                result.message = QStringLiteral("GST differs by ") + fixed2(gstDiff) + QLatin1Char('.');
            } else if (taxableDiff > 1.0 || valueDiff > 1.0) {
                result.status = QStringLiteral("Amount mismatch");
                result.message = QStringLiteral("Taxable/invoice value differs from the Purchase Bill.");
            } else {
                result.status = kMatched;
                result.message = QStringLiteral("GSTIN, invoice number and values match.");
            }
        }
        results.append(result);
    }
    for (qsizetype i = 0; i < erpRows.size(); ++i) {
        const QVariantMap &erp = erpRows.at(i);
        if (seen.contains(erpKeys.at(i)) || number(erp.value(QStringLiteral("gst_total"))) <= 0)
            continue;
        results.append({QStringLiteral("Missing in 2B"),
                        QStringLiteral("Purchase Bill has GST but no matching row was found in imported 2B data."),
                        erpKeys.at(i), std::nullopt, erp});
    }
    return results;
}

} // namespace erp
