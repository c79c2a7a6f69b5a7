/*
 * Computes balance, due count and oldest age for many customers in a few passes over flat rows.
 * calculate numbers the distinct account ids as groups, groupRows sorts bills and payments into
 * those groups, and GroupCounter walks one group at a time: active bills get receipt slots,
 * receipts are added to them, then return notes and bills complete the figures. The steps and the
 * order of additions follow CustomerAccountSummary, so a change to the rules of one has to be made
 * in the other too, or the two disagree.
 */
#include "models/customers/customer_account_positions.h"

#include "models/customers/customer_account_summary.h"
#include "models/customers/customer_due_rules.h"
#include "utils/money.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

// The receipt sums of one customer's active bills, one per bill id: receipts
// name a bill of their own customer, and bills of one customer that share an
// id text share its sum. A customer has few bills, so a short list searched
// in order finds them without hashing every bill of the file; one with very
// many bills gets a hash.
class GroupSlots {
public:
    using Key = CustomerAccountPositions::Key;

    void clear()
    {
        m_list.clear();
        m_hash.clear();
    }
    // The slot of the bill id, a new one (the next number) when it is new.
    qsizetype add(const Key &id, qsizetype &next)
    {
        if (const qsizetype *found = find(id))
            return *found;
        // Up to 32 distinct ids stay in the list; the 33rd moves them all into the hash, and from
        // then on a hash with entries means the list is unused.
        if (!m_hash.isEmpty() || m_list.size() == kListLimit) {
            for (const auto &[key, slot] : m_list)
                m_hash.insert(*key, slot);
            m_list.clear();
            m_hash.insert(id, next);
        } else {
            // Only the address of the id is kept, so the id must outlive its entry; the ids passed
            // in live in the caller's bills, which stay put during the count.
            m_list.emplace_back(&id, next);
        }
        // The number runs on across customers, so each slot is unique within the whole
        // calculation.
        return next++;
    }
    // The pointer returned leads into the list or the hash and holds only until the next add or
    // clear.
    const qsizetype *find(const Key &id) const
    {
        if (!m_hash.isEmpty()) {
            const auto found = m_hash.constFind(id);
            return found == m_hash.cend() ? nullptr : &*found;
        }
        for (const auto &[key, slot] : m_list) {
            if (*key == id)
                return &slot;
        }
        return nullptr;
    }

private:
    static constexpr std::size_t kListLimit = 32;
    std::vector<std::pair<const Key *, qsizetype>> m_list;
    QHash<Key, qsizetype> m_hash;
};

// The value kept under the key, the next free number when it is new.
template <typename K> qsizetype numberOf(QHash<K, qsizetype> &numbers, const K &key, bool *added = nullptr)
{
    auto found = numbers.find(key);
    const bool isNew = found == numbers.end();
    if (isNew)
        found = numbers.insert(key, numbers.size());
    if (added)
        *added = isNew;
    return *found;
}

// Rows of each customer group laid out one group after another, each group
// in the rows' own order.
struct Grouped {
    std::vector<qsizetype> start; // group g spans [start[g], start[g + 1])
    std::vector<qsizetype> rows;
};

// A counting sort: count the rows per group, turn the counts into start places, then put each row
// into its group's next free place. Rows of groups 1, 0, 1 give start 0, 1, 3 and rows 1, 0, 2.
template <typename Row>
Grouped groupRows(const std::vector<Row> &rows, qsizetype groups, const QHash<qint64, qsizetype> &groupOf,
                  std::vector<qsizetype> &groupOfRow)
{
    // The -1 stays for rows whose customer is not among the accounts, and those rows are left out
    // of the result.
    groupOfRow.assign(rows.size(), -1);
    Grouped grouped;
    grouped.start.assign(std::size_t(groups + 1), 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CustomerAccountPositions::Key &customer = rows[i].customerId;
        if (!customer.isNumber())
            continue;
        const auto found = groupOf.constFind(customer.number());
        if (found == groupOf.cend())
            continue;
        groupOfRow[i] = *found;
        // Counted one place further on, so that the running sum below leaves start[g] at the first
        // row of group g.
        ++grouped.start[std::size_t(*found + 1)];
    }
    for (qsizetype g = 0; g < groups; ++g)
        grouped.start[std::size_t(g + 1)] += grouped.start[std::size_t(g)];
    grouped.rows.resize(std::size_t(grouped.start[std::size_t(groups)]));
    // A copy, because filling moves these places forward while start must stay as it is.
    std::vector<qsizetype> next(grouped.start.begin(), grouped.start.end() - 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (groupOfRow[i] >= 0)
            grouped.rows[std::size_t(next[std::size_t(groupOfRow[i])]++)] = qsizetype(i);
    }
    return grouped;
}

// What one customer group's rows add up to.
struct GroupFigures {
    double sales = 0.0;
    double returnedPaise = 0.0;
    double received = 0.0;
    int unpaid = 0;
    int oldestDueDays = 0;
};

// Each group's figures from its bills and receipts, counted one group
// after another.
class GroupCounter {
public:
    using Bill = CustomerAccountPositions::Bill;
    using Payment = CustomerAccountPositions::Payment;
    using ReturnNote = CustomerAccountPositions::ReturnNote;

    GroupCounter(const std::vector<Bill> &bills, const std::vector<Payment> &payments, const Grouped &billsOf,
                 const Grouped &paymentsOf, const std::vector<qsizetype> &groupOfBill, const QDateTime &today)
        : m_bills(bills), m_payments(payments), m_billsOf(billsOf), m_paymentsOf(paymentsOf), m_today(today),
          m_slotOfBill(bills.size(), -1), m_active(bills.size(), false), m_receipted(bills.size(), 0.0)
    {
        // Settled once up front, since slotActiveBills and addActiveBills must agree on it: a bill
        // counted as active without a slot would have no receipt sum to read.
        for (std::size_t i = 0; i < bills.size(); ++i) {
            const Bill &bill = bills[i];
            m_active[i] = groupOfBill[i] >= 0 && CustomerAccountSummary::isActiveBill(bill.status, bill.grandTotal);
        }
    }

    // Call it once per group: slots are not reused, and m_receipted has just one place per bill.
    // The steps must keep this order, as receipts need the slots and dues need the finished
    // receipt sums.
    GroupFigures count(qsizetype g)
    {
        GroupFigures group;
        const qsizetype billsFrom = m_billsOf.start[std::size_t(g)];
        const qsizetype billsTo = m_billsOf.start[std::size_t(g + 1)];
        slotActiveBills(billsFrom, billsTo);
        addReceipts(g, group);
        addReturnNotes(billsFrom, billsTo, group);
        addActiveBills(billsFrom, billsTo, group);
        return group;
    }

private:
    // The receipts counted against each active bill, one sum per bill id
    // within its customer.
    void slotActiveBills(qsizetype billsFrom, qsizetype billsTo)
    {
        // Without this a receipt could find a bill of the customer counted before.
        m_slots.clear();
        for (qsizetype b = billsFrom; b < billsTo; ++b) {
            const std::size_t at = std::size_t(m_billsOf.rows[std::size_t(b)]);
            if (m_active[at])
                m_slotOfBill[at] = m_slots.add(m_bills[at].id, m_nextSlot);
        }
    }

    // Counted receipts, in their order, summed per bill as they go.
    void addReceipts(qsizetype g, GroupFigures &group)
    {
        for (qsizetype p = m_paymentsOf.start[std::size_t(g)]; p < m_paymentsOf.start[std::size_t(g + 1)]; ++p) {
            const Payment &payment = m_payments[std::size_t(m_paymentsOf.rows[std::size_t(p)])];
            // Compared by size, so a negative receipt counts and lowers the sum.
            if (std::abs(payment.amount) <= CustomerAccountSummary::kZeroReceipt)
                continue;
            if (payment.hasBill) {
                const qsizetype *slot = m_slots.find(payment.billId);
                // A receipt for a bill that is not active is left out altogether, not counted as
                // money on account.
                if (!slot)
                    continue;
                m_receipted[std::size_t(*slot)] += payment.amount;
            }
            group.received += payment.amount;
        }
    }

    // Return notes, one per note id, a later copy in the earlier one's place.
    void addReturnNotes(qsizetype billsFrom, qsizetype billsTo, GroupFigures &group)
    {
        m_notes.clear();
        m_notePlace.clear();
        for (qsizetype b = billsFrom; b < billsTo; ++b) {
            // Bills that are not active are walked too: their notes still count.
            for (const ReturnNote &note : m_bills[std::size_t(m_billsOf.rows[std::size_t(b)])].returns) {
                bool added = false;
                const qsizetype place = numberOf(m_notePlace, note.id, &added);
                if (added)
                    m_notes.push_back(&note);
                else
                    m_notes[std::size_t(place)] = &note;
            }
        }
        for (const ReturnNote *note : m_notes) {
            // A note with a total of 50000 and a refund of 20000 paise adds 500 to the returns and
            // takes 200 off the money received.
            group.returnedPaise += note->totalPaise;
            const double refund = note->refundPaise / 100.0;
            if (!(refund <= 0.0))
                group.received += -refund;
        }
    }

    // Active bills: sales, money the bill shows beyond its receipts, dues.
    void addActiveBills(qsizetype billsFrom, qsizetype billsTo, GroupFigures &group)
    {
        for (qsizetype b = billsFrom; b < billsTo; ++b) {
            const std::size_t at = std::size_t(m_billsOf.rows[std::size_t(b)]);
            if (!m_active[at])
                continue;
            const Bill &bill = m_bills[at];
            group.sales += bill.grandTotal;
            // Bills that share an id text share a slot, so each is measured against the whole sum.
            const double stored = m_receipted[std::size_t(m_slotOfBill[at])];
            const double received =
                CustomerDueRules::receivedAmount(bill.hasId, bill.advancePaid, bill.receivedAmount, stored);
            // If the bill shows 1000 and its receipts sum to 600, the other 400 is added here, so
            // the full 1000 ends up in the group's received money.
            const double unexplained = received - stored;
            if (unexplained > 0.0)
                group.received += unexplained;
            const double due = CustomerDueRules::dueAmount(bill.netTotal.value_or(bill.grandTotal), received,
                                                           bill.returnCreditApplied);
            if (due > Money::kTolerance) {
                ++group.unpaid;
                group.oldestDueDays =
                    std::max(group.oldestDueDays, CustomerDueRules::dueDays(bill.dueDate, bill.billDate, m_today));
            }
        }
    }

    // References, not copies: the rows, the groupings and today must live as long as the counter.
    const std::vector<Bill> &m_bills;
    const std::vector<Payment> &m_payments;
    const Grouped &m_billsOf;
    const Grouped &m_paymentsOf;
    const QDateTime &m_today;
    // Holds -1 for a bill that is not active, so it may be used as an index only after m_active
    // has been checked.
    std::vector<qsizetype> m_slotOfBill;
    std::vector<bool> m_active;
    // Indexed by slot, not by bill; one place per bill is enough because there are never more
    // slots than bills.
    std::vector<double> m_receipted;
    qsizetype m_nextSlot = 0;
    GroupSlots m_slots;
    std::vector<const ReturnNote *> m_notes;
    QHash<CustomerAccountPositions::Key, qsizetype> m_notePlace;
};

} // namespace

CustomerAccountPositions::Key CustomerAccountPositions::Key::of(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<qlonglong>())
        return Key(value.toLongLong());
    Key key;
    key.m_text = Lenient::toText(value);
    bool ok = false;
    const qint64 number = key.m_text.toLongLong(&ok);
    // Only a text that prints back the same becomes a number: 42 does, while 007 parses to 7 and
    // so stays a text.
    if (ok && QString::number(number) == key.m_text) {
        key.m_isNumber = true;
        key.m_number = number;
        // Emptied so that the key equals one built straight from the number, as the comparison
        // includes the text.
        key.m_text.clear();
    }
    return key;
}

std::vector<CustomerAccountPositions::Position>
CustomerAccountPositions::calculate(const std::vector<Account> &accounts, const std::vector<Bill> &bills,
                                    const std::vector<Payment> &payments, const QDateTime &today)
{
    // Accounts that share an id share their rows.
    QHash<qint64, qsizetype> groupOf;
    groupOf.reserve(qsizetype(accounts.size()));
    std::vector<qsizetype> groupOfAccount;
    groupOfAccount.reserve(accounts.size());
    for (const Account &account : accounts)
        groupOfAccount.push_back(numberOf(groupOf, account.id));
    const qsizetype groups = groupOf.size();

    std::vector<qsizetype> groupOfBill, groupOfPayment;
    const Grouped billsOf = groupRows(bills, groups, groupOf, groupOfBill);
    const Grouped paymentsOf = groupRows(payments, groups, groupOf, groupOfPayment);
    GroupCounter counter(bills, payments, billsOf, paymentsOf, groupOfBill, today);
    std::vector<GroupFigures> figures;
    figures.reserve(std::size_t(groups));
    // Counted in number order, so figures[g] belongs to group g.
    for (qsizetype g = 0; g < groups; ++g)
        figures.push_back(counter.count(g));

    std::vector<Position> positions;
    positions.reserve(accounts.size());
    for (std::size_t a = 0; a < accounts.size(); ++a) {
        const Account &account = accounts[a];
        const GroupFigures &group = figures[std::size_t(groupOfAccount[a])];
        Position &position = positions.emplace_back();
        // An opening of 500 receivable, sales of 1000, returns of 10000 paise and 400 received
        // close at 1000; with the opening payable they close at 0.
        position.closingBalance =
            CustomerAccountSummary::signedOpeningBalance(account.openingBalance, account.openingBalanceType) +
            group.sales - group.returnedPaise / 100.0 - group.received;
        // An account that is settled or in credit shows no due bills even when single bills are
        // open; the age is left as counted.
        position.dueBillCount = std::max(0.0, position.closingBalance) > Money::kTolerance ? group.unpaid : 0;
        position.oldestDueDays = group.oldestDueDays;
    }
    return positions;
}

} // namespace erp
