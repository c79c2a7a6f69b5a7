/*
 * Finds, creates, updates and deletes customer rows, with the mobile number deciding whether two
 * entries may be the same person. Lookups narrow the rows in SQL through the stripped mobile, then
 * compare mobile keys in C++ for the final answer. Both the document path and the master form go
 * through that lookup before they insert, and both build their row with storedRow. Deletion first
 * counts the records that refer to the customer.
 */
#include "database/customers/customer_entry_store.h"

#include "database/accounts/money_ledger.h"

#include "database/customers/customer_selection_required.h"
#include "models/customers/customer_entry_rules.h"
#include "utils/erp_error.h"
#include "utils/input_bounds.h"

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

const QString kCustomers = QStringLiteral("customers");
const QString kCustomerId = QStringLiteral("customer_id");

// The punctuation a typed phone number usually holds. The digits index
// strips exactly these; a mobile with any other character is "irregular"
// and found through its own small partial index instead.
const QLatin1Char kPhonePunctuation[] = {QLatin1Char(' '), QLatin1Char('-'), QLatin1Char('+'),
                                         QLatin1Char('('), QLatin1Char(')'), QLatin1Char('.')};

} // namespace

// Nests one REPLACE per punctuation character around the column, starting with REPLACE(mobile, '
// ', ''). SQLite uses an index on an expression only when the query spells the same expression, so
// a change to the characters or their order also calls for a rebuilt index.
const QString &CustomerEntryStore::mobileDigitsExpression()
{
    static const QString expression = [] {
        QString sql = QStringLiteral("mobile");
        for (const QLatin1Char c : kPhonePunctuation)
            sql = QStringLiteral("REPLACE(%1, '%2', '')").arg(sql, QString(c));
        return sql;
    }();
    return expression;
}

const QString &CustomerEntryStore::irregularMobileCondition()
{
    // The set repeats the characters of kPhonePunctuation beside the digits, with the minus last
    // so that it is not read as a range. The two must agree: a character missing from the list but
    // allowed here would be neither stripped nor irregular, and its mobile would be missed.
    static const QString condition = QStringLiteral("mobile GLOB '*[^0-9 ()+.-]*'");
    return condition;
}

namespace {

// Does in C++ what mobileDigitsExpression does in SQL, so a bound value compares equal to the
// indexed one: "+91 (98765) 43210" becomes "919876543210".
QString mobileDigits(const QString &mobile)
{
    QString digits = mobile;
    for (const QLatin1Char c : kPhonePunctuation)
        digits.remove(c);
    return digits;
}

QList<Customer> toCustomers(const Rows &rows)
{
    QList<Customer> customers;
    customers.reserve(rows.size());
    for (const Row &row : rows)
        customers.append(Customer::fromMap(row));
    return customers;
}

// Duplicate candidates of the master form: by mobile key, or, for a mobile
// without digits, customers whose mobile is exactly the same text.
QList<Customer> duplicateCandidates(const SqlReader &db, const QString &mobile)
{
    if (!CustomerEntryRules::mobileKey(mobile).isEmpty())
        return CustomerEntryStore::findByMobileKey(db, mobile);
    // The stripped text narrows the rows through the index and the exact text decides: "-" and
    // "--" both strip to nothing but are not duplicates of each other.
    const Rows rows =
        db.rawQuery(QStringLiteral("SELECT * FROM customers WHERE ") + CustomerEntryStore::mobileDigitsExpression() +
                        QStringLiteral(" = ? AND mobile = ? ORDER BY id"),
                    {mobileDigits(mobile), mobile});
    return toCustomers(rows);
}

} // namespace

QList<Customer> CustomerEntryStore::findByMobileKey(const SqlReader &db, const QString &mobile)
{
    const QString key = CustomerEntryRules::mobileKey(mobile);
    if (key.isEmpty())
        return {};
    // Every digit text whose key is this key: the key itself and, for a
    // 10-digit key, its 0, 91 and 0091 forms.
    QVariantList forms{key};
    if (key.size() == 10)
        forms << QStringLiteral("0") + key << QStringLiteral("91") + key << QStringLiteral("0091") + key;
    QStringList marks;
    for (qsizetype i = 0; i < forms.size(); ++i)
        marks << QStringLiteral("?");
    // UNION ALL cannot return a row twice here, because an irregular mobile keeps its odd
    // character after stripping and so never equals one of the digit forms. The ORDER BY covers
    // both halves.
    const QString sql = QStringLiteral("SELECT * FROM customers WHERE ") +
                        CustomerEntryStore::mobileDigitsExpression() + QStringLiteral(" IN (") +
                        marks.join(QStringLiteral(", ")) +
                        QStringLiteral(") UNION ALL SELECT * FROM customers WHERE ") +
                        CustomerEntryStore::irregularMobileCondition() + QStringLiteral(" ORDER BY id");
    QList<Customer> matches;
    for (const Customer &customer : toCustomers(db.rawQuery(sql, forms))) {
        // The second half of the query brings every irregular mobile, whatever its number, so the
        // key must be compared again.
        if (CustomerEntryRules::mobileKey(customer.mobile) == key)
            matches.append(customer);
    }
    return matches;
}

QVariantMap CustomerEntryStore::storedRow(const SqlReader &db, const Customer &customer)
{
    QVariantMap row = customer.toMap();
    // Without the id, an insert lets SQLite assign one and an update cannot renumber the row.
    row.remove(QStringLiteral("id"));
    // A file created at the current version keeps the type in balance_type;
    // without this a PAYABLE opening balance would read back as RECEIVABLE.
    if (db.columnSet(kCustomers).contains(QStringLiteral("balance_type")))
        row.insert(QStringLiteral("balance_type"), customer.openingBalanceType);
    return db.knownColumnsOnly(kCustomers, row);
}

Customer CustomerEntryStore::resolve(Transaction &txn, const Customer &entered)
{
    // A chosen id settles the matter: the stored row is returned and the other entered fields are
    // neither checked nor saved.
    if (entered.id) {
        const Rows rows = txn.rawQuery(QStringLiteral("SELECT * FROM customers WHERE id = ? LIMIT 1"), {*entered.id});
        if (rows.isEmpty())
            throw StateError(QStringLiteral("The selected customer no longer exists. Choose a customer again."));
        return Customer::fromMap(rows.first());
    }
    if (const auto error = CustomerEntryRules::nameError(entered.name))
        throw FormatError(*error);
    if (const auto error = CustomerEntryRules::mobileError(entered.mobile))
        throw FormatError(*error);

    const QList<Customer> matches = findByMobileKey(txn, entered.mobile);
    // A match is taken silently only when it is the sole one and the names agree by key. Two
    // customers sharing the mobile lead to the exception, even if one of them has the entered
    // name.
    if (matches.size() == 1 &&
        CustomerEntryRules::nameKey(matches.first().name) == CustomerEntryRules::nameKey(entered.name))
        return matches.first();
    if (!matches.isEmpty())
        throw CustomerSelectionRequired(matches);

    // The mobile is stored as its key, which is the first form findByMobileKey looks for.
    Customer created(CustomerEntryRules::cleanName(entered.name), CustomerEntryRules::mobileKey(entered.mobile),
                     entered.address.trimmed(), entered.email.trimmed(), entered.gst.trimmed().toUpper());
    created.city = entered.city.trimmed();
    created.whatsapp = entered.whatsapp.trimmed();
    created.id = txn.insert(kCustomers, storedRow(txn, created), ConflictAlgorithm::Abort);
    return created;
}

qint64 CustomerEntryStore::saveMaster(Database &db, const Customer &customer, bool update)
{
    return db.transaction(
        MoneyLedger::settledAfter([&](Transaction &txn) -> qint64 { return saveMaster(txn, customer, update); }));
}

qint64 CustomerEntryStore::saveMaster(Transaction &txn, const Customer &customer, bool update)
{
    // NaN skips the limit check and is not refused here.
    if (!std::isnan(customer.openingBalance) && !InputBounds::isWithinAmountLimit(customer.openingBalance))
        throw StateError(InputBounds::amountLimitSentence(QStringLiteral("Opening balance")));
    QList<Customer> candidates = duplicateCandidates(txn, customer.mobile);
    if (update) {
        // On an update the customer's own stored row is normally among the candidates and must not
        // count as its own duplicate.
        candidates.removeIf([&](const Customer &candidate) { return candidate.id == customer.id; });
    }
    if (!candidates.isEmpty())
        return -1;
    const QVariantMap row = storedRow(txn, customer);
    if (update) {
        // A missing id is bound as NULL, and id = NULL is true for no row, so such an update
        // changes nothing and gives 0, distinct from the -1 for a duplicate.
        return txn.update(kCustomers, row, QStringLiteral("id = ?"),
                          {customer.id ? QVariant(*customer.id) : QVariant()});
    }
    return txn.insert(kCustomers, row, ConflictAlgorithm::Abort);
}

bool CustomerEntryStore::deleteIfUnused(Database &db, qint64 customerId)
{
    return db.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // The count and the removal share one transaction, so no record can be linked to the
        // customer between them. An id without a row gives false, as nothing is removed.
        if (!deleteImpact(txn, customerId).canDelete())
            return false;
        return txn.remove(kCustomers, QStringLiteral("id = ?"), {customerId}) == 1;
    }));
}

CustomerDeleteImpact CustomerEntryStore::deleteImpact(const SqlReader &db, qint64 customerId)
{
    CustomerDeleteImpact impact;
    impact.invoices = linkedCount(db, QStringLiteral("bills"), customerId);
    impact.quotations = linkedCount(db, QStringLiteral("quotations"), customerId);
    impact.jobCards = linkedCount(db, QStringLiteral("service_job_cards"), customerId);
    impact.payments = linkedCount(db, QStringLiteral("customer_payments"), customerId);
    impact.crmLeads = linkedCount(db, QStringLiteral("crm_leads"), customerId);
    impact.soldSerials = linkedCount(db, QStringLiteral("product_serials"), customerId);
    return impact;
}

qint64 CustomerEntryStore::linkedCount(const SqlReader &db, const QString &table, qint64 customerId)
{
    // A table that is absent or has no customer_id column counts as 0 and does not block deletion.
    if (!tableHasColumn(db, table))
        return 0;
    // A table name cannot be bound as a parameter, so it is quoted into the text while the id is
    // bound.
    const QVariant count = db.scalar(QStringLiteral("SELECT COUNT(*) AS linked_count FROM %1 WHERE customer_id = ?")
                                         .arg(SqlReader::quoteIdentifier(table)),
                                     {customerId});
    return count.isNull() ? 0 : count.toLongLong();
}

bool CustomerEntryStore::tableHasColumn(const SqlReader &db, const QString &table)
{
    return db.tableExists(table) && db.columnSet(table).contains(kCustomerId);
}

} // namespace erp
