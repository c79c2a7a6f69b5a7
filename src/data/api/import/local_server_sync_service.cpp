/*
 * Entry points of the staged import from the local database to the company server: a local
 * preview, the masters stage, the two document stages, the re-send of one edited invoice, and the
 * review actions. Most of the work is delegated to stage and cleanup classes; what is done here is
 * the refusals, the counting and the mapping of local ids to server ids. Those maps come from the
 * full server lists, matched by key and then overridden by the manual links. The re-send needs
 * both maps before it can build its record, so it fetches customers, then products, and posts
 * last.
 */
#include "data/api/import/local_server_sync_service.h"

#include "data/api/import/local_server_document_stage.h"
#include "data/api/import/local_server_loan_stage.h"
#include "data/api/import/local_server_master_list.h"
#include "data/api/import/local_server_master_stage.h"
#include "data/api/import/local_server_review_cleanup.h"
#include "data/api/import/local_server_sale_record.h"
#include "data/api/import/local_server_sync_keys.h"
#include "data/api/import/local_server_sync_overrides.h"
#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_future.h"
#include "database/customers/customer_store.h"
#include "database/products/product_identity_store.h"
#include "database/products/product_store.h"
#include "database/sales/sale_bill_return_projection.h"
#include "database/sales/sales_store.h"
#include "database/sqlite/database.h"
#include "database/sqlite/statement.h"
#include "models/customers/customer.h"
#include "models/products/product.h"
#include "models/products/product_entry_rules.h"
#include "utils/json_writer.h"

#include <QSet>

namespace erp {

using Keys = LocalServerSyncKeys;
using Records = QList<LocalServerRecord>;

namespace {

// Local id -> server id: a key carried by exactly one server record, replaced
// by a manual link to a server id that still exists.
QHash<qint64, qint64> serverIdsByKey(const QList<QPair<qint64, QString>> &locals, const Records &rows,
                                     const LocalServerSyncOverrides::Links &links)
{
    // Every record with a positive id goes into ids, even one without a key, because a manual link
    // may point to a record that no key can reach.
    QHash<QString, QList<qint64>> byKey;
    QSet<qint64> ids;
    for (const LocalServerRecord &row : rows) {
        if (row.id > 0) {
            ids.insert(row.id);
            if (!row.key.isEmpty()) {
                byKey[row.key].append(row.id);
            }
        }
    }
    QHash<qint64, qint64> map;
    for (const auto &[localId, key] : locals) {
        // An empty key would say nothing about identity, so such a local record can be mapped only
        // by a manual link.
        if (localId < 1 || key.isEmpty()) {
            continue;
        }
        const auto found = byKey.constFind(key);
        // A key shared by several server records is ambiguous and maps nothing: if ids 11 and 12
        // both carry "S:ab1", the local product with that key stays unmapped. Two local records
        // with the same key, however, may both map to one server id.
        if (found != byKey.constEnd() && found->size() == 1) {
            map.insert(localId, found->first());
        }
    }
    // Links are applied last so that they replace a key match. If local 5 matched 11 by key and is
    // linked to 20, the result is 20 while the server still lists 20, and 11 once it no longer
    // does.
    for (const auto &[localId, serverId] : links) {
        if (ids.contains(serverId)) {
            map.insert(localId, serverId);
        }
    }
    return map;
}

// SQL cannot bind a table name as a parameter, so it is quoted and joined into the statement.
qint64 countOf(const Database &db, const QString &table)
{
    // The table name comes from the code's own list.
    return db.scalar(QStringLiteral("SELECT COUNT(*) AS n FROM ") + SqlReader::quoteIdentifier(table)).toLongLong();
}

} // namespace

LocalServerSyncService::LocalServerSyncService(Database &database, OstrelApiClient client)
    : m_database(database), m_client(std::move(client))
{}

// Counts from the local database and the links file alone, without asking the server. "Ready"
// therefore means that a record has what matching needs, or a manual link, not that the server has
// it.
LocalServerSyncPreview LocalServerSyncService::preview() const
{
    const LocalServerSyncOverrides links = LocalServerSyncOverrides::load();
    QSet<qint64> customerLinks;
    QSet<qint64> productLinks;
    // Only the local ids are collected. Whether the linked server record still exists is not
    // checked here, but in serverIdsByKey when a map is built.
    for (const auto &link : links.customers()) {
        customerLinks.insert(link.first);
    }
    for (const auto &link : links.products()) {
        productLinks.insert(link.first);
    }

    LocalServerSyncPreview preview;
    qint64 customers = 0;
    Statement customerRows(m_database, QStringLiteral("SELECT id, name, mobile FROM customers"));
    while (customerRows.next()) {
        ++customers;
        const qint64 id = customerRows.integer(0).value_or(0);
        // The same conditions as Keys::_customerReady, applied to the raw columns so that no
        // Customer has to be built for each row. A change to one must be made in the other, or the
        // preview will disagree with it.
        const bool ready = id >= 1 && !customerRows.text(1).trimmed().isEmpty() &&
                           Keys::validCustomerKey(Keys::customerKey(customerRows.text(2)));
        // A manual link is enough on its own, even when the name is blank or the mobile gives no
        // valid key.
        if (ready || customerLinks.contains(id)) {
            ++preview.customersReady;
        }
    }
    // Derived by subtraction, so the two counts add up to the rows read: 10 customers with 7 ready
    // leave 3 for review.
    preview.customersNeedReview = customers - preview.customersReady;

    qint64 products = 0;
    // Products ruled out by the visibility condition are in neither count, so the two product
    // counts can add up to less than the rows of the table.
    Statement productRows(m_database, QStringLiteral("SELECT id, name, sku, barcode FROM products WHERE ") +
                                          ProductIdentityStore::visibleProducts(m_database));
    while (productRows.next()) {
        ++products;
        const qint64 id = productRows.integer(0).value_or(0);
        const QString barcode = ProductEntryRules::normalizeBarcode(productRows.text(3));
        // The same choice as Keys::_productKey: the normalised barcode if there is one, else the
        // trimmed SKU. A product with no barcode and the SKU " AB1 " has the key "AB1".
        const QString key = barcode.isEmpty() ? productRows.text(2).trimmed() : barcode;
        const bool ready = id >= 1 && !productRows.text(1).trimmed().isEmpty() && !key.isEmpty();
        if (ready || productLinks.contains(id)) {
            ++preview.productsReady;
        }
    }
    preview.productsNeedReview = products - preview.productsReady;

    // These four are plain row counts without a filter: they tell how many documents exist, not
    // how many a stage will send.
    preview.billCount = countOf(m_database, QStringLiteral("bills"));
    preview.serviceJobCardCount = countOf(m_database, QStringLiteral("service_job_cards"));
    preview.loanCount = countOf(m_database, QStringLiteral("loans"));
    preview.monthlyPlanCount = countOf(m_database, QStringLiteral("monthly_requirement_plans"));
    return preview;
}

// Needs only a sign-in; the API version that the document stages insist on is not tested here.
QFuture<LocalServerSyncResult> LocalServerSyncService::syncMissingMasters(const OstrelServerConfig &config,
                                                                          const OstrelServerSession &session,
                                                                          const Progress &progress) const
{
    return OstrelFuture::guard<LocalServerSyncResult>([&]() {
        if (session.accessToken.isEmpty()) {
            throw OstrelApiException(QStringLiteral("Sign in to the company server first."));
        }
        // Customers, products and links are read when the stage is started and handed over as
        // arguments, so a link has to be saved before this call to be among them.
        return LocalServerMasterStage::run(config, session, CustomerStore(m_database).getCustomers(),
                                           ProductStore(m_database).getProducts(), LocalServerSyncOverrides::load(),
                                           progress);
    });
}

namespace {

// The two refusals every document stage makes before it reads or sends.
void requireV9(const OstrelServerSession &session, const QString &versionMessage)
{
    // The sign-in is tested before the version, so a signed-out user is told to sign in and not
    // that the server is too old.
    if (session.accessToken.isEmpty()) {
        throw OstrelApiException(QStringLiteral("Sign in to the company server first."));
    }
    // Version 9 itself passes and 8 is refused. The caller supplies the message so that it names
    // the action the user tried.
    if (session.capabilities.baseApiVersion < 9) {
        throw OstrelApiException(versionMessage);
    }
}

} // namespace

// The shared pointer made here is a temporary that goes away once start() returns, so work that
// outlasts that call must hold its own reference to the stage.
QFuture<LocalServerTransactionSyncResult>
LocalServerSyncService::syncSalesAndService(const OstrelServerConfig &config, const OstrelServerSession &session,
                                            const Progress &progress) const
{
    return OstrelFuture::guard<LocalServerTransactionSyncResult>([&]() {
        requireV9(session, QStringLiteral("Stage 2 needs a newer company server."));
        return std::make_shared<LocalServerDocumentStage>(m_database, *this, config, session, m_client, progress)
            ->start();
    });
}

// Follows the pattern of syncSalesAndService, including the short-lived shared pointer; the
// version refusal speaks of Stage 3.
QFuture<LocalServerLoanSyncResult> LocalServerSyncService::syncLoans(const OstrelServerConfig &config,
                                                                     const OstrelServerSession &session,
                                                                     const Progress &progress) const
{
    return OstrelFuture::guard<LocalServerLoanSyncResult>([&]() {
        requireV9(session, QStringLiteral("Stage 3 needs a newer company server."));
        return std::make_shared<LocalServerLoanStage>(m_database, *this, config, session, m_client, progress)->start();
    });
}

// Sends one local bill again after it was edited. The local refusals come first, so a wrong number
// or a bill under Automatic Sync fails before any request. Then both id maps are fetched, the
// record is built and checked, and a single POST carries it.
QFuture<nlohmann::ordered_json>
LocalServerSyncService::updateServerSaleFromLocal(const QString &invoiceNumber, const OstrelServerConfig &config,
                                                  const OstrelServerSession &session) const
{
    using json = nlohmann::ordered_json;
    using R = LocalServerSaleRecord;
    return OstrelFuture::guard<json>([&]() {
        requireV9(session, QStringLiteral("Edited invoice sync needs a newer company server."));
        // The trimmed text is used for the search and the messages and is also passed to build()
        // as the bill number, so the record gets the caller's letter case and not the stored one.
        const QString number = invoiceNumber.trimmed();
        if (number.isEmpty()) {
            throw OstrelApiException(QStringLiteral("Invalid invoice number."));
        }
        // The newest bill whose number matches ignoring case and blanks.
        const Rows found = m_database.rawQuery(QStringLiteral("SELECT * FROM bills WHERE UPPER(TRIM(bill_number)) = ? "
                                                              "ORDER BY id DESC LIMIT 1"),
                                               {number.toUpper()});
        if (found.isEmpty()) {
            throw OstrelApiException(QStringLiteral("Local invoice ") + number + QStringLiteral(" was not found."));
        }
        // The stored row passes through the return projection before any value is read, so
        // everything below, including the record, works on the projected bill.
        const Row bill = SaleBillReturnProjection::project(m_database, found).first();
        const qint64 id = R::integer(bill, QStringLiteral("id"));
        if (_automaticSource(QStringLiteral("sale"), id)) {
            throw OstrelApiException(QStringLiteral(
                "This invoice is managed by Automatic Sync. Resolve its review there; historical update is blocked "
                "to preserve stock and conflict protection."));
        }
        // The id selects the items and receipts and is part of the idempotency key, so only a
        // positive one can go on.
        if (id < 1) {
            throw OstrelApiException(QStringLiteral("Local invoice ID is invalid."));
        }
        // Both lists are read before the first request and captured by value, because the
        // continuations may run after this method has returned.
        const QList<Customer> customers = LocalServerDocumentStage::matchingCustomers(m_database);
        const QList<Product> products = LocalServerDocumentStage::matchingProducts(m_database);
        // A copy is captured instead of this, so the continuations do not depend on the caller
        // keeping this service object alive.
        const LocalServerSyncService self = *this;
        return _customerServerIds(config, session, customers)
            .then([self, config, session, products](QHash<qint64, qint64> customerMap) {
                // Nested inside the first continuation so that customerMap is still at hand when
                // the product map arrives and the two can travel on as a pair. The step itself
                // returns a future, which the unwrap() below flattens.
                return self._productServerIds(config, session, products)
                    .then([customerMap](QHash<qint64, qint64> productMap) {
                        return std::make_pair(customerMap, productMap);
                    });
            })
            .unwrap()
            .then([self, config, session, customers, bill, id,
                   number](std::pair<QHash<qint64, qint64>, QHash<qint64, qint64>> maps) {
                // The bill's own mobile and name go in along with its customer_id. Without a
                // result no server customer is settled, and the invoice is refused instead of
                // being sent under a guessed one.
                const auto customer = R::_transactionCustomerServerId(
                    R::indexCustomers(maps.first, customers), R::integer(bill, QStringLiteral("customer_id")),
                    R::text(bill, QStringLiteral("customer_mobile")), R::text(bill, QStringLiteral("customer_name")));
                if (!customer) {
                    throw OstrelApiException(QStringLiteral(
                        "Customer is not uniquely mapped on the server. Resolve Customer Review first."));
                }
                const Rows items = SalesStore(self.m_database).getBillItems(id);
                if (items.isEmpty()) {
                    throw OstrelApiException(QStringLiteral("Invoice has no items."));
                }
                const json record =
                    R::build(bill, items, R::receiptsOf(self.m_database, id),
                             R::_defaultSyncBranch(self.m_database, session), *customer, maps.second, number);
                // Checked before the body is written, so the message can name the invoice and the
                // field at fault.
                if (const auto field = R::nonFiniteField(record)) {
                    throw OstrelApiException(number + QStringLiteral(": ") + *field +
                                             QStringLiteral(" is not a finite number."));
                }
                OstrelRequestOptions options;
                options.writtenBody = JsonWriter::write(record);
                // The key joins the bill id with a token of the record's content: bill 42 with
                // token 1a2b3c4d gives "sync-sale-42-u1a2b3c4d". Repeating an unchanged bill
                // repeats the key, while an edit normally changes the token and with it the key.
                // The token must come from the same record as the body.
                options.idempotencyKey =
                    QStringLiteral("sync-sale-%1-u%2").arg(id).arg(R::_stableSyncPayloadToken(record));
                return self.m_client.v9Request(config, QStringLiteral("sync-import/sales-update"), session,
                                               QByteArrayLiteral("POST"), options);
            })
            .unwrap();
    });
}

// Builds the name lookup that _servicePartServerProductId takes as mappedByName; products without
// a server id are left out. The ids are held in a set, so two local products of one name that map
// to the same server product still count as a single candidate.
QHash<QString, QSet<qint64>> LocalServerSyncService::productNameIndex(const QList<Product> &products,
                                                                      const QHash<qint64, qint64> &productMap)
{
    QHash<QString, QSet<qint64>> index;
    for (const Product &product : products) {
        const auto serverId = productMap.constFind(product.id.value_or(0));
        const QString key = ProductEntryRules::nameKey(product.name);
        if (serverId != productMap.constEnd() && !key.isEmpty()) {
            index[key].insert(*serverId);
        }
    }
    return index;
}

std::optional<qint64>
LocalServerSyncService::_servicePartServerProductId(const QHash<QString, QSet<qint64>> &mappedByName,
                                                    const QVariantMap &part, const QHash<qint64, qint64> &productMap)
{
    using R = LocalServerSaleRecord;
    // The part's own product id decides if it is mapped; the name is only a fallback.
    const auto mapped = productMap.constFind(R::integer(part, QStringLiteral("product_id")));
    if (mapped != productMap.constEnd()) {
        return *mapped;
    }
    const QString key = ProductEntryRules::nameKey(R::text(part, QStringLiteral("product_name")));
    if (key.isEmpty()) {
        return std::nullopt;
    }
    const QSet<qint64> ids = mappedByName.value(key);
    // A name is accepted only when it leads to one server product: {11} gives 11, while {11, 12}
    // and an unknown name, which yields an empty set, give none.
    return ids.size() == 1 ? std::optional<qint64>(*ids.constBegin()) : std::nullopt;
}

// Picks the branch in a fixed order: the newest advance payment for the job card, then the branch
// of its bill, then the import branch. Each step is passed over when its branch is empty.
QString LocalServerSyncService::_jobPaymentBranch(const SqlReader &db, const QString &importBranch,
                                                  const QVariantMap &jobCard,
                                                  const QHash<qint64, QString> &billBranches)
{
    using R = LocalServerSaleRecord;
    const qint64 customerId = R::integer(jobCard, QStringLiteral("customer_id"));
    const QString number = R::text(jobCard, QStringLiteral("job_card_number"));
    if (customerId >= 1 && !number.isEmpty()) {
        // An advance belongs to no bill yet, hence bill_id IS NULL, and is found through its
        // reference text. For job card 17 that is "Job Card 17", which must match the stored
        // reference exactly. With several advances the highest id wins.
        const Rows advance = db.rawQuery(QStringLiteral("SELECT branch FROM customer_payments WHERE customer_id = ? "
                                                        "AND bill_id IS NULL AND reference_number = ? "
                                                        "ORDER BY id DESC LIMIT 1"),
                                         {customerId, QStringLiteral("Job Card ") + number});
        if (!advance.isEmpty()) {
            const QString branch = R::text(advance.first(), QStringLiteral("branch"));
            if (!branch.isEmpty()) {
                return branch;
            }
        }
    }
    // billBranches is keyed by the job card's id, not by the bill's; a card that is not in it
    // gives an empty text and so the import branch.
    const QString billBranch = billBranches.value(R::integer(jobCard, QStringLiteral("id"))).trimmed();
    return billBranch.isEmpty() ? importBranch : billBranch;
}

// This and the other review actions build a fresh cleanup object on the database for each call, so
// no state is carried in this service from one action to the next.
QFuture<LocalServerReviewSummary> LocalServerSyncService::loadReviewItems(const OstrelServerConfig &config,
                                                                          const OstrelServerSession &session) const
{
    return LocalServerReviewCleanup(m_database).loadReviewItems(config, session);
}

// Both ids are plain 64-bit numbers, so swapping them would still compile: the local id comes
// first, then the server id.
QFuture<void> LocalServerSyncService::linkReviewItem(const OstrelServerConfig &config,
                                                     const OstrelServerSession &session, LocalServerReviewKind kind,
                                                     qint64 localId, qint64 serverId) const
{
    return LocalServerReviewCleanup(m_database).linkReviewItem(config, session, kind, localId, serverId);
}

QFuture<QString> LocalServerSyncService::assignSafeSyncSku(const OstrelServerConfig &config,
                                                           const OstrelServerSession &session,
                                                           qint64 localProductId) const
{
    return LocalServerReviewCleanup(m_database).assignSafeSyncSku(config, session, localProductId);
}

QFuture<int> LocalServerSyncService::assignSafeSyncSkusForUnmatchedProducts(const OstrelServerConfig &config,
                                                                            const OstrelServerSession &session,
                                                                            const Progress &progress) const
{
    return LocalServerReviewCleanup(m_database).assignSafeSyncSkusForUnmatchedProducts(config, session, progress);
}

void LocalServerSyncService::updateReviewCustomerMobile(qint64 localCustomerId, const QString &mobile) const
{
    LocalServerReviewCleanup(m_database).updateReviewCustomerMobile(localCustomerId, mobile);
}

// Drops the customer and the product links together. Maps built afterwards rest on the keys alone.
// Throws StateError if the file cannot be deleted.
void LocalServerSyncService::clearReviewLinks() const
{
    LocalServerSyncOverrides::clearAll();
}

// Both id maps start from the whole list, since only the whole list can show that a key belongs to
// a single record.
QFuture<Records> LocalServerSyncService::_serverAll(const OstrelServerConfig &config,
                                                    const OstrelServerSession &session, OstrelServerMaster::Kind master)
{
    return LocalServerMasterList::all(config, session, master);
}

QFuture<Records> LocalServerSyncService::_serverMatches(const OstrelServerConfig &config,
                                                        const OstrelServerSession &session,
                                                        OstrelServerMaster::Kind master, const QString &query)
{
    return LocalServerMasterList::matches(config, session, master, query);
}

// Passes the mobile as stored for the query, and next to it the normalised key.
QFuture<int> LocalServerSyncService::_customerExactMatches(const OstrelServerConfig &config,
                                                           const OstrelServerSession &session,
                                                           const Customer &customer) const
{
    return LocalServerMasterStage::exactMatches(config, session, OstrelServerMaster::customers, customer.mobile,
                                                Keys::customerKey(customer.mobile));
}

QFuture<int> LocalServerSyncService::_productExactMatches(const OstrelServerConfig &config,
                                                          const OstrelServerSession &session,
                                                          const Product &product) const
{
    // Picks the field in the same order as Keys::productKey, so the query text and the key passed
    // below come from the same field. The barcode is tested in normalised form but sent as stored.
    const QString query =
        ProductEntryRules::normalizeBarcode(product.barcode).isEmpty() ? product.sku : product.barcode;
    return LocalServerMasterStage::exactMatches(config, session, OstrelServerMaster::products, query,
                                                Keys::_localProductServerKey(product));
}

QFuture<QHash<qint64, qint64>> LocalServerSyncService::_customerServerIds(const OstrelServerConfig &config,
                                                                          const OstrelServerSession &session,
                                                                          const QList<Customer> &customers) const
{
    // Only ids and keys are kept for the continuation, not whole customers. One whose mobile gives
    // an empty key stays in the list but is skipped by serverIdsByKey, unless a manual link maps
    // it.
    QList<QPair<qint64, QString>> locals;
    locals.reserve(customers.size());
    for (const Customer &customer : customers) {
        locals.append({customer.id.value_or(0), Keys::customerKey(customer.mobile)});
    }
    return _serverAll(config, session, OstrelServerMaster::customers).then([locals](const Records &rows) {
        // The links are loaded when the server list has arrived, so one saved while the request
        // was under way still counts.
        return serverIdsByKey(locals, rows, LocalServerSyncOverrides::load().customers());
    });
}

QFuture<QHash<qint64, qint64>> LocalServerSyncService::_productServerIds(const OstrelServerConfig &config,
                                                                         const OstrelServerSession &session,
                                                                         const QList<Product> &products) const
{
    QList<QPair<qint64, QString>> locals;
    locals.reserve(products.size());
    for (const Product &product : products) {
        // The key kind has to agree as well: a local product without a barcode and with SKU AB1
        // has "S:ab1", so it does not match a server record that has a barcode, even if that
        // record carries the same SKU.
        locals.append({product.id.value_or(0), Keys::_localProductServerKey(product)});
    }
    return _serverAll(config, session, OstrelServerMaster::products).then([locals](const Records &rows) {
        return serverIdsByKey(locals, rows, LocalServerSyncOverrides::load().products());
    });
}

bool LocalServerSyncService::_automaticSource(const QString &entity, qint64 localId) const
{
    // The queue table may not exist in this database, and querying it then would fail. Without the
    // table no bill is managed automatically, so the answer is false.
    if (m_database
            .rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name='offline_sync_queue'"))
            .isEmpty()) {
        return false;
    }
    // Only queue rows with baseline 0 count; a record that has nothing but other baseline values
    // is not treated as managed. One matching row settles it, hence LIMIT 1.
    return !m_database
                .rawQuery(QStringLiteral("SELECT 1 FROM offline_sync_queue WHERE entity=? AND local_id=? AND "
                                         "baseline=0 LIMIT 1"),
                          {entity, localId})
                .isEmpty();
}

} // namespace erp
