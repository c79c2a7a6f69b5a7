/*
 * Finds, suggests and creates customers by name and mobile digits. ensureCustomer goes from the
 * surest match to the weakest: the customer already selected, then equal digits, then an equal
 * 10-digit key, and inserts a new one when all three fail. Queries that compare digits in SQL
 * first install erp_mobile_digits on the database, as the statement relies on that function.
 */
#include "database/esavai/internal_customer_store.h"

#include "database/customers/customer_store.h"
#include "database/sqlite/like_pattern.h"
#include "database/sqlite/sql_text_function.h"
#include "models/customers/customer_entry_rules.h"
#include "utils/erp_error.h"

namespace erp {

namespace {

constexpr const char *kDigits = "erp_mobile_digits";

// The SQL side of InternalCustomerStore::digits. Both must keep the same characters, or equal
// numbers would stop matching. Bytes of multi-byte UTF-8 characters never fall in the range '0' to
// '9'.
std::optional<QByteArray> digitsOf(QByteArrayView utf8)
{
    QByteArray result;
    result.reserve(utf8.size());
    for (const char c : utf8) {
        if (c >= '0' && c <= '9')
            result.append(c);
    }
    return result;
}

// A LIKE pattern that every text holding these digits in this order matches,
// whatever stands between them: a cheap first cut before the exact test.
QString spreadDigitsPattern(const QString &digits)
{
    // "12" becomes "%1%2%", which matches "+1-2" but also "1992", so an exact test has to follow.
    QString pattern = QStringLiteral("%");
    for (const QChar c : digits) {
        pattern += c;
        pattern += QLatin1Char('%');
    }
    return pattern;
}

} // namespace

// Takes ASCII digits only; QChar::isDigit would also accept those of other scripts.
QString InternalCustomerStore::digits(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            result += c;
    }
    return result;
}

std::optional<Customer> InternalCustomerStore::findCustomerByMobile(const QString &mobile)
{
    const QString wanted = digits(mobile);
    // Without digits the pattern would be a bare "%" and the lookup would match a customer whose
    // mobile holds no digits.
    if (wanted.isEmpty())
        return std::nullopt;
    SqlTextFunction::install(m_database, kDigits, digitsOf);
    // "98765 43210" finds "98765-43210" but not "+91 98765 43210", whose digits differ. Of several
    // matches the newest wins.
    const Rows rows = m_database.rawQuery(
        QStringLiteral("SELECT * FROM customers WHERE mobile LIKE ? AND %1(mobile) = ? ORDER BY id DESC LIMIT 1")
            .arg(QLatin1String(kDigits)),
        {spreadDigitsPattern(wanted), wanted});
    if (rows.isEmpty())
        return std::nullopt;
    return Customer::fromMap(rows.first());
}

Customer InternalCustomerStore::ensureCustomer(const QString &mobile, const QString &name,
                                               const std::optional<Customer> &selected)
{
    // A selection without an id is not a stored customer and is passed over.
    if (selected && selected->id)
        return *selected;
    // The customer comes back as stored; the name given here is not written to it.
    if (std::optional<Customer> found = findCustomerByMobile(mobile))
        return *found;

    const QString cleanName = name.trimmed();
    const QString cleanMobile = mobile.trimmed();
    if (cleanName.isEmpty() || cleanMobile.isEmpty())
        throw StateError(QStringLiteral("Customer name and mobile number are required."));

    // A customer stored with a country code or a leading 0 has other digits
    // but the same 10-digit key, which a new customer may not take: link the
    // bill to that customer rather than lose the link.
    const QString key = CustomerEntryRules::mobileKey(cleanMobile);
    if (!key.isEmpty()) {
        const Rows candidates = m_database.rawQuery(
            QStringLiteral("SELECT * FROM customers WHERE mobile LIKE ? ORDER BY id DESC"), {spreadDigitsPattern(key)});
        // The pattern also lets through numbers with extra digits, so the key is compared again
        // here, newest customer first.
        for (const Row &row : candidates) {
            if (CustomerEntryRules::mobileKey(row.value(QStringLiteral("mobile")).toString()) == key)
                return Customer::fromMap(row);
        }
    }

    Customer customer;
    customer.name = cleanName;
    customer.mobile = cleanMobile;
    customer.whatsapp = cleanMobile;
    customer.customerType = QStringLiteral("Regular");
    customer.openingBalance = 0.0;
    customer.openingBalanceType = Customer::kReceivable;
    customer.creditLimit = 0.0;
    customer.notes = QStringLiteral("Auto-created from internal module");
    // The id is filled in so that the caller can link a bill to the returned customer at once.
    customer.id = CustomerStore(m_database).insertCustomer(customer);
    return customer;
}

QList<Customer> InternalCustomerStore::customerSuggestions(const QString &query)
{
    const QString term = LikePattern::searchText(query.trimmed());
    if (term.size() < 2)
        return {};
    const QString termDigits = digits(term);
    SqlTextFunction::install(m_database, kDigits, digitsOf);
    // Newest first by the primary key, stopping at the twentieth match.
    QString sql = QStringLiteral("SELECT * FROM customers WHERE LOWER(name) LIKE ? ESCAPE '\\'");
    QVariantList args{LikePattern::contains(term.toLower())};
    // A single digit would match far too many numbers, so "A1" searches by name alone. "98-76"
    // also finds a mobile holding 9876 in a row.
    if (termDigits.size() >= 2) {
        sql += QStringLiteral(" OR instr(%1(mobile), ?) > 0").arg(QLatin1String(kDigits));
        args << termDigits;
    }
    sql += QStringLiteral(" ORDER BY id DESC LIMIT 20");
    QList<Customer> customers;
    for (const Row &row : m_database.rawQuery(sql, args))
        customers.append(Customer::fromMap(row));
    return customers;
}

} // namespace erp
