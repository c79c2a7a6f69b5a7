#include "database/reports/report_party_store.h"

#include "database/reports/report_bill_figures.h"
#include "database/reports/report_bill_read.h"
#include "database/reports/report_customer_balances.h"
#include "database/reports/report_customer_sums_read.h"
#include "database/reports/report_id_table.h"
#include "database/reports/report_profit_groups.h"
#include "database/reports/report_row_reader.h"
#include "database/reports/report_sql.h"
#include "database/reports/report_store.h"
#include "database/returns/return_store.h"
#include "database/sqlite/column_reader.h"
#include "database/sqlite/recent_texts.h"
#include "database/sqlite/statement.h"
#include "models/customers/customer_due_rules.h"
#include "models/reports/report_row_rules.h"
#include "models/returns/return_report_summary.h"
#include "utils/all_branches.h"
#include "utils/money.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace erp {

namespace {

const QString kReturns = QStringLiteral("document_returns");

QString text(const Row &row, const char *column)
{
    return Lenient::toText(row.value(QLatin1String(column)));
}

double n(const Row &row, const char *column)
{
    return ReportRowRules::n(row.value(QLatin1String(column)));
}

// A stored value as `Lenient::toText` gives it, without a variant for text.
QString textOf(const Statement &row, int column)
{
    const Statement::Cell cell = row.cell(column);
    return cell.type == Statement::ColumnType::Text ? QString::fromUtf8(cell.utf8)
                                                    : Lenient::toText(ColumnReader::value(row, column));
}

// The party table's `columns` (the id and the name first among them) after
// a first column, each row made figures by `read` (none: left out), in the
// order "ORDER BY LOWER(name), id" gives. The rows are read in stored order
// and sorted here: SQLite walks the name index with a table lookup per row
// and then sorts again by id. A stored text's key is lowered here as
// SQLite's LOWER does (ASCII letters only), any other value's by SQLite in
// the first column. The keys are kept in one buffer and compared by their
// first sixteen bytes before the rest (names often share their first word):
// fifty thousand customers are compared nearly a million times, and a key
// each of its own costs an allocation and two full comparisons a time.
template <typename Read>
QList<PartyFigures> byName(const Database &database, const QString &table, const QStringList &columns, Read &&read)
{
    constexpr int kName = 2;
    Statement rows(database,
                   QStringLiteral("SELECT CASE WHEN typeof(name) <> 'text' THEN LOWER(name) END, %1 FROM %2")
                       .arg(ColumnReader::columnsOrNull(database, table, columns), SqlReader::quoteIdentifier(table)));
    struct Place {
        // The key's first sixteen bytes, the first most significant, zeros
        // after a shorter key: ordered as the bytes themselves.
        std::pair<quint64, quint64> head;
        // LOWER(name) is NULL (sorting first) or text.
        bool named;
        qsizetype keyAt;
        qsizetype keySize;
        qint64 id;
        qsizetype index;
    };
    std::vector<Place> places;
    std::vector<PartyFigures> made;
    std::string keys;
    // Room for every row at once: growing moves each party made so far.
    const qint64 expected =
        std::clamp<qint64>(ReportRowRules::id(database.scalar(
                               QStringLiteral("SELECT MAX(rowid) FROM %1").arg(SqlReader::quoteIdentifier(table)))),
                           0, qint64(1) << 22);
    places.reserve(std::size_t(expected));
    made.reserve(std::size_t(expected));
    keys.reserve(std::size_t(expected) * 24);
    while (rows.next()) {
        std::optional<PartyFigures> figures = read(rows);
        if (!figures)
            continue;
        const Statement::Cell name = rows.cell(kName);
        const std::size_t keyAt = keys.size();
        if (name.type == Statement::ColumnType::Text) {
            keys.append(name.utf8.data(), std::size_t(name.utf8.size()));
            for (std::size_t i = keyAt; i < keys.size(); ++i) {
                if (keys[i] >= 'A' && keys[i] <= 'Z')
                    keys[i] = char(keys[i] + ('a' - 'A'));
            }
        } else {
            const QByteArrayView lowered = rows.utf8(0);
            keys.append(lowered.data(), std::size_t(lowered.size()));
        }
        const std::size_t keySize = keys.size() - keyAt;
        const auto word = [&](std::size_t from) {
            quint64 bytes = 0;
            for (std::size_t i = from; i < from + 8; ++i)
                bytes = (bytes << 8) | (i < keySize ? quint64(quint8(keys[keyAt + i])) : 0);
            return bytes;
        };
        const std::pair<quint64, quint64> head(word(0), word(8));
        places.push_back({head, name.type != Statement::ColumnType::Null, qsizetype(keyAt), qsizetype(keySize),
                          figures->id, qsizetype(made.size())});
        made.push_back(std::move(*figures));
    }
    const auto keyOf = [&keys](const Place &place) {
        return std::string_view(keys).substr(std::size_t(place.keyAt), std::size_t(place.keySize));
    };
    std::sort(places.begin(), places.end(), [&keyOf](const Place &a, const Place &b) {
        if (a.named != b.named)
            return !a.named;
        if (a.head != b.head)
            return a.head < b.head;
        if (const int order = keyOf(a).compare(keyOf(b)); order != 0)
            return order < 0;
        return a.id != b.id ? a.id < b.id : a.index < b.index;
    });
    QList<PartyFigures> result;
    result.reserve(qsizetype(made.size()));
    for (const Place &place : places)
        result.append(std::move(made[std::size_t(place.index)]));
    return result;
}

// The customer columns the tabs read after a first column (a name's key or
// NULL): id, name, mobile and the opening with its two type columns.
QStringList customerColumns()
{
    return {QStringLiteral("id"),
            QStringLiteral("name"),
            QStringLiteral("mobile"),
            QStringLiteral("opening_balance"),
            QStringLiteral("opening_balance_type"),
            QStringLiteral("balance_type")};
}

// A customer's opening under "All Branches" from a row of `customerColumns`,
// payable or not judged once per pair of stored type texts (a few kinds
// among fifty thousand customers).
class CustomerOpenings {
public:
    double of(const Statement &customer)
    {
        const double amount = ReportRowReader::number(customer, 4);
        const Statement::Cell openingType = customer.cell(5);
        const Statement::Cell balanceType = customer.cell(6);
        const auto plain = [](const Statement::Cell &cell) {
            return cell.type == Statement::ColumnType::Text || cell.type == Statement::ColumnType::Null;
        };
        if (!plain(openingType) || !plain(balanceType))
            return PartyReportRules::customerOpening(ColumnReader::value(customer, 4), ColumnReader::value(customer, 5),
                                                     ColumnReader::value(customer, 6));
        // Most rows repeat the pair of the row before.
        if (m_last && m_last->matches(openingType, balanceType))
            return m_last->negated ? -amount : amount;
        m_types.clear();
        for (const Statement::Cell &cell : {openingType, balanceType}) {
            // Tagged and sized, so that no two pairs share a key.
            const bool null = cell.type == Statement::ColumnType::Null;
            const qint32 size = null ? 0 : qint32(cell.utf8.size());
            m_types.append(null ? 'N' : 'T');
            m_types.append(reinterpret_cast<const char *>(&size), sizeof size);
            m_types.append(cell.utf8);
        }
        const bool negated = m_payable.at(m_types, [&] {
            return PartyReportRules::customerOpening(1.0, ColumnReader::value(customer, 5),
                                                     ColumnReader::value(customer, 6)) < 0.0;
        });
        m_last = Pair{openingType.type == Statement::ColumnType::Null, openingType.utf8.toByteArray(),
                      balanceType.type == Statement::ColumnType::Null, balanceType.utf8.toByteArray(), negated};
        return negated ? -amount : amount;
    }

private:
    // The last pair of plain type cells and what it gave.
    struct Pair {
        bool openingNull;
        QByteArray opening;
        bool balanceNull;
        QByteArray balance;
        bool negated;

        bool matches(const Statement::Cell &openingType, const Statement::Cell &balanceType) const
        {
            return openingNull == (openingType.type == Statement::ColumnType::Null) &&
                   balanceNull == (balanceType.type == Statement::ColumnType::Null) &&
                   QByteArrayView(opening) == openingType.utf8 && QByteArrayView(balance) == balanceType.utf8;
        }
    };
    RecentTexts<bool> m_payable;
    QByteArray m_types;
    std::optional<Pair> m_last;
};

// Opening + own bills - returned - received; a customer without a record
// has no opening.
double customerBalance(double opening, const ReportCustomerSums &sum)
{
    return opening + sum.ownGrand - sum.returned - sum.received;
}

// A supplier's figures, summed in one pass over each table read by column,
// as for the customers: grouping in SQL sorted every payment and purchase.
struct SupplierSums {
    double periodPurchase = 0.0;
    double periodReturned = 0.0;
    double periodA = 0.0;
    double periodB = 0.0;
    double ownNet = 0.0;
    double paid = 0.0;
    double ownExcess = 0.0;
};

// One of the branch's active purchases.
struct BranchPurchase {
    qint64 id = 0;
    qint64 supplier = 0;
    double grand = 0.0;
    double paid = 0.0;
    bool inPeriod = false;
};

// The branch's active purchases; which purchase of any branch is active
// into `active`.
std::vector<BranchPurchase> branchPurchases(const SqlReader &txn, ReportRowReader &read, IdTable<char> &active)
{
    std::vector<BranchPurchase> purchases;
    Statement bills(txn, QStringLiteral("SELECT id, %1, %2, %3, %4, branch, purchase_date FROM purchase_bills")
                             .arg(ReportSql::id(QStringLiteral("supplier_id")),
                                  ReportSql::number(QStringLiteral("grand_total")),
                                  ReportSql::number(QStringLiteral("paid_amount")),
                                  ReportSql::active(QStringLiteral("bill_status"))));
    while (bills.next()) {
        if (bills.integer(4).value_or(0) == 0)
            continue;
        const qint64 id = bills.integer(0).value_or(0);
        active[id] = 1;
        if (read.branch(bills, 5))
            purchases.push_back({id, bills.integer(1).value_or(0), ColumnReader::number(bills, 2),
                                 ColumnReader::number(bills, 3), read.inPeriod(bills, 6)});
    }
    return purchases;
}

// Payments and return refunds (`sql`: supplier, purchase, amount, date,
// branch): every one naming a purchase is linked to it; those of the branch
// lower the due whichever purchase they name, those that count (no purchase
// or an active one) fall in the period by date.
void addSupplierPayments(const SqlReader &txn, const QString &sql, ReportRowReader &read, const IdTable<char> &active,
                         IdTable<double> &linked, IdTable<SupplierSums> &sums)
{
    Statement payments(txn, sql);
    while (payments.next()) {
        const qint64 supplier = payments.integer(0).value_or(0);
        const qint64 purchase = payments.integer(1).value_or(0);
        const double amount = ColumnReader::number(payments, 2);
        if (purchase >= 1)
            linked[purchase] += amount;
        if (supplier < 1 || !read.branch(payments, 4))
            continue;
        sums[supplier].paid += amount;
        if ((purchase < 1 || active.value(purchase) != 0) && read.inPeriod(payments, 3))
            sums[supplier].periodA += amount;
    }
}

// Return lines (`sql`: party, source, branch, return_date, paise) lower what
// is owed on their purchase (by a stored integer id), and the period's
// purchases of their party.
void addPurchaseReturnLines(const SqlReader &txn, const QString &sql, ReportRowReader &read, IdTable<double> &returned,
                            IdTable<SupplierSums> &sums)
{
    Statement lines(txn, sql);
    while (lines.next()) {
        const double paise = ColumnReader::number(lines, 4);
        const Statement::Cell source = lines.cell(1);
        if (source.type == Statement::ColumnType::Integer)
            returned[source.integer] += paise;
        else if (source.type == Statement::ColumnType::Real && std::fabs(source.real) < 9.0e15 &&
                 source.real == std::trunc(source.real))
            returned[qint64(source.real)] += paise;
        if (read.branch(lines, 2) && read.inPeriod(lines, 3))
            sums[lines.integer(0).value_or(0)].periodReturned += paise / 100.0;
    }
}

// The purchases' own figures; paid amounts beyond the linked payments count
// as paid.
void addPurchases(const std::vector<BranchPurchase> &purchases, const IdTable<double> &returned,
                  const IdTable<double> &linked, IdTable<SupplierSums> &sums)
{
    for (const BranchPurchase &purchase : purchases) {
        SupplierSums &sum = sums[purchase.supplier];
        if (purchase.inPeriod)
            sum.periodPurchase += purchase.grand;
        sum.ownNet += purchase.grand - returned.value(purchase.id) / 100.0;
        const double excess = purchase.paid - linked.value(purchase.id);
        if (excess > 0)
            sum.ownExcess += excess;
        if (purchase.inPeriod && excess > 0.01)
            sum.periodB += excess;
    }
}

// The customer records by id with their openings (under "All Branches"),
// of every customer or, with `grouped`, of those with a group.
IdTable<ReportProfitGroups::Record> customerRecords(const SqlReader &txn, qint64 largestCustomer, bool allBranches,
                                                    const ReportProfitGroups *grouped)
{
    IdTable<ReportProfitGroups::Record> records(largestCustomer);
    CustomerOpenings opening;
    Statement customers(txn,
                        QStringLiteral("SELECT NULL, %1 FROM customers")
                            .arg(ColumnReader::columnsOrNull(txn, QStringLiteral("customers"), customerColumns())));
    while (customers.next()) {
        const qint64 id = ReportRowReader::id(customers, 1);
        if (!grouped || grouped->hasGroup(id))
            records[id] = {textOf(customers, 2), textOf(customers, 3), allBranches ? opening.of(customers) : 0.0};
    }
    return records;
}

// The groups' rows with their balances (a walk-in group's dues its own),
// made in the order `finish` gives them (largest gross profit first, ties
// as they appeared): freeing tens of thousands of rows out of the order they
// were made in costs several times as much.
void addInProfitOrder(CustomerProfitReport &report, const QList<CustomerProfitGroup> &groups,
                      const QList<double> &openings, const IdTable<ReportCustomerSums> &sums,
                      const QList<double> &walkIn)
{
    std::vector<qsizetype> order(std::size_t(groups.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&groups](qsizetype a, qsizetype b) {
        return groups.at(a).grossProfit > groups.at(b).grossProfit;
    });
    for (const qsizetype i : order) {
        const CustomerProfitGroup &group = groups.at(i);
        const qint64 id = group.customerId;
        report.add(group, id >= 1 ? customerBalance(openings.at(i), sums.value(id)) : walkIn.at(i));
    }
    report.finish();
}

} // namespace

ReportPartyStore::ReportPartyStore(Database &database) : m_database(database)
{
    ReportSql::install(m_database);
}

QString ReportPartyStore::returnLines(const QString &kind) const
{
    if (!m_database.tableExists(kReturns))
        return QStringLiteral("SELECT 0 AS party, 0 AS source, NULL AS branch, NULL AS return_date, 0 AS paise "
                              "WHERE 0");
    // Only the code's own kind names reach the text.
    return QStringLiteral("SELECT %1 AS party, r.source_id AS source, r.branch, r.return_date, l.total_paise AS paise "
                          "FROM document_return_lines l JOIN document_returns r ON r.id = l.return_id "
                          "WHERE r.state = 'posted' AND r.kind = '%2'")
        .arg(ReportSql::id(QStringLiteral("r.party_id")), kind);
}

QString ReportPartyStore::refunds(const QString &kind, const QString &billColumns) const
{
    if (!m_database.tableExists(kReturns))
        return {};
    return QStringLiteral(" UNION ALL SELECT %1, %2, -refund_paise / 100.0, return_date, branch FROM "
                          "document_returns WHERE state = 'posted' AND kind = '%3' AND refund_paise > 0")
        .arg(ReportSql::id(QStringLiteral("party_id")), billColumns, kind);
}

ReportClause ReportPartyStore::returnedByParty(const ReportFilter &filter) const
{
    // Sale return lines of the branch: all of them lower the balance.
    const auto clause = [](const ReportClause &c) { return QStringLiteral("(%1)").arg(c.sql); };
    const ReportClause returnBranch = ReportSql::branch(filter, QStringLiteral("branch"));
    const ReportClause returnDate = ReportSql::date(filter, QStringLiteral("return_date"));
    return {QStringLiteral("SELECT party, TOTAL(paise) / 100.0 AS returned, TOTAL(CASE WHEN %1 THEN paise ELSE 0 "
                           "END) / 100.0 AS period_returned FROM (%2) WHERE %3 AND party >= 1 GROUP BY party")
                .arg(clause(returnDate), returnLines(QStringLiteral("sale")), clause(returnBranch)),
            returnDate.args + returnBranch.args};
}

void ReportPartyStore::addReturned(const Rows &returned, IdTable<ReportCustomerSums> &sums)
{
    for (const Row &row : returned) {
        ReportCustomerSums &sum = sums[ReportRowRules::id(row.value(QStringLiteral("party")))];
        sum.returned += n(row, "returned");
        sum.periodReturned += n(row, "period_returned");
    }
}

IdTable<ReportCustomerSums>
ReportPartyStore::customerSums(const ReportFilter &filter, const std::function<void()> &meanwhile,
                               const std::vector<std::function<void(const SqlReader &)>> &alongside) const
{
    // The return lines' totals are read alongside.
    const ReportClause returnSql = returnedByParty(filter);
    Rows returned;
    std::vector<std::function<void(const SqlReader &)>> reads = alongside;
    reads.push_back([&](const SqlReader &txn) {
        ReportSql::install(txn);
        returned = txn.rawQuery(returnSql.sql, returnSql.args);
    });
    IdTable<ReportCustomerSums> sums =
        ReportCustomerSumsRead(m_database).read(filter, meanwhile, ReportCustomerSumsRead::Mode::InParts, reads);
    addReturned(returned, sums);
    return sums;
}

IdTable<ReportCustomerSums> ReportPartyStore::keptBalances(const SqlReader &txn, const ReportFilter &filter) const
{
    IdTable<ReportCustomerSums> kept = ReportCustomerBalances::read(txn);
    ReportSql::install(txn);
    const ReportClause returned = returnedByParty(filter);
    addReturned(txn.rawQuery(returned.sql, returned.args), kept);
    return kept;
}

QList<PartyFigures> ReportPartyStore::customerFigures(const ReportFilter &filter) const
{
    // Under "All Branches" a dated period reads its own rows beside the kept
    // balances, every date every receipt, at one point in time; any other
    // branch, every bill and receipt.
    const bool kept = AllBranches::is(filter.branch) && ReportCustomerBalances::kept(m_database);
    IdTable<ReportCustomerSums> sums = kept
                                           ? m_database.transaction(
                                                 [&](Transaction &txn) {
                                                     IdTable<ReportCustomerSums> balances = keptBalances(txn, filter);
                                                     if (!ReportCustomerSumsRead::addKeptPeriod(txn, filter, balances))
                                                         ReportCustomerSumsRead::addKeptEveryDay(txn, filter, balances);
                                                     return balances;
                                                 },
                                                 Database::TransactionMode::Deferred)
                                           : customerSums(filter);
    // Customers by name.
    const bool allBranches = AllBranches::is(filter.branch);
    CustomerOpenings openings;
    return byName(m_database, QStringLiteral("customers"), customerColumns(),
                  [&](const Statement &customer) -> std::optional<PartyFigures> {
                      const qint64 id = ReportRowReader::id(customer, 1);
                      if (id < 1)
                          return std::nullopt;
                      const ReportCustomerSums sum = sums.take(id);
                      PartyFigures figures;
                      figures.id = id;
                      figures.name = textOf(customer, 2);
                      figures.mobile = textOf(customer, 3);
                      figures.periodAmount = sum.periodSales - sum.periodReturned;
                      figures.periodMoney = sum.periodReceipts + sum.periodBeyondReceipts;
                      figures.balance = customerBalance(allBranches ? openings.of(customer) : 0.0, sum);
                      return figures;
                  });
}

CustomerReport ReportPartyStore::customers(const ReportFilter &filter) const
{
    CustomerReport report;
    QList<PartyFigures> figures = customerFigures(filter);
    report.parties.reserve(figures.size());
    for (PartyFigures &party : figures)
        report.add(std::move(party));
    report.finish();
    return report;
}

QList<PartyFigures> ReportPartyStore::supplierFigures(const ReportFilter &filter) const
{
    const qint64 largestPurchase =
        ReportRowRules::id(m_database.scalar(QStringLiteral("SELECT MAX(id) FROM purchase_bills")));
    IdTable<SupplierSums> sums(ReportRowRules::id(m_database.scalar(QStringLiteral("SELECT MAX(id) FROM suppliers"))));
    m_database.transaction(
        [&](Transaction &txn) {
            ReportRowReader read(filter);
            IdTable<char> active(largestPurchase);
            const std::vector<BranchPurchase> purchases = branchPurchases(txn, read, active);
            const QString paymentsSql =
                QStringLiteral("SELECT %1, %2, %3, payment_date, branch FROM supplier_payments%4")
                    .arg(ReportSql::id(QStringLiteral("supplier_id")),
                         ReportSql::id(QStringLiteral("purchase_bill_id")), ReportSql::number(QStringLiteral("amount")),
                         refunds(QStringLiteral("purchase"), QStringLiteral("0")));
            IdTable<double> linked(largestPurchase);
            addSupplierPayments(txn, paymentsSql, read, active, linked, sums);
            const QString returnLinesSql = QStringLiteral("SELECT party, source, branch, return_date, paise FROM (%1)")
                                               .arg(returnLines(QStringLiteral("purchase")));
            IdTable<double> returned(largestPurchase);
            addPurchaseReturnLines(txn, returnLinesSql, read, returned, sums);
            addPurchases(purchases, returned, linked, sums);
        },
        Database::TransactionMode::Deferred);

    // Suppliers by name; one stored with an id below 1 only when a figure
    // names it.
    const bool allBranches = AllBranches::is(filter.branch);
    return byName(
        m_database, QStringLiteral("suppliers"),
        {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("mobile"), QStringLiteral("opening_balance")},
        [&](const Statement &supplier) -> std::optional<PartyFigures> {
            const qint64 id = ReportRowReader::id(supplier, 1);
            if (id < 1 && !sums.touched(id))
                return std::nullopt;
            const SupplierSums sum = sums.value(id);
            PartyFigures figures;
            figures.id = id;
            figures.name = textOf(supplier, 2);
            figures.mobile = textOf(supplier, 3);
            figures.periodAmount = sum.periodPurchase - sum.periodReturned;
            figures.periodMoney = sum.periodA + sum.periodB;
            const double opening = allBranches ? ReportRowReader::number(supplier, 4) : 0.0;
            figures.balance = opening + sum.ownNet - sum.paid - sum.ownExcess;
            return figures;
        });
}

SupplierReport ReportPartyStore::suppliers(const ReportFilter &filter) const
{
    SupplierReport report;
    for (const PartyFigures &figures : supplierFigures(filter))
        report.add(figures);
    report.finish();
    return report;
}

CustomerProfitReport ReportPartyStore::customerProfit(const ReportFilter &filter, const ReportBillRows *bills,
                                                      ReportReturnFigures *returns) const
{
    CustomerProfitReport report;
    const qint64 largestCustomer =
        ReportRowRules::id(m_database.scalar(QStringLiteral("SELECT MAX(id) FROM customers")));
    ReportProfitGroups groups(m_database, largestCustomer);
    // The groups are made while the balances' sums are read.
    const auto makeGroups = [&] {
        groups.addBills(filter, bills);
        report.returnLinesWithoutCost += groups.lowerBySaleReturns(filter, returns);
    };

    // Customer records by id with their openings, read alongside; with
    // `grouped` (the groups made already) only the records of customers with
    // a group are made. Read again from the start when the parallel read
    // falls back.
    const bool allBranches = AllBranches::is(filter.branch);
    IdTable<ReportProfitGroups::Record> records(largestCustomer);
    const auto readRecords = [&](const SqlReader &txn, bool grouped) {
        records = customerRecords(txn, largestCustomer, allBranches, grouped ? &groups : nullptr);
    };

    // A customer's balance covers all dates, with or without a record. Under
    // "All Branches" the file keeps each customer's bills and money received
    // by this rule: only the return lines are read, with the records, at one
    // point in time.
    const auto balances = [&]() -> IdTable<ReportCustomerSums> {
        if (!allBranches || !ReportCustomerBalances::kept(m_database))
            return customerSums(filter, makeGroups, {[&](const SqlReader &txn) { readRecords(txn, false); }});
        makeGroups();
        return m_database.transaction(
            [&](Transaction &txn) {
                readRecords(txn, true);
                return keptBalances(txn, filter);
            },
            Database::TransactionMode::Deferred);
    };
    const IdTable<ReportCustomerSums> sums = balances();
    const QList<double> openings = groups.name(records);
    addInProfitOrder(report, groups.groups(), openings, sums, walkInBalances(filter, groups.groups()));
    return report;
}

QList<double> ReportPartyStore::walkInBalances(const ReportFilter &filter,
                                               const QList<CustomerProfitGroup> &groups) const
{
    QList<double> result(groups.size(), 0.0);
    QSet<QString> mobiles;
    QSet<QString> names;
    for (const CustomerProfitGroup &group : groups) {
        if (group.customerId >= 1)
            continue;
        mobiles.insert(ReportRowRules::folded(group.mobile));
        names.insert(ReportRowRules::folded(group.name));
    }
    if (names.isEmpty())
        return result;

    // Only bills that may match a group are read whole: by mobile or by name.
    const ReportClause branch = ReportSql::branch(filter, QStringLiteral("branch"));
    // The kept figures hold the bills' customer ids as the rules read them,
    // in rows far narrower than the bills'.
    Statement walkIns(m_database,
                      ReportBillFigures::kept(m_database)
                          ? QStringLiteral("SELECT id, customer_mobile, customer_name, active FROM report_bill_figures "
                                           "WHERE customer_id < 1 AND %1")
                                .arg(branch.sql)
                          : QStringLiteral("SELECT id, customer_mobile, customer_name, %1 FROM bills WHERE %2 < 1 "
                                           "AND %3")
                                .arg(ReportSql::active(QStringLiteral("bill_status")),
                                     ReportSql::id(QStringLiteral("customer_id")), branch.sql));
    int index = 0;
    for (const QVariant &arg : branch.args)
        walkIns.bind(++index, arg);
    QVariantList ids;
    while (walkIns.next()) {
        if (walkIns.integer(3).value_or(0) != 0 && (mobiles.contains(ReportRowRules::folded(walkIns.text(1))) ||
                                                    names.contains(ReportRowRules::folded(walkIns.text(2)))))
            ids << walkIns.value(0);
    }
    Rows candidates;
    constexpr qsizetype kChunk = 500;
    for (qsizetype from = 0; from < ids.size(); from += kChunk) {
        const QVariantList chunk = ids.mid(from, kChunk);
        candidates += m_database.rawQuery(
            QStringLiteral("SELECT b.*, %1 AS folded_mobile, %2 AS folded_name, COALESCE((SELECT TOTAL(%3) FROM "
                           "customer_payments p WHERE p.bill_id = b.id), 0.0) AS receipted FROM bills b "
                           "WHERE b.id IN (%4)")
                .arg(ReportSql::folded(QStringLiteral("b.customer_mobile")),
                     ReportSql::folded(QStringLiteral("b.customer_name")),
                     ReportSql::number(QStringLiteral("p.amount")),
                     QStringList(chunk.size(), QStringLiteral("?")).join(QLatin1Char(','))),
            chunk);
    }
    // A bill belongs to a buyer by mobile when both have one, else by a
    // name that is not empty.
    QHash<QString, double> byMobile;
    QHash<QString, double> byNameWithoutMobile;
    QHash<QString, double> byName;
    for (const Row &bill : ReturnStore(m_database).projectBills(ReturnKind::sale, candidates)) {
        const double due = CustomerDueRules::dueAmount(bill, n(bill, "receipted"));
        const QString billMobile = text(bill, "folded_mobile");
        const QString billName = text(bill, "folded_name");
        if (billMobile.isEmpty())
            byNameWithoutMobile[billName] += due;
        else
            byMobile[billMobile] += due;
        byName[billName] += due;
    }
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const CustomerProfitGroup &group = groups.at(i);
        if (group.customerId >= 1)
            continue;
        const QString groupMobile = ReportRowRules::folded(group.mobile);
        const QString groupName = ReportRowRules::folded(group.name);
        if (!groupMobile.isEmpty())
            result[i] =
                byMobile.value(groupMobile) + (groupName.isEmpty() ? 0.0 : byNameWithoutMobile.value(groupName));
        else if (!groupName.isEmpty())
            result[i] = byName.value(groupName);
    }
    return result;
}

} // namespace erp
