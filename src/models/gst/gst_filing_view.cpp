/*
 * Turns loaded bills, purchases, their lines and returns, an imported 2B statement and a filter
 * into the registers, totals, checks and set-off figures of a GST filing period. Data flows from
 * the period's bills and purchases to the lines under them, then to the registers and totals, and
 * from those to the reconciliation, the monthly set-off and `overview`. The getters ask one
 * another for what they need and share results through one memo, so they may be called in any
 * order once `setInputs` has supplied both data sets. `deriveAll` makes the values ahead of use
 * and can hand part of the work to a runner.
 */
#include "models/gst/gst_filing_view.h"

#include "models/gst/gst_credit_notes.h"
#include "models/gst/gst_tax_set_off.h"
#include "utils/money.h"

#include <algorithm>

namespace erp {

namespace {

template <typename Row> GstIdSet idsOf(const QList<Row> &rows)
{
    QList<qint64> ids;
    ids.reserve(rows.size());
    for (const Row &row : rows)
        ids.append(row.id);
    return GstIdSet(ids);
}

// The rows `keep` accepts, in order; the list itself (shared, not copied)
// when it accepts every row, as it does for most rows the store reads.
template <typename Row, typename Keep> QList<Row> keptRows(const QList<Row> &rows, Keep keep)
{
    // `keep` is called once per row and in list order, which `linesOf` relies on because its test
    // remembers the previous row. An empty list comes back as it is.
    qsizetype first = 0;
    while (first < rows.size() && keep(rows.at(first)))
        ++first;
    if (first == rows.size())
        return rows;
    // The row at `first` was just refused, so the loop starts one past it. With rows a, b, x, c
    // and x refused, `first` is 2, the copy starts as a, b and the loop only tests c.
    QList<Row> kept = rows.first(first);
    for (qsizetype i = first + 1; i < rows.size(); ++i) {
        if (keep(rows.at(i)))
            kept.append(rows.at(i));
    }
    return kept;
}

// Lines are chosen by their parent's id alone; date, branch and cancellation were already settled
// when `ids` was built from the period's rows.
GstLines linesOf(const GstLines &lines, const GstIdSet &ids)
{
    // A parent's lines mostly follow one another: each run looks it up once.
    qint64 parent = 0;
    // Needed beside `parent` because 0 can be a real parent id (an unreadable id is read as 0).
    // Without it, a first line with parent 0 would be dropped without a lookup.
    bool known = false;
    bool kept = false;
    return keptRows(lines, [&](const GstLine &line) {
        if (!known || line.parentId != parent) {
            parent = line.parentId;
            known = true;
            kept = ids.contains(parent);
        }
        return kept;
    });
}

// The overloads of `isGstRow` and `dateOf` let the one `periodRows` template serve bills and
// purchases, whose GST test and date field differ.
bool isGstRow(const GstBill &bill)
{
    return GstFilingRules::isGstInvoice(bill);
}

bool isGstRow(const GstPurchase &purchase)
{
    return GstFilingRules::isGstPurchase(purchase);
}

// Refers to the row's own field, so the result must not outlive the row.
const QVariant &dateOf(const GstBill &bill)
{
    return bill.billDate;
}

const QVariant &dateOf(const GstPurchase &purchase)
{
    return purchase.purchaseDate;
}

} // namespace

// Fills the version and the four row lists only. Returns, shop states and brought-forward credit
// keep their defaults, so a view over this data has no credit notes to net off.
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

// Leaves the memo alone: the next `cached` call passes the new inputs to it. Neither pointer may
// be null by then, since both versions are read there. The view shares ownership, so the data
// lives at least as long as it is set here.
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

// Each name must stand for one computation and one type `T`, as the memo is looked up by name.
// `compute` may call other cached getters, but must not lead back to its own name.
template <typename T, typename Compute> T GstFilingView::cached(const QString &name, Compute &&compute)
{
    const GstFilingFilter &f = m_filter;
    // Whatever a computation reads from the inputs has to be covered by this list. A new filter
    // field that changes a result must be added here, or values made for the old setting could be
    // served for the new one.
    m_cache.useInputs({m_data->version, m_twoB->version, f.branch, f.period, f.month, f.year, f.quarter, f.customFrom,
                       f.customTo, f.defaultBranch});
    return m_cache.read<T>(name, std::forward<Compute>(compute));
}

template <typename Row> QList<Row> GstFilingView::periodRows(const QList<Row> &rows, bool cancelled) const
{
    // Data already selected for this very filter skips the branch and date tests; only
    // cancellation and the GST test are left to apply.
    if (m_data->selectedFor == m_filter) {
        return keptRows(rows, [cancelled](const Row &row) {
            return GstFilingRules::isCancelled(row) == cancelled && isGstRow(row);
        });
    }
    const ReportFilter branch = GstFilingFilterRules::asReportFilter(m_filter);
    const std::optional<ReportDayRange> range = GstFilingFilterRules::dayRange(m_filter);
    // A period's rows repeat few stored dates: each is read once.
    QHash<QString, bool> datesInRange;
    return keptRows(rows, [&](const Row &row) {
        if (GstFilingRules::isCancelled(row) != cancelled || !isGstRow(row) ||
            !ReportFilterRules::branchMatches(branch, row.branch))
            return false;
        const QVariant &date = dateOf(row);
        // Only text dates go through the hash, as it is keyed by text; a date held as another type
        // is tested directly each time.
        if (date.typeId() != QMetaType::QString)
            return GstFilingFilterRules::dayInRange(range, date);
        const QString text = date.toString();
        auto found = datesInRange.constFind(text);
        if (found == datesInRange.cend())
            found = datesInRange.insert(text, GstFilingFilterRules::dayInRange(range, date));
        return *found;
    });
}

// Return notes are tested by branch and by their own return date, not by the date of the bill they
// belong to. Unlike `periodRows`, no cancellation or GST test is made here.
GstReturnNotes GstFilingView::periodNotes(const GstReturnNotes &notes) const
{
    if (m_data->selectedFor == m_filter)
        return notes;
    const ReportFilter branch = GstFilingFilterRules::asReportFilter(m_filter);
    const std::optional<ReportDayRange> range = GstFilingFilterRules::dayRange(m_filter);
    return keptRows(notes, [&](const GstReturnNote &note) {
        return ReportFilterRules::branchMatches(branch, note.branch) &&
               GstFilingFilterRules::dayInRange(range, note.returnDate);
    });
}

GstReturnNotes GstFilingView::periodSaleReturns()
{
    return cached<GstReturnNotes>(QStringLiteral("_periodSaleReturns"),
                                  [this] { return periodNotes(m_data->saleReturns); });
}

GstReturnNotes GstFilingView::periodPurchaseReturns()
{
    return cached<GstReturnNotes>(QStringLiteral("_periodPurchaseReturns"),
                                  [this] { return periodNotes(m_data->purchaseReturns); });
}

GstBills GstFilingView::periodBills()
{
    return cached<GstBills>(QStringLiteral("_periodBills"), [this] { return periodRows(m_data->bills, false); });
}

// The complement of `periodBills` under the same period, branch and GST tests. These bills reach
// `returnTables` but no register or total.
GstBills GstFilingView::cancelledPeriodBills()
{
    return cached<GstBills>(QStringLiteral("_cancelledPeriodBills"),
                            [this] { return periodRows(m_data->bills, true); });
}

GstIdSet GstFilingView::periodBillIds()
{
    return cached<GstIdSet>(QStringLiteral("_periodBillIds"), [this] { return idsOf(periodBills()); });
}

GstLines GstFilingView::periodBillItems()
{
    return cached<GstLines>(QStringLiteral("_periodBillItems"),
                            [this] { return linesOf(m_data->billItems, periodBillIds()); });
}

GstLineGroups GstFilingView::itemsByBill()
{
    return cached<GstLineGroups>(QStringLiteral("_itemsByBill"), [this] { return GstLineGroups(periodBillItems()); });
}

GstPurchases GstFilingView::periodPurchases()
{
    return cached<GstPurchases>(QStringLiteral("_periodPurchases"),
                                [this] { return periodRows(m_data->purchaseBills, false); });
}

GstIdSet GstFilingView::periodPurchaseIds()
{
    return cached<GstIdSet>(QStringLiteral("_periodPurchaseIds"), [this] { return idsOf(periodPurchases()); });
}

GstLines GstFilingView::periodPurchaseItems()
{
    return cached<GstLines>(QStringLiteral("_periodPurchaseItems"),
                            [this] { return linesOf(m_data->purchaseItems, periodPurchaseIds()); });
}

GstLineGroups GstFilingView::itemsByPurchase()
{
    return cached<GstLineGroups>(QStringLiteral("_itemsByPurchase"),
                                 [this] { return GstLineGroups(periodPurchaseItems()); });
}

// Bills come first in their stored order, then one entry per sale return. Whoever sums the
// register gets figures net of returns, because a return's totals are below 0.
GstSalesRegister GstFilingView::salesRegister()
{
    return cached<GstSalesRegister>(QStringLiteral("_salesRegister"), [this] {
        const GstLineGroups lines = itemsByBill();
        const GstBills bills = periodBills();
        const GstReturnNotes notes = periodSaleReturns();
        GstSalesRegister rows;
        rows.reserve(bills.size() + notes.size());
        for (const GstBill &bill : bills)
            rows.append({bill, GstFilingRules::salesClass(bill), lines.totals(bill.id)});
        for (const GstReturnNote &note : notes)
            rows.append(GstCreditNotes::saleEntry(note));
        return rows;
    });
}

GstPurchaseRegister GstFilingView::purchaseRegister()
{
    return cached<GstPurchaseRegister>(QStringLiteral("_purchaseRegister"), [this] {
        const GstLineGroups lines = itemsByPurchase();
        const GstPurchases purchases = periodPurchases();
        GstPurchaseRegister rows;
        rows.reserve(purchases.size());
        for (const GstPurchase &purchase : purchases) {
            // "No GST" with no credit is the starting state and stays when the lines' GST is 0 or
            // less.
            GstPurchaseEntry entry{purchase, lines.totals(purchase.id), 0.0, QStringLiteral("No GST")};
            if (entry.totals.gst > 0) {
                // The period's purchases are already active GST purchases, so a refusal here comes
                // from the supplier's GSTIN. Lines with 180 of GST give a credit of 180 and
                // "Potential ITC" when its form is valid, else 0 and "Review GSTIN".
                const bool claimed = GstFilingRules::claimsInputCredit(purchase, entry.totals.gst);
                entry.potentialItc = claimed ? entry.totals.gst : 0.0;
                entry.itcStatus = claimed ? QStringLiteral("Potential ITC") : QStringLiteral("Review GSTIN");
            }
            rows.append(entry);
        }
        const GstReturnNotes notes = periodPurchaseReturns();
        for (const GstReturnNote &note : notes)
            rows.append(GstCreditNotes::purchaseEntry(note));
        return rows;
    });
}

// Entries under review add 0, and returns lower the sum by the credit they take back, so the
// result can fall below 0.
double GstFilingView::potentialItc()
{
    return cached<double>(QStringLiteral("_potentialItc"), [this] {
        double sum = 0;
        const GstPurchaseRegister purchases = purchaseRegister();
        for (const GstPurchaseEntry &entry : purchases)
            sum += entry.potentialItc;
        return sum;
    });
}

GstTaxTotals GstFilingView::salesTaxTotals()
{
    return cached<GstTaxTotals>(QStringLiteral("_salesTaxTotals"), [this] {
        GstTaxTotals totals = GstCreditNotes::less(GstFilingRules::taxTotals(periodBillItems()), periodSaleReturns());
        // Nil-rated value is reported apart, so it leaves `taxable` but stays in `total`. A net
        // taxable value of 1000 with 200 nil rated gives 800 here and 200 from `nilRatedValue`.
        totals.taxable -= nilRatedValue();
        return totals;
    });
}

// Must not be built on `salesTaxTotals`, which itself calls this.
double GstFilingView::nilRatedValue()
{
    return cached<double>(QStringLiteral("_nilRatedValue"),
                          [this] { return GstCreditNotes::nilRatedValue(periodBillItems(), periodSaleReturns()); });
}

// Here nil-rated purchases stay within `taxable`, unlike in `salesTaxTotals`.
GstTaxTotals GstFilingView::purchaseTaxTotals()
{
    return cached<GstTaxTotals>(QStringLiteral("_purchaseTaxTotals"), [this] {
        return GstCreditNotes::less(GstFilingRules::taxTotals(periodPurchaseItems()), periodPurchaseReturns());
    });
}

QList<GstHsnRow> GstFilingView::hsnRows()
{
    return cached<QList<GstHsnRow>>(QStringLiteral("_hsnRows"), [this] {
        return GstReturnTableRules::netHsn(periodBillItems(), periodSaleReturns());
    });
}

GstReturnTables GstFilingView::returnTables()
{
    return cached<GstReturnTables>(QStringLiteral("_returnTables"), [this] {
        return GstReturnTableRules::make(periodBills(), cancelledPeriodBills(), itemsByBill(), periodSaleReturns(),
                                         m_data->shopState);
    });
}

// Compares two routes to the same sales: the return tables, built bill by bill, and the totals
// summed straight from the lines less returns.
GstOutwardCheck GstFilingView::outwardCheck()
{
    return cached<GstOutwardCheck>(QStringLiteral("_outwardCheck"), [this] {
        return GstReturnTableRules::check(returnTables(), salesTaxTotals(), nilRatedValue());
    });
}

QList<GstIssue> GstFilingView::validationIssues()
{
    return cached<QList<GstIssue>>(QStringLiteral("_validationIssues"), [this] {
        return GstFilingRules::typedValidationIssues(periodBills(), periodBillItems(), periodPurchases(),
                                                     periodPurchaseItems(), m_data->shopStates);
    });
}

GstLines GstFilingView::zeroTaxItems()
{
    return cached<GstLines>(QStringLiteral("_zeroTaxItems"), [this] {
        GstLines rows;
        const GstLines items = periodBillItems();
        for (const GstLine &item : items) {
            if (GstFilingRules::isNilRated(item))
                rows.append(item);
        }
        return rows;
    });
}

// A row can stand for several lines, so its `lines` are added up: two rows with 3 and 1 count as
// 4, not 2.
qsizetype GstFilingView::zeroTaxLineCount()
{
    qsizetype count = 0;
    const GstLines items = zeroTaxItems();
    for (const GstLine &item : items)
        count += item.lines;
    return count;
}

double GstFilingView::b2bTaxable()
{
    return cached<double>(QStringLiteral("_b2bTaxable"),
                          [this] { return GstReturnTables::sum(returnTables().b2b).taxable; });
}

// B2C supplies are spread over two return tables, `b2cs` and `b2cl`, and both are needed for the
// full value.
double GstFilingView::b2cTaxable()
{
    return cached<double>(QStringLiteral("_b2cTaxable"), [this] {
        const GstReturnTables tables = returnTables();
        return GstReturnTables::sum(tables.b2cs).taxable + GstReturnTables::sum(tables.b2cl).taxable;
    });
}

QList<GstReconciliation> GstFilingView::twoBResults()
{
    return cached<QList<GstReconciliation>>(QStringLiteral("_twoBResults"), [this] {
        return GstFilingRules::reconcile2B(m_twoB->rows, periodPurchases(), itemsByPurchase(), periodPurchaseReturns());
    });
}

// Reads the whole purchase register, so purchase returns and purchases under review are passed on
// too.
QList<GstSupplierCredit> GstFilingView::twoBSupplierCredit()
{
    return cached<QList<GstSupplierCredit>>(QStringLiteral("_twoBSupplierCredit"), [this] {
        return GstTwoBReconciliation::supplierCredit(m_twoB->rows, purchaseRegister());
    });
}

// Without a runner everything is made on the calling thread by the list at the end. With one,
// `aside` gets the task and returns a function that waits for it.
void GstFilingView::deriveAll(const Aside &aside)
{
    if (aside) {
        // The period's rows both halves read, made once and shared.
        periodBillItems();
        periodPurchaseItems();
        itemsByPurchase();
        periodSaleReturns();
        periodPurchaseReturns();
        // A memo of its own (its values shared with this one's), so neither
        // thread writes what the other reads.
        const QStringList asideValues = {QStringLiteral("_validationIssues"), QStringLiteral("_twoBResults")};
        auto other = std::make_shared<GstReportCache>(m_cache);
        // The task holds the second memo, the data and the filter by value and never touches this
        // view. With the same inputs set, the period's rows copied into its memo serve it without
        // being made again.
        const std::function<void()> wait = aside([other, data = m_data, twoB = m_twoB, filter = m_filter] {
            GstFilingView view(*other);
            view.setInputs(data, twoB, filter);
            view.validationIssues();
            view.twoBResults();
        });
        salesRegister();
        purchaseRegister();
        hsnRows();
        zeroTaxItems();
        cancelledPeriodBills();
        // Has to come before `other` is read, as the task may still be writing to it until then.
        wait();
        // What it did not make (it failed or never ran) is made below.
        for (const QString &name : asideValues) {
            // A value the task did not make is null here and skipped; one this memo already holds
            // is kept.
            if (const std::any *value = other->find(name); value && !m_cache.contains(name))
                m_cache.store(name, *value);
        }
    }
    // Values already in the memo are just read again here, so this list can name everything
    // whether or not the task ran.
    overview();
    salesRegister();
    purchaseRegister();
    potentialItc();
    hsnRows();
    validationIssues();
    zeroTaxItems();
    b2bTaxable();
    b2cTaxable();
    outwardCheck();
    twoBResults();
    twoBSupplierCredit();
    monthSetOff();
    cancelledPeriodBills();
    periodBills();
    periodPurchases();
}

QList<GstMonthSetOff> GstFilingView::monthSetOff()
{
    return cached<QList<GstMonthSetOff>>(QStringLiteral("_monthSetOff"), [this] {
        // Each month's output and credit, summed in rupees and set off in paise.
        struct MonthSums {
            GstTaxTotals output;
            GstTaxTotals credit;
        };
        QHash<int, MonthSums> months;
        // Marks that no date has been read yet, so the first one is always worked out, even if it
        // equals the empty `lastDate`.
        int lastMonth = -2;
        QVariant lastDate;
        const auto monthOf = [&](const QVariant &date) {
            // A period's rows repeat few dates, mostly one after another.
            if (lastMonth == -2 || date != lastDate) {
                lastDate = date;
                lastMonth = GstMonthlySetOff::monthOf(date);
            }
            return lastMonth;
        };
        const GstPurchaseRegister purchases = purchaseRegister();
        for (const GstPurchaseEntry &entry : purchases) {
            // Tests for 0 rather than for above 0, so a return's negative credit still counts. A
            // purchase with 90 CGST and a return of -18 in one month leave 72.
            if (entry.potentialItc == 0)
                continue;
            GstTaxTotals &credit = months[monthOf(entry.purchase.purchaseDate)].credit;
            credit.cgst += entry.totals.cgst;
            credit.sgst += entry.totals.sgst;
            credit.igst += entry.totals.igst;
        }
        const GstSalesRegister sales = salesRegister();
        for (const GstSaleEntry &entry : sales) {
            GstTaxTotals &output = months[monthOf(entry.bill.billDate)].output;
            output.cgst += entry.totals.cgst;
            output.sgst += entry.totals.sgst;
            output.igst += entry.totals.igst;
        }
        QList<GstMonthHeads> heads;
        heads.reserve(months.size());
        // Conversion happens once per month and head, after summing, so fractions of a paisa are
        // not dropped or rounded entry by entry. The heads go in as IGST, CGST, SGST; another
        // order would mix up the taxes.
        const auto paise = [](const GstTaxTotals &totals) {
            return GstHeads{Money::toPaise(totals.igst), Money::toPaise(totals.cgst), Money::toPaise(totals.sgst)};
        };
        // A `QHash` has no set order, so the months reach `chain` unsorted. A month with neither a
        // sale nor claimed credit has no entry.
        for (auto it = months.cbegin(); it != months.cend(); ++it)
            heads.append({it.key(), paise(it.value().output), paise(it.value().credit)});
        // Brought-forward credit belongs to the filter the data was selected for; with any other
        // filter the chain starts from zero. `overview` makes the same choice, and the two must
        // stay alike.
        const GstHeads brought = m_data->selectedFor == m_filter ? m_data->broughtForward : GstHeads{};
        return GstMonthlySetOff::chain(brought, heads);
    });
}

// Not memoised itself: each call puts the figures together again from memoised parts.
GstOverviewFigures GstFilingView::overview()
{
    GstOverviewFigures figures;
    figures.output = salesTaxTotals();
    figures.nilRated = nilRatedValue();
    // Each list is held const: a loop over a returned copy would detach it
    // from the memo and copy every row.
    const GstPurchaseRegister purchases = purchaseRegister();
    for (const GstPurchaseEntry &entry : purchases) {
        // Purchases that give credit, and returns that take it back.
        if (entry.potentialItc == 0)
            continue;
        figures.itcCgst += entry.totals.cgst;
        figures.itcSgst += entry.totals.sgst;
        figures.itcIgst += entry.totals.igst;
    }
    const GstHeads brought = m_data->selectedFor == m_filter ? m_data->broughtForward : GstHeads{};
    figures.months = monthSetOff();
    GstHeads payable;
    // Payable tax adds up over the months, while carried credit is the last month's balance, as
    // each month's already includes what it received. Payables of 300 and 200 give 500; balances
    // of 1000 and then 400 give 400. Without months, the brought-forward credit is carried on
    // unchanged.
    GstHeads carried = brought;
    for (const GstMonthSetOff &month : std::as_const(figures.months)) {
        payable = {payable.igst + month.setOff.payable.igst, payable.cgst + month.setOff.payable.cgst,
                   payable.sgst + month.setOff.payable.sgst};
        carried = month.setOff.carriedForward;
    }
    figures.cgstBroughtForward = Money::fromPaise(brought.cgst);
    figures.sgstBroughtForward = Money::fromPaise(brought.sgst);
    figures.igstBroughtForward = Money::fromPaise(brought.igst);
    figures.cgstPayable = Money::fromPaise(payable.cgst);
    figures.sgstPayable = Money::fromPaise(payable.sgst);
    figures.igstPayable = Money::fromPaise(payable.igst);
    figures.cgstCarried = Money::fromPaise(carried.cgst);
    figures.sgstCarried = Money::fromPaise(carried.sgst);
    figures.igstCarried = Money::fromPaise(carried.igst);
    // Tax left to pay after each month's set-off, not output less credit for the whole period: a
    // later month's credit does not lower an earlier month's payable.
    figures.netGst = Money::fromPaise(payable.sum());
    const QList<GstIssue> issues = validationIssues();
    for (const GstIssue &issue : issues) {
        if (issue.severity == GstFilingRules::kError)
            ++figures.errors;
        else if (issue.severity == GstFilingRules::kWarning)
            ++figures.warnings;
        // Checked apart from severity, so one missing code is enough to mark the HSN data
        // incomplete.
        if (issue.type == GstFilingRules::kMissingHsn)
            figures.hsnComplete = false;
    }
    const QList<GstReconciliation> results = twoBResults();
    for (const GstReconciliation &result : results) {
        // Every other status counts as needing review, including those of purchases the statement
        // does not list.
        if (result.status == GstFilingRules::kMatched)
            ++figures.matched;
        else
            ++figures.needReview;
    }
    const GstSalesRegister sales = salesRegister();
    for (const GstSaleEntry &entry : sales) {
        // Credit notes carry a class of their own and so add to neither count.
        if (entry.supplyClass == QLatin1String("B2B"))
            ++figures.b2bCount;
        else if (entry.supplyClass == QLatin1String("B2C"))
            ++figures.b2cCount;
    }
    return figures;
}

} // namespace erp
