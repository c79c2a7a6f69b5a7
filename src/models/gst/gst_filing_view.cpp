#include "models/gst/gst_filing_view.h"

#include <algorithm>

namespace erp {

namespace {

const QString kTaxableValue = QStringLiteral("taxable_value");
const QString kSupplyClass = QStringLiteral("supply_class");
const QString kPotentialItc = QStringLiteral("potential_itc");

template <typename Row> QSet<qint64> idsOf(const QList<Row> &rows)
{
    QSet<qint64> ids;
    ids.reserve(rows.size());
    for (const Row &row : rows)
        ids.insert(row.id);
    return ids;
}

GstLines linesOf(const GstLines &lines, const QSet<qint64> &ids)
{
    GstLines kept;
    kept.reserve(lines.size());
    for (const GstLine &line : lines) {
        if (ids.contains(line.parentId))
            kept.append(line);
    }
    return kept;
}

QHash<qint64, GstLines> grouped(const GstLines &lines, qsizetype parents)
{
    QHash<qint64, GstLines> groups;
    groups.reserve(parents);
    for (const GstLine &line : lines)
        groups[line.parentId].append(line);
    return groups;
}

// A register row: its columns added in key order, each at the map's end.
class RowBuilder {
public:
    void add(const QString &key, const QVariant &value) { m_row.insert(m_row.cend(), key, value); }
    QVariantMap take() { return std::move(m_row); }

private:
    QVariantMap m_row;
};

double classTaxable(const GstRows &register_, const QString &supplyClass)
{
    double sum = 0;
    for (const QVariantMap &row : register_) {
        if (row.value(kSupplyClass).toString() == supplyClass)
            sum += GstFilingRules::number(row.value(kTaxableValue));
    }
    return sum;
}

bool isGstRow(const GstBill &bill)
{
    return GstFilingRules::isGstInvoice(bill);
}

bool isGstRow(const GstPurchase &purchase)
{
    return GstFilingRules::isGstPurchase(purchase);
}

const QVariant &dateOf(const GstBill &bill)
{
    return bill.billDate;
}

const QVariant &dateOf(const GstPurchase &purchase)
{
    return purchase.purchaseDate;
}

} // namespace

GstFilingData GstFilingData::fromRows(quint64 version, const GstRows &bills, const GstRows &billItems,
                                      const GstRows &purchaseBills, const GstRows &purchaseItems)
{
    GstFilingData data;
    data.version = version;
    data.bills = GstTypedRows::bills(bills);
    data.billItems = GstTypedRows::billItems(billItems);
    data.purchaseBills = GstTypedRows::purchases(purchaseBills);
    data.purchaseItems = GstTypedRows::purchaseItems(purchaseItems);
    return data;
}

void GstFilingView::setInputs(std::shared_ptr<const GstFilingData> data, std::shared_ptr<const GstTwoBData> twoB,
                              const GstFilingFilter &filter)
{
    m_data = std::move(data);
    m_twoB = std::move(twoB);
    m_filter = filter;
}

const GstRows &GstFilingView::twoBRows() const
{
    return m_twoB->rows;
}

template <typename T, typename Compute> T GstFilingView::cached(const QString &name, Compute &&compute)
{
    const GstFilingFilter &f = m_filter;
    m_cache.useInputs({m_data->version, m_twoB->version, f.branch, f.period, f.month, f.year, f.quarter, f.customFrom,
                       f.customTo, f.defaultBranch});
    return m_cache.read<T>(name, std::forward<Compute>(compute));
}

template <typename Row> QList<Row> GstFilingView::periodRows(const QList<Row> &rows, bool cancelled) const
{
    const ReportFilter branch = GstFilingFilterRules::asReportFilter(m_filter);
    const std::optional<ReportDayRange> range = GstFilingFilterRules::dayRange(m_filter);
    // A period's rows repeat few stored dates: each is read once.
    QHash<QString, bool> datesInRange;
    QList<Row> kept;
    kept.reserve(rows.size());
    for (const Row &row : rows) {
        if (GstFilingRules::isCancelled(row) != cancelled || !isGstRow(row) ||
            !ReportFilterRules::branchMatches(branch, row.branch))
            continue;
        const QVariant &date = dateOf(row);
        bool inRange = false;
        if (date.typeId() == QMetaType::QString) {
            const QString text = date.toString();
            auto found = datesInRange.constFind(text);
            if (found == datesInRange.cend())
                found = datesInRange.insert(text, GstFilingFilterRules::dayInRange(range, date));
            inRange = *found;
        } else {
            inRange = GstFilingFilterRules::dayInRange(range, date);
        }
        if (inRange)
            kept.append(row);
    }
    return kept;
}

GstBills GstFilingView::periodBills()
{
    return cached<GstBills>(QStringLiteral("_periodBills"), [this] { return periodRows(m_data->bills, false); });
}

GstBills GstFilingView::cancelledPeriodBills()
{
    return cached<GstBills>(QStringLiteral("_cancelledPeriodBills"),
                            [this] { return periodRows(m_data->bills, true); });
}

QSet<qint64> GstFilingView::periodBillIds()
{
    return cached<QSet<qint64>>(QStringLiteral("_periodBillIds"), [this] { return idsOf(periodBills()); });
}

GstLines GstFilingView::periodBillItems()
{
    return cached<GstLines>(QStringLiteral("_periodBillItems"),
                            [this] { return linesOf(m_data->billItems, periodBillIds()); });
}

QHash<qint64, GstLines> GstFilingView::itemsByBill()
{
    return cached<QHash<qint64, GstLines>>(QStringLiteral("_itemsByBill"),
                                           [this] { return grouped(periodBillItems(), periodBills().size()); });
}

GstPurchases GstFilingView::periodPurchases()
{
    return cached<GstPurchases>(QStringLiteral("_periodPurchases"),
                                [this] { return periodRows(m_data->purchaseBills, false); });
}

QSet<qint64> GstFilingView::periodPurchaseIds()
{
    return cached<QSet<qint64>>(QStringLiteral("_periodPurchaseIds"), [this] { return idsOf(periodPurchases()); });
}

GstLines GstFilingView::periodPurchaseItems()
{
    return cached<GstLines>(QStringLiteral("_periodPurchaseItems"),
                            [this] { return linesOf(m_data->purchaseItems, periodPurchaseIds()); });
}

QHash<qint64, GstLines> GstFilingView::itemsByPurchase()
{
    return cached<QHash<qint64, GstLines>>(QStringLiteral("_itemsByPurchase"),
                                           [this] { return grouped(periodPurchaseItems(), periodPurchases().size()); });
}

GstRows GstFilingView::salesRegister()
{
    return cached<GstRows>(QStringLiteral("_salesRegister"), [this] {
        const QHash<qint64, GstLines> lines = itemsByBill();
        const GstBills bills = periodBills();
        GstRows rows;
        rows.reserve(bills.size());
        for (const GstBill &bill : bills) {
            const GstTaxTotals totals = GstFilingRules::taxTotals(lines.value(bill.id));
            RowBuilder row;
            row.add(QStringLiteral("bill_date"), bill.billDate);
            row.add(QStringLiteral("bill_number"), bill.billNumber);
            row.add(QStringLiteral("bill_status"), bill.billStatus);
            row.add(QStringLiteral("bill_type"), bill.billType);
            row.add(QStringLiteral("branch"), bill.branch);
            row.add(QStringLiteral("cgst_calc"), totals.cgst);
            row.add(QStringLiteral("customer_gst"), bill.customerGst);
            row.add(QStringLiteral("customer_name"), bill.customerName);
            row.add(QStringLiteral("grand_total"), bill.grandTotal);
            row.add(QStringLiteral("gst_calc"), totals.gst);
            row.add(QStringLiteral("id"), bill.id);
            row.add(QStringLiteral("igst_calc"), totals.igst);
            row.add(QStringLiteral("sgst_calc"), totals.sgst);
            row.add(kSupplyClass, GstFilingRules::salesClass(bill));
            row.add(kTaxableValue, totals.taxable);
            rows.append(row.take());
        }
        return rows;
    });
}

GstRows GstFilingView::purchaseRegister()
{
    return cached<GstRows>(QStringLiteral("_purchaseRegister"), [this] {
        const QHash<qint64, GstLines> lines = itemsByPurchase();
        const GstPurchases purchases = periodPurchases();
        // Suppliers repeat: each GSTIN's form is checked once.
        QHash<QString, bool> validGstins;
        GstRows rows;
        rows.reserve(purchases.size());
        for (const GstPurchase &purchase : purchases) {
            const GstTaxTotals totals = GstFilingRules::taxTotals(lines.value(purchase.id));
            const QString gstin = GstFilingRules::normalizeGstin(purchase.supplierGstin);
            auto valid = validGstins.constFind(gstin);
            if (valid == validGstins.cend())
                valid = validGstins.insert(gstin, GstFilingRules::isValidGstin(gstin));
            double itc = 0;
            QString status = QStringLiteral("No GST");
            if (totals.gst > 0) {
                itc = *valid ? totals.gst : 0.0;
                status = *valid ? QStringLiteral("Potential ITC") : QStringLiteral("Review GSTIN");
            }
            RowBuilder row;
            row.add(QStringLiteral("bill_status"), purchase.billStatus);
            row.add(QStringLiteral("branch"), purchase.branch);
            row.add(QStringLiteral("cgst_calc"), totals.cgst);
            row.add(QStringLiteral("grand_total"), purchase.grandTotal);
            row.add(QStringLiteral("gst_calc"), totals.gst);
            row.add(QStringLiteral("gst_total"), purchase.gstTotal);
            row.add(QStringLiteral("id"), purchase.id);
            row.add(QStringLiteral("igst_calc"), totals.igst);
            row.add(QStringLiteral("itc_status"), status);
            row.add(kPotentialItc, itc);
            row.add(QStringLiteral("purchase_date"), purchase.purchaseDate);
            row.add(QStringLiteral("purchase_number"), purchase.purchaseNumber);
            row.add(QStringLiteral("sgst_calc"), totals.sgst);
            row.add(QStringLiteral("supplier_gstin"), purchase.supplierGstin);
            row.add(QStringLiteral("supplier_invoice_number"), purchase.supplierInvoiceNumber);
            row.add(QStringLiteral("supplier_name"), purchase.supplierName);
            row.add(kTaxableValue, totals.taxable);
            rows.append(row.take());
        }
        return rows;
    });
}

double GstFilingView::potentialItc()
{
    return cached<double>(QStringLiteral("_potentialItc"), [this] {
        double sum = 0;
        for (const QVariantMap &row : purchaseRegister())
            sum += GstFilingRules::number(row.value(kPotentialItc));
        return sum;
    });
}

GstTaxTotals GstFilingView::salesTaxTotals()
{
    return cached<GstTaxTotals>(QStringLiteral("_salesTaxTotals"),
                                [this] { return GstFilingRules::taxTotals(periodBillItems()); });
}

GstTaxTotals GstFilingView::purchaseTaxTotals()
{
    return cached<GstTaxTotals>(QStringLiteral("_purchaseTaxTotals"),
                                [this] { return GstFilingRules::taxTotals(periodPurchaseItems()); });
}

QList<GstHsnRow> GstFilingView::hsnRows()
{
    return cached<QList<GstHsnRow>>(QStringLiteral("_hsnRows"),
                                    [this] { return GstFilingRules::hsnSummary(periodBillItems()); });
}

QList<GstIssue> GstFilingView::validationIssues()
{
    return cached<QList<GstIssue>>(QStringLiteral("_validationIssues"), [this] {
        return GstFilingRules::typedValidationIssues(periodBills(), periodBillItems(), periodPurchases(),
                                                     periodPurchaseItems());
    });
}

GstLines GstFilingView::zeroTaxItems()
{
    return cached<GstLines>(QStringLiteral("_zeroTaxItems"), [this] {
        GstLines rows;
        for (const GstLine &item : periodBillItems()) {
            if (item.rate <= 0 && item.tax() <= 0)
                rows.append(item);
        }
        return rows;
    });
}

double GstFilingView::b2bTaxable()
{
    return cached<double>(QStringLiteral("_b2bTaxable"),
                          [this] { return classTaxable(salesRegister(), QStringLiteral("B2B")); });
}

double GstFilingView::b2cTaxable()
{
    return cached<double>(QStringLiteral("_b2cTaxable"),
                          [this] { return classTaxable(salesRegister(), QStringLiteral("B2C")); });
}

QList<GstReconciliation> GstFilingView::twoBResults()
{
    return cached<QList<GstReconciliation>>(QStringLiteral("_twoBResults"), [this] {
        return GstFilingRules::reconcile2B(m_twoB->rows, periodPurchases(), periodPurchaseItems());
    });
}

GstOverviewFigures GstFilingView::overview()
{
    GstOverviewFigures figures;
    figures.output = salesTaxTotals();
    for (const QVariantMap &row : purchaseRegister()) {
        if (GstFilingRules::number(row.value(kPotentialItc)) <= 0)
            continue;
        figures.itcCgst += GstFilingRules::number(row.value(QStringLiteral("cgst_calc")));
        figures.itcSgst += GstFilingRules::number(row.value(QStringLiteral("sgst_calc")));
        figures.itcIgst += GstFilingRules::number(row.value(QStringLiteral("igst_calc")));
    }
    // Each head is set off only against its own credit.
    figures.cgstPayable = std::max(0.0, figures.output.cgst - figures.itcCgst);
    figures.sgstPayable = std::max(0.0, figures.output.sgst - figures.itcSgst);
    figures.igstPayable = std::max(0.0, figures.output.igst - figures.itcIgst);
    figures.netGst = figures.cgstPayable + figures.sgstPayable + figures.igstPayable;
    for (const GstIssue &issue : validationIssues()) {
        if (issue.severity == GstFilingRules::kError)
            ++figures.errors;
        else if (issue.severity == GstFilingRules::kWarning)
            ++figures.warnings;
        if (issue.type == GstFilingRules::kMissingHsn)
            figures.hsnComplete = false;
    }
    for (const GstReconciliation &result : twoBResults()) {
        if (result.status == GstFilingRules::kMatched)
            ++figures.matched;
        else
            ++figures.needReview;
    }
    for (const QVariantMap &row : salesRegister()) {
        if (row.value(kSupplyClass).toString() == QLatin1String("B2B"))
            ++figures.b2bCount;
        else
            ++figures.b2cCount;
    }
    return figures;
}

} // namespace erp
