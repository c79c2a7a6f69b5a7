/*
 * Lists, searches and saves developer sales. The search runs inside SQLite through a predicate
 * registered on the connection, and both the page and the follow-on rows go through shownRows, so
 * they share one filter and order. Saving validates the amounts and derives balance and status
 * first; one transaction then draws the number, inserts the sale, converts the lead and writes the
 * receipt. The announcer hears of the customer after that transaction has returned.
 */
#include "database/developer/developer_sale_store.h"

#include "database/accounts/money_ledger.h"

#include "database/esavai/internal_receipts.h"
#include "database/numbers/document_numbers.h"
#include "database/sqlite/folded_text.h"
#include "database/sqlite/sql_text_function.h"
#include "models/customers/customer_account_announcer.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/timestamp.h"

#include <algorithm>

namespace erp {

namespace {

const QString kTable = QStringLiteral("developer_sales");
// The lower-cased search, then the searched columns; SQLite's own lower()
// folds ASCII only, so "ÉMILE" would never match a typed "émile".
const char *const kSearch = "erp_developer_sale_search";
// A sale with a null status counts as active. ?1 is numbered because the search is bound once but
// used twice, for the blank test and for the predicate.
const QString kShown = QStringLiteral("FROM developer_sales WHERE UPPER(COALESCE(sale_status, 'ACTIVE')) <> "
                                      "'CANCELLED' AND (?1 = '' OR %1(?1, sale_number, customer_name, "
                                      "customer_mobile, product_name))")
                           .arg(QLatin1String(kSearch));

Rows shownRows(const SqlReader &reader, const QString &needle, qint64 limit, qint64 offset)
{
    // SQLite must know the function before it prepares a query naming it. The 5 matches the
    // arguments in kShown: the search and four columns.
    SqlTextFunction::installPredicate(reader, kSearch, 5, FoldedText::inAnyOther);
    // Walks the date index newest first and stops once the page is full.
    return reader.rawQuery(QStringLiteral("SELECT * ") + kShown +
                               QStringLiteral(" ORDER BY sale_date DESC, id DESC LIMIT ?2 OFFSET ?3"),
                           {needle, limit, offset});
}

} // namespace

Rows DeveloperSaleStore::developerSales()
{
    return m_database.rawQuery(QStringLiteral("SELECT * FROM developer_sales "
                                              "WHERE UPPER(COALESCE(sale_status, 'ACTIVE')) <> 'CANCELLED' "
                                              "ORDER BY sale_date DESC, id DESC"));
}

DeveloperSaleStore::SalePage DeveloperSaleStore::developerSalePage(const QString &search, qint64 limit, qint64 offset)
{
    const QString needle = search.trimmed().toLower();
    // One read, so the count and the rows agree.
    return m_database.transaction(
        [&](Transaction &txn) {
            SalePage page;
            // The count runs before shownRows installs the predicate, so it is installed here as
            // well.
            SqlTextFunction::installPredicate(txn, kSearch, 5, FoldedText::inAnyOther);
            page.total = txn.scalar(QStringLiteral("SELECT COUNT(*) ") + kShown, {needle}).toLongLong();
            page.rows = shownRows(txn, needle, limit, offset);
            return page;
        },
        Database::TransactionMode::Deferred);
}

Rows DeveloperSaleStore::developerSaleRows(const QString &search, qint64 limit, qint64 offset)
{
    return shownRows(m_database, search.trimmed().toLower(), limit, offset);
}

QString DeveloperSaleStore::nextDeveloperSaleNumber()
{
    return DocumentNumbers::peek(m_database, DocumentSeries::developerSale);
}

qint64 DeveloperSaleStore::saveDeveloperSale(const NewSale &sale)
{
    // Written as a negated comparison so that NaN, which is not greater than anything, is refused
    // too.
    if (!(sale.amount > 0))
        throw StateError(kAmountNotPositive);
    if (!(sale.receivedAmount >= 0) || sale.receivedAmount > sale.amount + Money::kTolerance)
        throw StateError(kBadReceived);
    // A received amount may pass the sale amount by the tolerance; 100.01 against 100 would leave
    // -0.01, which is raised to 0.
    const double balance = std::max(0.0, Money::roundPaise(sale.amount - sale.receivedAmount));
    // For an amount of 500, receiving 500 gives PAID, 200 leaves 300 and gives PARTIAL, and 0
    // gives DUE.
    const QString paymentStatus = balance <= Money::kTolerance ? QStringLiteral("PAID")
                                  : sale.receivedAmount > 0    ? QStringLiteral("PARTIAL")
                                                               : QStringLiteral("DUE");
    // An absent id becomes 0, so the tests below treat it like any id not above 0.
    const qint64 customerId = sale.customerId.value_or(0);
    const qint64 leadId = sale.leadId.value_or(0);
    // The branch is read before the write lock is taken.
    const QString branch =
        customerId > 0 && sale.receivedAmount > 0 ? InternalReceipts::developerBranch(m_database) : QString();

    const qint64 id = m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const QString number = DocumentNumbers::next(txn, DocumentSeries::developerSale);
        const qint64 saleId = txn.insert(
            kTable, {{QStringLiteral("sale_number"), number},
                     {QStringLiteral("lead_id"), leadId > 0 ? QVariant(leadId) : QVariant()},
                     {QStringLiteral("customer_id"), sale.customerId ? QVariant(*sale.customerId) : QVariant()},
                     {QStringLiteral("customer_name"), sale.customerName},
                     {QStringLiteral("customer_mobile"), sale.customerMobile},
                     {QStringLiteral("product_id"), sale.productId ? QVariant(*sale.productId) : QVariant()},
                     {QStringLiteral("product_name"), sale.productName},
                     {QStringLiteral("sale_date"), sale.saleDate},
                     {QStringLiteral("amount"), sale.amount},
                     {QStringLiteral("received_amount"), sale.receivedAmount},
                     {QStringLiteral("balance_amount"), balance},
                     {QStringLiteral("payment_mode"), sale.paymentMode},
                     {QStringLiteral("payment_status"), paymentStatus},
                     {QStringLiteral("notes"), sale.notes}});
        if (leadId > 0) {
            // Needs the sale's id and number, so it follows the insert; a failure here undoes the
            // sale as well.
            txn.update(QStringLiteral("developer_leads"),
                       {{QStringLiteral("status"), QStringLiteral("Won")},
                        {QStringLiteral("converted_sale_id"), saleId},
                        {QStringLiteral("converted_reference"), number},
                        {QStringLiteral("updated_at"), Timestamp::now()}},
                       QStringLiteral("id = ?"), {leadId});
        }
        // The same condition decided whether the branch was read above, so it has been looked up
        // whenever a receipt is written.
        if (customerId > 0 && sale.receivedAmount > 0) {
            InternalReceipts::write(txn, customerId, InternalReceipts::developerReference(saleId), sale.saleDate,
                                    branch, sale.paymentMode, sale.receivedAmount, number,
                                    InternalReceipts::developerInitialNote());
        }
        return saleId;
    }));
    // Reached only once the transaction has returned without throwing, so a listener can read the
    // stored sale. It runs even when nothing was received.
    if (customerId > 0 && m_announcer)
        m_announcer->customerAccountChanged(customerId);
    return id;
}

} // namespace erp
