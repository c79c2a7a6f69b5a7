#pragma once

#include "models/gst/gst_filing_filter.h"
#include "models/gst/gst_filing_rules.h"
#include "models/gst/gst_id_set.h"
#include "models/gst/gst_line_groups.h"
#include "models/gst/gst_monthly_set_off.h"
#include "models/gst/gst_return_tables.h"
#include "models/gst/gst_two_b_reconciliation.h"
#include "models/reports/gst_report_cache.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <memory>

namespace erp {

// The rows one load read: the period's GST bills (cancelled ones too) and
// GST purchases of the branch, with their lines, and the posted returns
// against GST bills and purchases dated in the period. Every load makes a new
// version, so the memo forgets what was derived from the old rows.
struct GstFilingData {
    quint64 version = 0;
    GstBills bills;
    GstLines billItems;
    GstPurchases purchaseBills;
    GstLines purchaseItems;
    GstReturnNotes saleReturns;
    GstReturnNotes purchaseReturns;
    // The branch and period the rows were selected for, when a store read
    // them so: the rows are then that period's already, and a view of the
    // same filter only parts the cancelled ones from the rest.
    std::optional<GstFilingFilter> selectedFor;
    // The input tax credit per head the months before the period leave
    // unused, from the first month of the books (for `selectedFor`).
    GstHeads broughtForward;
    // The shop's own state: its GSTIN's first two digits ("" when unknown).
    QString shopState;
    // The state each branch sells from, for the place-of-supply checks.
    GstShopStates shopStates;

    // The same rows given as row maps.
    static GstFilingData fromRows(quint64 version, const GstRows &bills, const GstRows &billItems,
                                  const GstRows &purchaseBills, const GstRows &purchaseItems);
};

// An imported GSTR-2B statement; each import is a new version.
struct GstTwoBData {
    quint64 version = 0;
    GstRows rows;
};

// What the overview shows, from the derived values. The output and the
// credit are net of the period's credit notes; the payable and the credit
// carried forward per head are what the set-off of each month's credit, with
// the credit the month before left, leaves.
struct GstOverviewFigures {
    GstTaxTotals output;
    double nilRated = 0;
    double itcCgst = 0;
    double itcSgst = 0;
    double itcIgst = 0;
    double cgstPayable = 0;
    double sgstPayable = 0;
    double igstPayable = 0;
    double cgstCarried = 0;
    double sgstCarried = 0;
    double igstCarried = 0;
    double cgstBroughtForward = 0;
    double sgstBroughtForward = 0;
    double igstBroughtForward = 0;
    // Each month's set-off, in order: the payable is their sum, the credit
    // carried forward the last one's.
    QList<GstMonthSetOff> months;
    double netGst = 0;
    int errors = 0;
    int warnings = 0;
    int matched = 0;
    int needReview = 0;
    int b2bCount = 0;
    int b2cCount = 0;
    bool hsnComplete = true;
};

// The filing assistant's derived values for the loaded rows, the imported
// 2B rows and the filter, each computed once per set of inputs through the
// page's memo under its name, however many tabs and exports read it.
class GstFilingView {
public:
    explicit GstFilingView(GstReportCache &cache) : m_cache(cache) {}

    void setInputs(std::shared_ptr<const GstFilingData> data, std::shared_ptr<const GstTwoBData> twoB,
                   const GstFilingFilter &filter);

    GstBills periodBills();
    GstBills cancelledPeriodBills();
    GstIdSet periodBillIds();
    GstLines periodBillItems();
    GstLineGroups itemsByBill();
    GstPurchases periodPurchases();
    GstIdSet periodPurchaseIds();
    GstLines periodPurchaseItems();
    GstLineGroups itemsByPurchase();
    GstReturnNotes periodSaleReturns();
    GstReturnNotes periodPurchaseReturns();
    // The invoices, then the period's credit notes.
    GstSalesRegister salesRegister();
    GstPurchaseRegister purchaseRegister();
    double potentialItc();
    // Net of the period's credit notes; `taxable` is the value of the lines
    // with GST only, the rest is `nilRatedValue`.
    GstTaxTotals salesTaxTotals();
    double nilRatedValue();
    // Net of the period's purchase returns.
    GstTaxTotals purchaseTaxTotals();
    // Net of the period's credit notes.
    QList<GstHsnRow> hsnRows();
    // The GSTR-1 tables, and their sum against the 3B figures.
    GstReturnTables returnTables();
    GstOutwardCheck outwardCheck();
    QList<GstIssue> validationIssues();
    GstLines zeroTaxItems();
    // The stored lines those stand for.
    qsizetype zeroTaxLineCount();
    // Table 4's taxable value (gross), and tables 5 and 7's (net of the
    // notes against B2C invoices); nil rated value in neither.
    double b2bTaxable();
    double b2cTaxable();
    QList<GstReconciliation> twoBResults();
    // Each supplier of the imported rows: its credit as the statement gives
    // it (credit notes lowering it) beside the register's.
    QList<GstSupplierCredit> twoBSupplierCredit();
    // Each month of the period set off with the credit the month before left
    // (the first with the credit brought into the period).
    QList<GstMonthSetOff> monthSetOff();
    GstOverviewFigures overview();
    // Runs `work` on another thread and hands back what waits for it to end
    // (or runs it, when no thread took it yet).
    using Aside = std::function<std::function<void()>(std::function<void()> work)>;
    // Computes every value above, so a load made off the window's thread
    // hands the page a memo its tabs and exports only read. With `aside`,
    // the checks and the 2B reconciliation are derived there meanwhile, from
    // the period's rows made here first.
    void deriveAll(const Aside &aside = {});

    const GstRows &twoBRows() const;

private:
    template <typename T, typename Compute> T cached(const QString &name, Compute &&compute);
    template <typename Row> QList<Row> periodRows(const QList<Row> &rows, bool cancelled) const;
    GstReturnNotes periodNotes(const GstReturnNotes &notes) const;

    GstReportCache &m_cache;
    std::shared_ptr<const GstFilingData> m_data = std::make_shared<GstFilingData>();
    std::shared_ptr<const GstTwoBData> m_twoB = std::make_shared<GstTwoBData>();
    GstFilingFilter m_filter;
};

} // namespace erp
