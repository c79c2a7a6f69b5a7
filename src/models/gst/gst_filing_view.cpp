#include "models/gst/gst_filing_view.h"

#include <algorithm>

namespace erp {

namespace {

const QString kId = QStringLiteral("id");
const QString kTaxableValue = QStringLiteral("taxable_value");
const QString kSupplyClass = QStringLiteral("supply_class");
const QString kPotentialItc = QStringLiteral("potential_itc");

QSet<qint64> idsOf(const GstRows &rows)
{
    QSet<qint64> ids;
    ids.reserve(rows.size());
    for (const QVariantMap &row : rows)
        ids.insert(GstFilingRules::id(row.value(kId)));
    return ids;
}

GstRows linesOf(const GstRows &lines, const QString &parentColumn, const QSet<qint64> &ids)
{
    GstRows kept;
    for (const QVariantMap &line : lines) {
        if (ids.contains(GstFilingRules::id(line.value(parentColumn))))
            kept.append(line);
    }
    return kept;
}

QHash<qint64, GstRows> grouped(const GstRows &lines, const QString &parentColumn)
{
    QHash<qint64, GstRows> groups;
    for (const QVariantMap &line : lines)
        groups[GstFilingRules::id(line.value(parentColumn))].append(line);
    return groups;
}

void addTotals(QVariantMap &row, const GstTaxTotals &totals)
{
    row.insert(kTaxableValue, totals.taxable);
    row.insert(QStringLiteral("cgst_calc"), totals.cgst);
    row.insert(QStringLiteral("sgst_calc"), totals.sgst);
    row.insert(QStringLiteral("igst_calc"), totals.igst);
    row.insert(QStringLiteral("gst_calc"), totals.gst);
}

double classTaxable(const GstRows &register_, const QString &supplyClass)
{
    double sum = 0;
    for (const QVariantMap &row : register_) {
        if (row.value(kSupplyClass).toString() == supplyClass)
            sum += GstFilingRules::number(row.value(kTaxableValue));
    }
    return sum;
}

} // namespace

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

GstRows GstFilingView::periodRows(const GstRows &rows, const QString &dateColumn, bool cancelled, bool purchases) const
{
    const ReportFilter branch = GstFilingFilterRules::asReportFilter(m_filter);
    const std::optional<ReportDayRange> range = GstFilingFilterRules::dayRange(m_filter);
    const QString branchColumn = QStringLiteral("branch");
    GstRows kept;
    for (const QVariantMap &row : rows) {
        if (GstFilingRules::isCancelled(row) != cancelled)
            continue;
        if (!(purchases ? GstFilingRules::isGstPurchase(row) : GstFilingRules::isGstInvoice(row)))
            continue;
        if (ReportFilterRules::branchMatches(branch, row.value(branchColumn)) &&
            GstFilingFilterRules::dayInRange(range, row.value(dateColumn)))
            kept.append(row);
    }
    return kept;
}

GstRows GstFilingView::periodBills()
{
    return cached<GstRows>(QStringLiteral("_periodBills"),
                           [this] { return periodRows(m_data->bills, QStringLiteral("bill_date"), false, false); });
}

GstRows GstFilingView::cancelledPeriodBills()
{
    return cached<GstRows>(QStringLiteral("_cancelledPeriodBills"),
                           [this] { return periodRows(m_data->bills, QStringLiteral("bill_date"), true, false); });
}

QSet<qint64> GstFilingView::periodBillIds()
{
    return cached<QSet<qint64>>(QStringLiteral("_periodBillIds"), [this] { return idsOf(periodBills()); });
}

GstRows GstFilingView::periodBillItems()
{
    return cached<GstRows>(QStringLiteral("_periodBillItems"),
                           [this] { return linesOf(m_data->billItems, QStringLiteral("bill_id"), periodBillIds()); });
}

QHash<qint64, GstRows> GstFilingView::itemsByBill()
{
    return cached<QHash<qint64, GstRows>>(QStringLiteral("_itemsByBill"),
                                          [this] { return grouped(periodBillItems(), QStringLiteral("bill_id")); });
}

GstRows GstFilingView::periodPurchases()
{
    return cached<GstRows>(QStringLiteral("_periodPurchases"), [this] {
        return periodRows(m_data->purchaseBills, QStringLiteral("purchase_date"), false, true);
    });
}

QSet<qint64> GstFilingView::periodPurchaseIds()
{
    return cached<QSet<qint64>>(QStringLiteral("_periodPurchaseIds"), [this] { return idsOf(periodPurchases()); });
}

GstRows GstFilingView::periodPurchaseItems()
{
    return cached<GstRows>(QStringLiteral("_periodPurchaseItems"), [this] {
        return linesOf(m_data->purchaseItems, QStringLiteral("purchase_bill_id"), periodPurchaseIds());
    });
}

QHash<qint64, GstRows> GstFilingView::itemsByPurchase()
{
    return cached<QHash<qint64, GstRows>>(QStringLiteral("_itemsByPurchase"), [this] {
        return grouped(periodPurchaseItems(), QStringLiteral("purchase_bill_id"));
    });
}

GstRows GstFilingView::salesRegister()
{
    return cached<GstRows>(QStringLiteral("_salesRegister"), [this] {
        const QHash<qint64, GstRows> lines = itemsByBill();
        GstRows rows;
        for (QVariantMap row : periodBills()) {
            row.insert(kSupplyClass, GstFilingRules::salesClass(row));
            addTotals(row, GstFilingRules::taxTotals(lines.value(GstFilingRules::id(row.value(kId)))));
            rows.append(row);
        }
        return rows;
    });
}

GstRows GstFilingView::purchaseRegister()
{
    return cached<GstRows>(QStringLiteral("_purchaseRegister"), [this] {
        const QHash<qint64, GstRows> lines = itemsByPurchase();
        GstRows rows;
        for (QVariantMap row : periodPurchases()) {
            const GstTaxTotals totals = GstFilingRules::taxTotals(lines.value(GstFilingRules::id(row.value(kId))));
            addTotals(row, totals);
            const bool valid = GstFilingRules::isValidGstin(row.value(QStringLiteral("supplier_gstin")));
            double itc = 0;
            QString status = QStringLiteral("No GST");
            if (totals.gst > 0) {
                itc = valid ? totals.gst : 0.0;
                status = valid ? QStringLiteral("Potential ITC") : QStringLiteral("Review GSTIN");
            }
            row.insert(kPotentialItc, itc);
            row.insert(QStringLiteral("itc_status"), status);
            rows.append(row);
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
        return GstFilingRules::validationIssues(periodBills(), periodBillItems(), periodPurchases(),
                                                periodPurchaseItems());
    });
}

GstRows GstFilingView::zeroTaxItems()
{
    return cached<GstRows>(QStringLiteral("_zeroTaxItems"), [this] {
        GstRows rows;
        for (const QVariantMap &item : periodBillItems()) {
            const double rate = GstFilingRules::number(item.value(QStringLiteral("gst_percentage")));
            if (rate <= 0 && GstFilingRules::taxTotals({item}).gst <= 0)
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
