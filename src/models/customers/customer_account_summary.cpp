/*
 * Builds one customer's account view for a branch and a financial year from bill, receipt and
 * return-note maps, and keeps it current when a receipt is added. calculate first works over
 * everything: active bills, counted receipts, refunds and money that only the bill records. Only
 * then does it cut the lists to the scope, so a bill's due takes in receipts of other years and
 * branches. m_receipts holds the counted receipts first, then refunds, then legacy receipts, and
 * addReceipt relies on that order. computeTotals caches the sums and must run after the lists
 * change.
 */
#include "models/customers/customer_account_summary.h"

#include "models/customers/customer_account_summary_financial_year.h"
#include "models/customers/customer_due_rules.h"
#include "models/numbers/document_series.h"
#include "utils/all_branches.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace erp {

namespace {

QList<QVariantMap> returnNotesOf(const QVariant &value)
{
    if (!Lenient::isPresent(value))
        return {};
    // A list of maps is taken directly; a generic list is converted entry by entry.
    if (value.metaType() == QMetaType::fromType<QList<QVariantMap>>())
        return value.value<QList<QVariantMap>>();
    QList<QVariantMap> notes;
    const QVariantList entries = value.toList();
    notes.reserve(entries.size());
    for (const QVariant &entry : entries)
        notes.append(entry.toMap());
    return notes;
}

bool inScope(const QVariantMap &row, const QString &dateKey, const QString &branch, const std::optional<QString> &year)
{
    if (!AllBranches::is(branch)) {
        const QVariant rowBranch = row.value(QStringLiteral("branch"));
        // A row without a branch belongs to Head Office.
        const QString text = Lenient::isPresent(rowBranch) ? Lenient::toText(rowBranch) : QStringLiteral("Head Office");
        if (text != branch)
            return false;
    }
    if (year) {
        const QString rowYear =
            CustomerAccountSummary::financialYear(row.value(QStringLiteral("financial_year")), row.value(dateKey));
        if (rowYear != *year)
            return false;
    }
    return true;
}

QList<QVariantMap> scoped(const QList<QVariantMap> &rows, const QString &dateKey, const QString &branch,
                          const std::optional<QString> &year)
{
    // Every branch and every year: the list as it is, shared, not rebuilt.
    if (AllBranches::is(branch) && !year)
        return rows;
    QList<QVariantMap> result;
    for (const QVariantMap &row : rows) {
        if (inScope(row, dateKey, branch, year))
            result.append(row);
    }
    return result;
}

QVariantMap returnRefundReceipt(const QVariantMap &note, const QString &noteId, double refund)
{
    QVariantMap receipt;
    // No bill is named, so the refund counts on account and leaves the bill's own receipt sum
    // alone.
    receipt.insert(QStringLiteral("bill_id"), QVariant());
    // Negative, as money goes back: a refund of 25000 paise becomes an amount of -250.
    receipt.insert(QStringLiteral("amount"), -refund);
    receipt.insert(QStringLiteral("payment_date"), note.value(QStringLiteral("return_date")));
    receipt.insert(QStringLiteral("branch"), note.value(QStringLiteral("branch")));
    receipt.insert(QStringLiteral("financial_year"), note.value(QStringLiteral("financial_year")));
    receipt.insert(QStringLiteral("payment_mode"), note.value(QStringLiteral("payment_mode")));
    receipt.insert(QStringLiteral("receipt_number"),
                   DocumentSeriesRules::format(DocumentSeries::saleReturnRefund,
                                               Lenient::toInt(note.value(QStringLiteral("id")))));
    receipt.insert(QStringLiteral("notes"), QStringLiteral("Sales return refund"));
    // Ties the receipt to its note, for instance return:7; addRefundReceipts looks for this text
    // to avoid a second receipt for the same note.
    receipt.insert(QStringLiteral("_derived_source"), QStringLiteral("return:") + noteId);
    return receipt;
}

QVariantMap legacyBillReceipt(const QVariantMap &bill, double amount)
{
    const QVariant paymentDate = bill.value(QStringLiteral("payment_date"));
    const QVariant billDate = bill.value(QStringLiteral("bill_date"));
    const QString billNumber = Lenient::toText(bill.value(QStringLiteral("bill_number")));
    const QVariant mode = bill.value(QStringLiteral("payment_mode"));
    // One of these is made for most bills of a ledger: the keys go in in
    // their sorted order, each at the end, without a search.
    QVariantMap receipt;
    // The end is only a hint: a key out of order would still land in its place, just with a
    // search.
    auto append = [&receipt](const QString &key, const QVariant &value) { receipt.insert(receipt.cend(), key, value); };
    append(QStringLiteral("amount"), amount);
    append(QStringLiteral("bill_id"), bill.value(QStringLiteral("id")));
    append(QStringLiteral("branch"), bill.value(QStringLiteral("branch")));
    // For the scope this year matters only when the payment date gives none, because inScope asks
    // the date first.
    append(QStringLiteral("financial_year"),
           CustomerAccountSummary::financialYear(bill.value(QStringLiteral("financial_year")), billDate));
    append(QStringLiteral("is_legacy"), true);
    // A payment date that cannot be read gives way to the bill's own date.
    append(QStringLiteral("payment_date"), IsoDate::parseDate(paymentDate) ? paymentDate : billDate);
    append(QStringLiteral("payment_mode"), Lenient::isPresent(mode) ? mode : QVariant(QStringLiteral("Cash")));
    append(QStringLiteral("receipt_number"), QStringLiteral("Payment with ") + billNumber);
    append(QStringLiteral("reference_number"), billNumber);
    return receipt;
}

} // namespace

namespace {

// The active bills in their order, with their id texts.
struct ActiveBills {
    QList<QVariantMap> bills;
    // Runs in step with bills: idTexts[i] is the id of bills[i].
    QStringList idTexts;
    QSet<QString> ids;
};

ActiveBills activeBillsOf(const QList<QVariantMap> &bills)
{
    ActiveBills active;
    for (const QVariantMap &bill : bills) {
        if (!CustomerAccountSummary::isActiveBill(bill))
            continue;
        active.bills.append(bill);
        active.idTexts.append(Lenient::toText(bill.value(QStringLiteral("id"))));
        active.ids.insert(active.idTexts.constLast());
    }
    return active;
}

// A receipt counts when it is on account or belongs to a bill that counts.
QList<QVariantMap> countedReceipts(const QList<QVariantMap> &payments, const QSet<QString> &activeIds)
{
    QList<QVariantMap> counted;
    for (const QVariantMap &payment : payments) {
        // Measured by size, so negative receipts stay in.
        if (std::abs(Lenient::toDouble(payment.value(QStringLiteral("amount")))) <=
            CustomerAccountSummary::kZeroReceipt)
            continue;
        const QVariant billId = payment.value(QStringLiteral("bill_id"));
        if (Lenient::isPresent(billId) && !activeIds.contains(Lenient::toText(billId)))
            continue;
        counted.append(payment);
    }
    return counted;
}

// The bills' return notes, one entry per note id; a later copy replaces
// the earlier one in its place.
QList<QVariantMap> returnNotesByIdOf(const QList<QVariantMap> &bills)
{
    QList<QVariantMap> notes;
    QHash<QString, qsizetype> notePlace;
    for (const QVariantMap &bill : bills) {
        for (const QVariantMap &note : returnNotesOf(bill.value(QStringLiteral("_returns")))) {
            const QString id = Lenient::toText(note.value(QStringLiteral("id")));
            const auto found = notePlace.constFind(id);
            if (found != notePlace.constEnd()) {
                notes[*found] = note;
            } else {
                notePlace.insert(id, notes.size());
                notes.append(note);
            }
        }
    }
    return notes;
}

// The notes' refunds as receipts, each once, unless a receipt row derived
// from the note stands for it already.
void addRefundReceipts(QList<QVariantMap> &receipts, const QList<QVariantMap> &notes)
{
    QSet<QString> derivedSources;
    for (const QVariantMap &receipt : receipts) {
        const QVariant source = receipt.value(QStringLiteral("_derived_source"));
        if (Lenient::isPresent(source))
            derivedSources.insert(Lenient::toText(source));
    }
    for (const QVariantMap &note : notes) {
        const double refund = Lenient::toDouble(note.value(QStringLiteral("refund_paise"))) / 100.0;
        const QString id = Lenient::toText(note.value(QStringLiteral("id")));
        const QString source = QStringLiteral("return:") + id;
        if (refund <= 0.0 || derivedSources.contains(source))
            continue;
        receipts.append(returnRefundReceipt(note, id, refund));
        derivedSources.insert(source);
    }
}

// Money each active bill shows as received that no receipt row explains,
// as receipts, and its due, both from the bills' receipt sums.
std::vector<double> addUnexplainedReceipts(const ActiveBills &active, const QHash<QString, double> &receiptedByBill,
                                           QList<QVariantMap> &receipts)
{
    std::vector<double> dues;
    dues.reserve(static_cast<std::size_t>(active.bills.size()));
    for (qsizetype i = 0; i < active.bills.size(); ++i) {
        const QVariantMap &bill = active.bills[i];
        const double stored = receiptedByBill.value(active.idTexts[i], 0.0);
        // If the bill shows 1000 and its receipts sum to 600, a legacy receipt of 400 is added;
        // with nothing left over, none is.
        const double unexplained = CustomerDueRules::receivedAmount(bill, stored) - stored;
        if (unexplained > 0.0)
            receipts.append(legacyBillReceipt(bill, unexplained));
        // One due per active bill, at the bill's own index, which calculate depends on.
        dues.push_back(CustomerDueRules::dueAmount(bill, stored));
    }
    return dues;
}

} // namespace

CustomerAccountSummary CustomerAccountSummary::calculate(const QList<QVariantMap> &bills, const Customer &customer,
                                                         const QList<QVariantMap> &payments, const QString &branch,
                                                         const std::optional<QString> &year)
{
    const ActiveBills active = activeBillsOf(bills);
    const QList<QVariantMap> &activeBills = active.bills;
    const QStringList &activeIdTexts = active.idTexts;
    const QList<QVariantMap> counted = countedReceipts(payments, active.ids);
    // Given all bills, not just the active ones, so a note on a cancelled bill still counts.
    const QList<QVariantMap> notes = returnNotesByIdOf(bills);
    // A copy, since counted must stay free of derived receipts: the sums per bill, m_payments and
    // m_allPayments are made from it.
    QList<QVariantMap> receipts = counted;
    addRefundReceipts(receipts, notes);
    // The receipts are summed per bill once, not once per bill.
    const QHash<QString, double> receiptedByBill = CustomerDueRules::receiptedByBill(counted);
    const std::vector<double> dues = addUnexplainedReceipts(active, receiptedByBill, receipts);

    const double opening = signedOpeningBalance(customer.openingBalance, customer.openingBalanceType);

    CustomerAccountSummary summary;
    const bool everything = AllBranches::is(branch) && !year;
    // Without limits the active list is shared as it is, and the loop below only picks out the
    // unpaid bills.
    if (everything)
        summary.m_bills = activeBills;
    for (qsizetype i = 0; i < activeBills.size(); ++i) {
        const QVariantMap &bill = activeBills[i];
        if (!everything) {
            if (!inScope(bill, QStringLiteral("bill_date"), branch, year))
                continue;
            summary.m_bills.append(bill);
        }
        // The due was worked out from receipts of every year and branch, so a bill paid in a later
        // year is not listed as unpaid in its own.
        if (dues[static_cast<std::size_t>(i)] > Money::kTolerance)
            summary.m_unpaid.append(bill);
    }
    // Both lists are cut by the same test and keep their order, so m_payments stays the leading
    // part of m_receipts.
    summary.m_payments = scoped(counted, QStringLiteral("payment_date"), branch, year);
    summary.m_receipts = scoped(receipts, QStringLiteral("payment_date"), branch, year);
    // Not cut to the branch or year, unlike m_payments.
    summary.m_allPayments = counted;
    summary.m_receiptedByBill = receiptedByBill;
    summary.m_openingBalance = opening;
    summary.m_branch = branch;
    summary.m_year = year;
    summary.m_activePlaces.reserve(activeIdTexts.size());
    // With a repeated id text the last place wins.
    for (qsizetype i = 0; i < activeIdTexts.size(); ++i)
        summary.m_activePlaces.insert(activeIdTexts[i], i);
    summary.m_returns = scoped(notes, QStringLiteral("return_date"), branch, year);
    summary.computeTotals();
    return summary;
}

bool CustomerAccountSummary::covers(const QVariantMap &row, const QString &dateKey) const
{
    return inScope(row, dateKey, m_branch, m_year);
}

// Adds one receipt without recalculating the whole account. A false answer leaves the summary
// untouched, because the refusals all come before the first change; the receipt then shows only
// after a new calculate. bill is the bill's state after the payment and must be given exactly when
// the payment names one.
bool CustomerAccountSummary::addReceipt(const QVariantMap &payment, const std::optional<QVariantMap> &bill)
{
    const QString idKey = QStringLiteral("id");
    const QString billKey = QStringLiteral("bill_id");
    const QString dateKey = QStringLiteral("payment_date");
    const QVariant named = payment.value(billKey);
    const bool onAccount = !Lenient::isPresent(named);
    const QString billId = onAccount ? QString() : Lenient::toText(named);
    if (onAccount != !bill.has_value())
        return false;
    // The bill must be one the summary already counts and must still be active: a new or cancelled
    // one would change more than this method updates.
    if (!onAccount &&
        (Lenient::toText(bill->value(idKey)) != billId || !m_activePlaces.contains(billId) || !isActiveBill(*bill)))
        return false;
    const double amount = Lenient::toDouble(payment.value(QStringLiteral("amount")));
    // A near-zero receipt is not listed, but the new state of its bill is still taken over below.
    const bool counted = std::abs(amount) > kZeroReceipt;
    const auto isLegacyOf = [&](const QVariantMap &receipt) {
        return receipt.value(QStringLiteral("is_legacy")).toBool() && Lenient::toText(receipt.value(billKey)) == billId;
    };

    // What earlier years carry forward is summed apart: a receipt dated in
    // one of them, or money recorded on the bill that moves in from one or
    // out to one, would change it.
    if (m_year && financialYear(payment.value(QStringLiteral("financial_year")), payment.value(dateKey)) < *m_year)
        return false;
    std::optional<QVariantMap> legacy;
    if (!onAccount) {
        // The sum as it will be after this receipt. With 600 receipted, 150 new and 1000 shown on
        // the bill, 250 stays unexplained.
        const double stored = m_receiptedByBill.value(billId, 0.0) + (counted ? amount : 0.0);
        const double unexplained = CustomerDueRules::receivedAmount(*bill, stored) - stored;
        if (unexplained > 0.0)
            legacy = legacyBillReceipt(*bill, unexplained);
        const bool shownAfter = legacy && covers(*legacy, dateKey);
        const bool shownBefore = std::any_of(m_receipts.cbegin(), m_receipts.cend(), isLegacyOf);
        // Without a year nothing is carried forward, so the legacy receipt may then appear or
        // vanish.
        if (m_year && shownBefore != shownAfter)
            return false;
        // Outside the branch or year it must not be listed.
        if (!shownAfter)
            legacy.reset();
    }

    // The receipts were read by payment date, then id: the new one takes
    // its place among them, as a fresh read would give it, after every one
    // that sorts before it. Sought from the end, where a new receipt goes
    // but for a back-dated one: a customer of years has thousands.
    const QString date = Lenient::toText(payment.value(dateKey));
    const qint64 id = Lenient::toInt(payment.value(idKey));
    const auto placeIn = [&](const QList<QVariantMap> &receipts) {
        qsizetype place = receipts.size();
        for (; place > 0; --place) {
            const QVariantMap &before = receipts.at(place - 1);
            const QString other = Lenient::toText(before.value(dateKey));
            // The walk stops at the first receipt that sorts before the new one. With 2024-05-01
            // and 2024-05-03 listed, one of 2024-05-02 goes to place 1; on an equal date the lower
            // id comes first.
            if (other != date ? other < date : Lenient::toInt(before.value(idKey)) < id)
                break;
        }
        return place;
    };
    if (counted) {
        // This list takes the receipt even when the branch or year keeps it out of the two shown
        // ones.
        m_allPayments.insert(placeIn(m_allPayments), payment);
        if (covers(payment, dateKey)) {
            // The counted receipts lead the receipts, in the same order.
            const qsizetype place = placeIn(m_payments);
            m_payments.insert(place, payment);
            m_receipts.insert(place, payment);
        }
        // Must happen before the unpaid bills are rebuilt, since billDue reads this sum.
        if (!onAccount)
            m_receiptedByBill[billId] += amount;
    }

    if (!onAccount) {
        // A bill outside the branch or year is not in this list, and then nothing is replaced.
        for (QVariantMap &shown : m_bills) {
            if (Lenient::toText(shown.value(idKey)) == billId) {
                shown = *bill;
                break;
            }
        }
        // The money the bill records beyond its receipts is derived anew;
        // derived receipts come last, in the order of their bills.
        m_receipts.removeIf(isLegacyOf);
        if (legacy) {
            const qsizetype place = m_activePlaces.value(billId);
            qsizetype at = m_receipts.size();
            // Steps back over legacy receipts of later bills, never into the counted receipts or
            // the refunds. With legacy receipts for places 0, 2 and 5, one for place 3 goes before
            // the last.
            while (at > m_payments.size() && m_receipts.at(at - 1).value(QStringLiteral("is_legacy")).toBool() &&
                   m_activePlaces.value(Lenient::toText(m_receipts.at(at - 1).value(billKey))) > place)
                --at;
            m_receipts.insert(at, std::move(*legacy));
        }
        // Rebuilt from m_bills, so a bill that is now paid drops out and the rest keep the order
        // of the bills.
        m_unpaid.clear();
        for (const QVariantMap &shown : m_bills) {
            if (billDue(shown) > Money::kTolerance)
                m_unpaid.append(shown);
        }
    }
    // Summed afresh rather than adjusted by the amount, so the rounding is that of a full sum over
    // the same lists.
    computeTotals();
    return true;
}

double CustomerAccountSummary::totalSales() const
{
    return m_totalSales;
}

double CustomerAccountSummary::totalReceived() const
{
    return m_totalReceived;
}

double CustomerAccountSummary::totalReturned() const
{
    return m_totalReturned;
}

void CustomerAccountSummary::computeTotals()
{
    // Summed once here, in list order; screens read them many times.
    m_totalSales = 0.0;
    for (const QVariantMap &bill : m_bills)
        m_totalSales += Lenient::toDouble(bill.value(QStringLiteral("grand_total")));
    m_totalReceived = 0.0;
    for (const QVariantMap &receipt : m_receipts)
        m_totalReceived += Lenient::toDouble(receipt.value(QStringLiteral("amount")));
    // Added up in paise and divided once, which avoids rounding each note.
    double paise = 0.0;
    for (const QVariantMap &note : m_returns)
        paise += Lenient::toDouble(note.value(QStringLiteral("total_paise")));
    m_totalReturned = paise / 100.0;
}

double CustomerAccountSummary::closingBalance() const
{
    // Refunds are negative receipts here. With no opening balance, a sale of 1000 paid in full, of
    // which 200 is returned and refunded, gives 1000 - 200 - 800 = 0.
    return yearOpeningBalance() + totalSales() - totalReturned() - totalReceived();
}

double CustomerAccountSummary::billDue(const QVariantMap &bill) const
{
    // Uses the bill's receipts of every branch and year; a bill without receipts is taken with a
    // sum of 0.
    return CustomerDueRules::dueAmount(bill,
                                       m_receiptedByBill.value(Lenient::toText(bill.value(QStringLiteral("id"))), 0.0));
}

QList<QVariantMap> CustomerAccountSummary::unpaidBills() const
{
    return m_unpaid;
}

int CustomerAccountSummary::dueBillCount() const
{
    // A credit can cover open bills: a payable opening of 500 against one unpaid bill of 300
    // closes at -200, so the count is 0 though unpaidBills still lists the bill.
    if (std::max(0.0, closingBalance()) <= Money::kTolerance)
        return 0;
    return static_cast<int>(unpaidBills().size());
}

int CustomerAccountSummary::oldestDueDays(const QDateTime &today) const
{
    int oldest = 0;
    // Goes by the unpaid bills alone, whatever the closing balance, and stays 0 when there are
    // none.
    for (const QVariantMap &bill : unpaidBills())
        oldest = std::max(oldest, CustomerDueRules::dueDays(bill, today));
    return oldest;
}

QString CustomerAccountSummary::financialYear(const QVariant &storedYear, const QVariant &dateValue)
{
    // The date wins over the stored year, so a row whose stored year differs still lands in the
    // year of its date.
    const QString fromDate = CustomerAccountSummaryFinancialYear::fromDate(dateValue);
    if (!fromDate.isEmpty())
        return fromDate;
    return Lenient::toText(storedYear).trimmed();
}

bool CustomerAccountSummary::isActiveBill(const QVariantMap &bill)
{
    return isActiveBill(bill.value(QStringLiteral("bill_status")),
                        Lenient::toDouble(bill.value(QStringLiteral("grand_total"))));
}

bool CustomerAccountSummary::isActiveBill(const QVariant &status, double grandTotal)
{
    // The usual stored status is answered without building a text.
    if (!(grandTotal > 0.0))
        return false;
    // The exact type check is what makes the cast below valid.
    if (status.metaType() == QMetaType::fromType<QString>()) {
        const QString &text = *static_cast<const QString *>(status.constData());
        if (text == QLatin1String("ACTIVE"))
            return true;
    }
    // Whatever does not read as cancelled is active, an unknown status included; case and outer
    // blanks make no difference.
    return Lenient::toText(status).trimmed().toUpper() != QLatin1String("CANCELLED");
}

double CustomerAccountSummary::signedOpeningBalance(double openingBalance, const QString &openingBalanceType)
{
    // A payable balance is owed to the customer, so 500 becomes -500; any other type, a blank one
    // included, keeps the sign.
    return openingBalanceType.trimmed().toUpper() == Customer::kPayable ? -openingBalance : openingBalance;
}

} // namespace erp
