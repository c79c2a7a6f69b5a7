#include "models/gst/gst_filing_rules.h"

#include "models/gst/gst_line_groups.h"
#include "models/gst/gst_place_of_supply_checks.h"
#include "models/gst/gst_two_b_reconciliation.h"
#include "models/gst/gstin_check.h"
#include "models/reports/report_row_rules.h"
#include "utils/money.h"
#include "utils/money_text.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

const QString kMissing = QStringLiteral("MISSING");
const QString kNotValidGstin = QStringLiteral(" is not a valid 15-character GSTIN format.");
const QString kNoHsn = QStringLiteral(" has GST but no HSN/SAC.");

// A GSTIN of the right form whose check character is wrong: a warning only,
// as such a GSTIN may be kept.
void warnOnCheckCharacter(QList<GstIssue> &issues, const QString &type, const QString &reference, const QString &gstin)
{
    const QString warning = GstinCheck::warning(gstin);
    if (!warning.isEmpty())
        issues.append({GstFilingRules::kWarning, type, reference, gstin + QStringLiteral(": ") + warning});
}

// The bills with both IGST and CGST/SGST on their lines. A bill's lines may
// come summed per HSN/SAC and rate; a sum that holds both heads counts too.
// Few lines carry IGST, so only their bills are looked at again.
QSet<qint64> billsMixingHeads(const GstLines &items)
{
    QSet<qint64> interState;
    for (const GstLine &item : items) {
        if (item.igst > 0)
            interState.insert(item.parentId);
    }
    QSet<qint64> mixed;
    if (interState.isEmpty())
        return mixed;
    for (const GstLine &item : items) {
        if ((item.cgst > 0 || item.sgst > 0) && interState.contains(item.parentId))
            mixed.insert(item.parentId);
    }
    return mixed;
}

QString productOf(const GstLine &item)
{
    return item.hasProductName ? item.productName : QStringLiteral("Item");
}

QString upperTrimmed(const QVariant &value)
{
    return GstFilingRules::text(value).trimmed().toUpper();
}

// Keys with their counts, in order of first appearance: one hash look-up
// per key, as a year holds some 40,000 of them, nearly all distinct.
struct KeyCounter {
    // Each key's place in `order` and `counts`, plus one (0: not seen).
    QHash<QString, qsizetype> places;
    QStringList order;
    QList<int> counts;
    void reserve(qsizetype size)
    {
        places.reserve(size);
        order.reserve(size);
        counts.reserve(size);
    }
    void add(const QString &key)
    {
        qsizetype &place = places[key];
        if (place == 0) {
            order.append(key);
            counts.append(1);
            place = order.size();
        } else {
            ++counts[place - 1];
        }
    }
};

QString purchaseKey(const GstPurchase &purchase)
{
    if (purchase.gstin.isEmpty() || purchase.invoiceNumber.isEmpty())
        return {};
    return purchase.gstin + QLatin1Char('|') + purchase.invoiceNumber;
}

bool inRange(QChar c, char first, char last)
{
    return c.unicode() >= uchar(first) && c.unicode() <= uchar(last);
}

// Only printable ASCII other than the space: no kind of white space at all.
bool plainAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return false;
    }
    return true;
}

// Two digits, five letters, four digits, a letter, a digit 1-9 or a
// letter, "Z", a digit or a letter: 15 ASCII characters.
bool gstinForm(const QString &gstin)
{
    if (gstin.size() != 15)
        return false;
    for (qsizetype i = 0; i < 15; ++i) {
        const QChar c = gstin.at(i);
        const bool digit = inRange(c, '0', '9');
        const bool letter = inRange(c, 'A', 'Z');
        bool ok = false;
        if (i < 2 || (i >= 7 && i < 11))
            ok = digit;
        else if (i < 7 || i == 11)
            ok = letter;
        else if (i == 12)
            ok = inRange(c, '1', '9') || letter;
        else if (i == 13)
            ok = c == QLatin1Char('Z');
        else
            ok = digit || letter;
        if (!ok)
            return false;
    }
    return true;
}

// Tax or a rate but no HSN/SAC code.
bool lacksHsn(const GstLine &item)
{
    return (item.rate > 0 || item.tax() > 0) && item.hsn.isEmpty();
}

// The tax a line's rate gives on its taxable amount.
double expectedTax(const GstLine &item)
{
    return item.taxable * item.rate / 100.0;
}

bool taxOffRate(const GstLine &item)
{
    return item.rate > 0 && std::fabs(expectedTax(item) - item.tax()) > 1.0;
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

bool GstFilingRules::mayNameLine(const GstLine &line)
{
    return lacksHsn(line) || taxOffRate(line);
}

QString GstFilingRules::text(const QVariant &value)
{
    return Lenient::isPresent(value) ? Lenient::toText(value) : QString();
}

QString GstFilingRules::fixed2(double value)
{
    // As every amount is written: rounded to paise, never "-0.00".
    return MoneyText::fixed2(value);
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
    QString number = text(value).trimmed().toUpper();
    // Nearly every stored number holds no white space at all.
    if (plainAscii(number))
        return number;
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    return number.remove(whiteSpace);
}

bool GstFilingRules::isValidGstin(const QVariant &value)
{
    return gstinForm(normalizeGstin(value));
}

bool GstFilingRules::isCancelled(const QVariantMap &row)
{
    return !ReportRowRules::active(row.value(QStringLiteral("bill_status")));
}

bool GstFilingRules::isGstInvoice(const QVariantMap &bill)
{
    return isGstBillType(bill.value(QStringLiteral("bill_type")));
}

bool GstFilingRules::isGstPurchase(const QVariantMap &purchase)
{
    return isGstPurchaseType(purchase.value(QStringLiteral("bill_type")), purchase.value(QStringLiteral("gst_total")));
}

QString GstFilingRules::salesClass(const QVariantMap &bill)
{
    return salesClass(GstBill::fromRow(bill));
}

bool GstFilingRules::isGstBillType(const QVariant &billType)
{
    return upperTrimmed(billType) == QLatin1String("GST");
}

bool GstFilingRules::isGstPurchaseType(const QVariant &billType, const QVariant &gstTotal)
{
    const QString type = upperTrimmed(billType);
    if (!type.isEmpty())
        return type == QLatin1String("GST");
    return number(gstTotal) > 0;
}

bool GstFilingRules::isCancelled(const GstBill &bill)
{
    return bill.cancelled;
}

bool GstFilingRules::isCancelled(const GstPurchase &purchase)
{
    return purchase.cancelled;
}

bool GstFilingRules::isGstInvoice(const GstBill &bill)
{
    return bill.gst;
}

bool GstFilingRules::isGstPurchase(const GstPurchase &purchase)
{
    return purchase.gst;
}

bool GstFilingRules::claimsInputCredit(const GstPurchase &purchase, double linesGst)
{
    return !purchase.cancelled && purchase.gst && linesGst > 0 && isValidGstin(purchase.gstin);
}

QString GstFilingRules::salesClass(const GstBill &bill)
{
    return bill.gstin.isEmpty() ? QStringLiteral("B2C") : QStringLiteral("B2B");
}

GstTaxTotals GstFilingRules::taxTotals(const GstRows &items)
{
    return taxTotals(GstTypedRows::billItems(items));
}

GstTaxTotals GstFilingRules::taxTotals(const GstLines &items)
{
    GstTaxTotals totals;
    for (const GstLine &item : items)
        totals.add(item);
    return totals;
}

QList<GstHsnRow> GstFilingRules::hsnSummary(const GstRows &items)
{
    return hsnSummary(GstTypedRows::billItems(items));
}

QList<GstHsnRow> GstFilingRules::hsnSummary(const GstLines &items)
{
    QList<GstHsnRow> rows;
    // Keyed by the code and the rate as written to 2 decimals; a period's
    // lines hold few rates, so each is written out once.
    QHash<std::pair<QString, QString>, qsizetype> byKey;
    QHash<double, QString> rateTexts;
    for (const GstLine &item : items) {
        QString hsn = item.hsn;
        if (hsn.isEmpty())
            hsn = kMissing;
        auto rateText = rateTexts.constFind(item.rate);
        if (rateText == rateTexts.cend())
            rateText = rateTexts.insert(item.rate, fixed2(item.rate));
        // The rate's text, then the unit.
        const std::pair<QString, QString> key{hsn, item.unit.isEmpty() ? *rateText
                                                                       : *rateText + QLatin1Char('|') + item.unit};
        auto found = byKey.constFind(key);
        if (found == byKey.cend()) {
            found = byKey.insert(key, rows.size());
            GstHsnRow fresh;
            fresh.hsnCode = hsn;
            fresh.gstPercentage = item.rate;
            fresh.unit = item.unit;
            rows.append(fresh);
        }
        GstHsnRow &row = rows[*found];
        row.quantity += item.quantity;
        row.taxableAmount += item.taxable;
        row.cgst += item.cgst;
        row.sgst += item.sgst;
        row.igst += item.igst;
        row.gstTotal = row.cgst + row.sgst + row.igst;
        row.total += item.total;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const GstHsnRow &a, const GstHsnRow &b) {
        const int order = QString::compare(a.hsnCode, b.hsnCode, Qt::CaseSensitive);
        if (order != 0)
            return order < 0;
        return a.gstPercentage != b.gstPercentage ? a.gstPercentage < b.gstPercentage : a.unit < b.unit;
    });
    return rows;
}

QList<GstIssue> GstFilingRules::validationIssues(const GstRows &bills, const GstRows &billItems,
                                                 const GstRows &purchases, const GstRows &purchaseItems)
{
    return typedValidationIssues(GstTypedRows::bills(bills), GstTypedRows::billItems(billItems),
                                 GstTypedRows::purchases(purchases), GstTypedRows::purchaseItems(purchaseItems));
}

namespace {

using Rules = GstFilingRules;

// The places of the active rows by id, made when the first line that fails
// a check looks its parent up: most periods have none.
template <typename Parents> class ParentIndex {
public:
    explicit ParentIndex(const Parents &rows) : m_rows(rows) {}

    // The row of the id, none when no active row has it.
    const typename Parents::value_type *find(qint64 id)
    {
        if (!m_indexed) {
            m_indexed = true;
            m_index.reserve(m_rows.size());
            for (qsizetype i = 0; i < m_rows.size(); ++i) {
                if (!Rules::isCancelled(m_rows.at(i)))
                    m_index.insert(m_rows.at(i).id, i);
            }
        }
        const auto found = m_index.constFind(id);
        return found == m_index.cend() ? nullptr : &m_rows.at(*found);
    }

private:
    const Parents &m_rows;
    QHash<qint64, qsizetype> m_index;
    bool m_indexed = false;
};

// An active document's GSTIN: an error when it has not the form, else a
// warning when its check character is off, which keep a run of their own
// (`checkCharacters`).
void checkGstin(QList<GstIssue> &issues, QList<GstIssue> &checkCharacters, const QString &gstin, const QString &type,
                const QString &checkType, const QString &reference)
{
    if (!gstin.isEmpty() && !gstinForm(gstin))
        issues.append({Rules::kError, type, reference, gstin + kNotValidGstin});
    else if (!gstin.isEmpty())
        warnOnCheckCharacter(checkCharacters, checkType, reference, gstin);
}

// The active bills' GSTINs, then the invoice numbers more than one uses.
void checkBills(const GstBills &bills, QList<GstIssue> &issues)
{
    QList<GstIssue> checkCharacters;
    KeyCounter billNumbers;
    billNumbers.reserve(bills.size());
    for (const GstBill &bill : bills) {
        if (Rules::isCancelled(bill))
            continue;
        checkGstin(issues, checkCharacters, bill.gstin, QStringLiteral("Invalid customer GSTIN"),
                   QStringLiteral("Customer GSTIN check character"), Rules::text(bill.billNumber));
        const QString number = Rules::normalizeInvoiceNumber(bill.billNumber);
        if (!number.isEmpty())
            billNumbers.add(number);
    }
    issues.append(checkCharacters);
    for (qsizetype i = 0; i < billNumbers.order.size(); ++i) {
        const QString &number = billNumbers.order.at(i);
        const int count = billNumbers.counts.at(i);
        if (count > 1)
            issues.append({Rules::kError, QStringLiteral("Duplicate sales invoice number"), number,
                           QString::number(count) + QStringLiteral(" active invoices use this invoice number.")});
    }
}

// The active bills' lines without HSN/SAC or with tax off their rate.
void checkBillLines(const GstBills &bills, const GstLines &billItems, QList<GstIssue> &issues)
{
    ParentIndex<GstBills> billOf(bills);
    for (const GstLine &item : billItems) {
        // Lines summed together each passed both checks; their sums may
        // drift further from the rate than any one line did.
        if (item.lines > 1)
            continue;
        const bool noHsn = lacksHsn(item);
        const bool mismatch = taxOffRate(item);
        // Most lines fail neither check; only those look their bill up.
        if (!noHsn && !mismatch)
            continue;
        const GstBill *bill = billOf.find(item.parentId);
        if (!bill)
            continue;
        const QString reference = Rules::text(bill->billNumber);
        if (noHsn)
            issues.append({Rules::kError, Rules::kMissingHsn, reference, productOf(item) + kNoHsn});
        if (mismatch)
            issues.append({Rules::kWarning, QStringLiteral("GST amount/rate mismatch"), reference,
                           productOf(item) + QStringLiteral(": expected tax ") + Rules::fixed2(expectedTax(item)) +
                               QStringLiteral(" at ") + Rules::fixed2(item.rate) + QStringLiteral("%, found ") +
                               Rules::fixed2(item.tax()) + QLatin1Char('.')});
    }
}

// The active bills charging IGST on some lines and CGST/SGST on others.
void checkMixedHeads(const GstBills &bills, const GstLines &billItems, QList<GstIssue> &issues)
{
    const QSet<qint64> mixed = billsMixingHeads(billItems);
    if (mixed.isEmpty())
        return;
    for (const GstBill &bill : bills) {
        if (!Rules::isCancelled(bill) && mixed.contains(bill.id))
            issues.append({Rules::kError, QStringLiteral("Mixed GST heads"), Rules::text(bill.billNumber),
                           QStringLiteral("The invoice charges IGST on some lines and CGST/SGST on others; "
                                          "one supply has one place of supply.")});
    }
}

// The active purchases' GSTINs, then the supplier invoices more than one
// uses.
void checkPurchases(const GstPurchases &purchases, QList<GstIssue> &issues)
{
    QList<GstIssue> checkCharacters;
    KeyCounter supplierInvoices;
    supplierInvoices.reserve(purchases.size());
    for (const GstPurchase &purchase : purchases) {
        if (Rules::isCancelled(purchase))
            continue;
        checkGstin(issues, checkCharacters, purchase.gstin, QStringLiteral("Invalid supplier GSTIN"),
                   QStringLiteral("Supplier GSTIN check character"), Rules::text(purchase.purchaseNumber));
        const QString key = purchaseKey(purchase);
        if (!key.isEmpty())
            supplierInvoices.add(key);
    }
    issues.append(checkCharacters);
    for (qsizetype i = 0; i < supplierInvoices.order.size(); ++i) {
        const QString &key = supplierInvoices.order.at(i);
        const int count = supplierInvoices.counts.at(i);
        if (count > 1) {
            QString reference = key;
            reference.replace(reference.indexOf(QLatin1Char('|')), 1, QStringLiteral(" / "));
            issues.append({Rules::kError, QStringLiteral("Duplicate supplier invoice"), reference,
                           QString::number(count) +
                               QStringLiteral(" active purchase bills use this GSTIN/invoice combination.")});
        }
    }
}

// The active purchases' lines without HSN/SAC.
void checkPurchaseLines(const GstPurchases &purchases, const GstLines &purchaseItems, QList<GstIssue> &issues)
{
    ParentIndex<GstPurchases> purchaseOf(purchases);
    for (const GstLine &item : purchaseItems) {
        if (item.lines > 1 || !lacksHsn(item))
            continue;
        const GstPurchase *purchase = purchaseOf.find(item.parentId);
        if (!purchase)
            continue;
        issues.append({Rules::kWarning, QStringLiteral("Purchase HSN missing"), Rules::text(purchase->purchaseNumber),
                       productOf(item) + kNoHsn});
    }
}

} // namespace

QList<GstIssue> GstFilingRules::typedValidationIssues(const GstBills &bills, const GstLines &billItems,
                                                      const GstPurchases &purchases, const GstLines &purchaseItems,
                                                      const GstShopStates &shopStates)
{
    // Each kind of check keeps its own run of rows in the list.
    QList<GstIssue> issues;
    checkBills(bills, issues);
    checkBillLines(bills, billItems, issues);
    checkMixedHeads(bills, billItems, issues);
    checkPurchases(purchases, issues);
    checkPurchaseLines(purchases, purchaseItems, issues);
    issues.append(GstPlaceOfSupplyChecks::issues(bills, billItems, shopStates));
    return issues;
}

QList<GstReconciliation> GstFilingRules::reconcile2B(const GstRows &importedRows, const GstRows &purchases,
                                                     const GstRows &purchaseItems)
{
    return reconcile2B(importedRows, GstTypedRows::purchases(purchases), GstTypedRows::purchaseItems(purchaseItems));
}

QList<GstReconciliation> GstFilingRules::reconcile2B(const GstRows &importedRows, const GstPurchases &purchases,
                                                     const GstLines &purchaseItems)
{
    return GstTwoBReconciliation::reconcile(importedRows, purchases, GstLineGroups(purchaseItems), {});
}

QList<GstReconciliation> GstFilingRules::reconcile2B(const GstRows &importedRows, const GstPurchases &purchases,
                                                     const GstLineGroups &purchaseItems,
                                                     const GstReturnNotes &purchaseReturns)
{
    return GstTwoBReconciliation::reconcile(importedRows, purchases, purchaseItems, purchaseReturns);
}

} // namespace erp
