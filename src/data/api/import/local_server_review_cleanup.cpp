/*
 * Compares the local customers and products with the server's master lists, works out which ones
 * need a person to decide, and carries out the chosen repair. loadReviewItems reads both stores,
 * fetches the two server lists one after the other and hands everything to buildSummary. The
 * repairs take an id from that list but look at current records again, because the list may have
 * aged by then. A repair does not alter a summary already returned, so it has to be loaded again
 * to show the effect.
 */
#include "data/api/import/local_server_review_cleanup.h"

#include "data/api/import/local_server_master_list.h"
#include "data/api/import/local_server_sync_keys.h"
#include "data/api/import/local_server_sync_overrides.h"
#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_future.h"
#include "database/customers/customer_entry_store.h"
#include "database/customers/customer_store.h"
#include "database/products/product_store.h"
#include "models/customers/customer.h"
#include "models/customers/customer_entry_rules.h"
#include "models/products/product.h"
#include "models/products/product_entry_rules.h"

#include <QHash>

namespace erp {

using Keys = LocalServerSyncKeys;
using Records = QList<LocalServerRecord>;

namespace {

const QString kSignIn = QStringLiteral("Sign in to the company server first.");

// loadReviewItems calls this before it reads a store, so a user who is not signed in gets the
// message without waiting for local reads or a request.
void requireToken(const OstrelServerSession &session)
{
    if (session.accessToken.isEmpty()) {
        throw OstrelApiException(kSignIn);
    }
}

// Server rows with an id above 0, grouped by one text of theirs. A blank
// text groups nothing: a record without a name or key identifies nothing.
QHash<QString, QList<int>> groupBy(const Records &rows, const std::function<QString(const LocalServerRecord &)> &key)
{
    QHash<QString, QList<int>> groups;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).id > 0) {
            const QString value = key(rows.at(i));
            if (!value.isEmpty()) {
                // The groups hold positions in rows, not copies, so they fit that same list in
                // that same order. Positions are appended upwards, which keeps the candidates in
                // server list order.
                groups[value].append(i);
            }
        }
    }
    return groups;
}

QSet<qint64> idsOf(const Records &rows)
{
    QSet<qint64> ids;
    for (const LocalServerRecord &row : rows) {
        if (row.id > 0) {
            ids.insert(row.id);
        }
    }
    return ids;
}

// Collects the keys a new Sync SKU must avoid, from both sides: a SKU that is free locally may
// still belong to a server product. Rows count here whatever their id, unlike in groupBy.
QSet<QString> keysInUse(const QList<Product> &products, const Records &serverProducts)
{
    QSet<QString> keys;
    for (const Product &product : products) {
        const QString key = Keys::_localProductServerKey(product);
        if (!key.isEmpty()) {
            keys.insert(key);
        }
    }
    for (const LocalServerRecord &row : serverProducts) {
        if (!row.key.isEmpty()) {
            keys.insert(row.key);
        }
    }
    return keys;
}

// Uses the same nameKey form that buildSummary groups by, so the SKU repairs and the review list
// agree on what an equal name is. Blank names are left out and match nothing.
QSet<QString> productNameKeys(const Records &serverProducts)
{
    QSet<QString> names;
    for (const LocalServerRecord &row : serverProducts) {
        const QString name = ProductEntryRules::nameKey(row.name);
        if (!name.isEmpty()) {
            names.insert(name);
        }
    }
    return names;
}

// Takes the local records that have an id through tests in a fixed order. A link to a server id
// still present counts as linked; otherwise a ready record with at most one key match needs no
// decision and is dropped; whatever remains becomes a review item. A link whose server record has
// vanished does not hide the local record, which goes on to the key test.
LocalServerReviewSummary buildSummary(const QList<Customer> &customers, const QList<Product> &products,
                                      const LocalServerSyncOverrides &links, const Records &serverCustomers,
                                      const Records &serverProducts)
{
    LocalServerReviewSummary summary;
    const QSet<qint64> customerIds = idsOf(serverCustomers);
    const QSet<qint64> productIds = idsOf(serverProducts);
    QHash<qint64, qint64> customerLinks;
    QHash<qint64, qint64> productLinks;
    for (const auto &[local, server] : links.customers()) {
        customerLinks.insert(local, server);
    }
    for (const auto &[local, server] : links.products()) {
        productLinks.insert(local, server);
    }

    const auto customersByKey = groupBy(serverCustomers, [](const LocalServerRecord &row) { return row.key; });
    const auto customersByName =
        groupBy(serverCustomers, [](const LocalServerRecord &row) { return CustomerEntryRules::nameKey(row.name); });
    for (const Customer &customer : customers) {
        const qint64 id = customer.id.value_or(0);
        if (id < 1) {
            continue;
        }
        const auto link = customerLinks.constFind(id);
        if (link != customerLinks.constEnd() && customerIds.contains(*link)) {
            ++summary.linkedCustomers;
            continue;
        }
        const QString key = Keys::customerKey(customer.mobile);
        const QList<int> exact = key.isEmpty() ? QList<int>() : customersByKey.value(key);
        // Two server rows with the same mobile key keep even a ready customer in the list, because
        // either could be the right one. Past this line, fewer than two exact rows means the
        // customer is not ready.
        if (Keys::_customerReady(customer) && exact.size() <= 1) {
            continue;
        }
        // Name matches are offered only when the key finds nothing. With a key match on row 3 and
        // a name match on row 8, just row 3 is listed.
        const QList<int> candidates =
            exact.isEmpty() ? customersByName.value(CustomerEntryRules::nameKey(customer.name)) : exact;
        LocalServerReviewItem item;
        item.kind = LocalServerReviewKind::customer;
        item.localId = id;
        const QString name = customer.name.trimmed();
        item.title = name.isEmpty() ? QStringLiteral("Customer #") + QString::number(id) : name;
        const QString mobile = customer.mobile.trimmed();
        item.detail = mobile.isEmpty() ? QStringLiteral("Mobile not entered") : mobile;
        item.reason = exact.size() >= 2
                          ? QStringLiteral("Multiple server Customers use this mobile. Select the correct one.")
                          : QStringLiteral("A valid unique mobile is required, or explicitly link the correct "
                                           "server Customer.");
        for (const int index : candidates) {
            item.candidates.append(LocalServerReviewCleanup::_customerCandidate(serverCustomers.at(index)));
        }
        summary.reviewItems.append(item);
    }

    const auto productsByKey = groupBy(serverProducts, [](const LocalServerRecord &row) { return row.key; });
    const auto productsByName =
        groupBy(serverProducts, [](const LocalServerRecord &row) { return ProductEntryRules::nameKey(row.name); });
    for (const Product &product : products) {
        const qint64 id = product.id.value_or(0);
        if (id < 1) {
            continue;
        }
        const auto link = productLinks.constFind(id);
        if (link != productLinks.constEnd() && productIds.contains(*link)) {
            ++summary.linkedProducts;
            continue;
        }
        const QString key = Keys::_localProductServerKey(product);
        const QList<int> exact = key.isEmpty() ? QList<int>() : productsByKey.value(key);
        if (Keys::_productReady(product) && exact.size() <= 1) {
            continue;
        }
        const QList<int> candidates =
            exact.isEmpty() ? productsByName.value(ProductEntryRules::nameKey(product.name)) : exact;
        LocalServerReviewItem item;
        item.kind = LocalServerReviewKind::product;
        item.localId = id;
        const QString name = product.name.trimmed();
        item.title = name.isEmpty() ? QStringLiteral("Product #") + QString::number(id) : name;
        item.detail = key.isEmpty() ? QStringLiteral("Barcode / SKU not entered") : key;
        // The order of the cases matters. Several rows sharing a key are candidates too, so that
        // test must come first; the last case is left for a single key match or for name matches.
        if (exact.size() >= 2) {
            item.reason = QStringLiteral("Multiple server Products use this barcode/SKU. Select the correct one.");
        } else if (candidates.isEmpty()) {
            item.reason =
                QStringLiteral("No safe server match. Assign a unique Sync SKU, then Stage 1 can create it safely.");
        } else {
            item.reason = QStringLiteral("Barcode/SKU is missing. Link the correct exact-name server Product, or keep "
                                         "it for manual review.");
        }
        for (const int index : candidates) {
            item.candidates.append(LocalServerReviewCleanup::_productCandidate(serverProducts.at(index)));
        }
        // Both parts are needed: a product with a key keeps it, and one with a name match should
        // be linked, as a new SKU could lead to a duplicate on the server. assignSafeSyncSku tests
        // both conditions again.
        item.canAssignSyncSku = key.isEmpty() && candidates.isEmpty();
        summary.reviewItems.append(item);
    }
    return summary;
}

} // namespace

LocalServerReviewCandidate LocalServerReviewCleanup::_customerCandidate(const LocalServerRecord &row)
{
    QStringList parts;
    if (!row.mobile.isEmpty()) {
        parts.append(row.mobile);
    }
    if (!row.city.isEmpty()) {
        parts.append(row.city);
    }
    parts.append(QStringLiteral("Server ID ") + QString::number(row.id));
    return {row.id, row.name.isEmpty() ? QStringLiteral("Server Customer") : row.name,
            parts.join(QStringLiteral(" • "))};
}

// Blank parts are skipped so that no empty separators appear, and the id tells equal names apart.
// SKU A1, no barcode, category Tools and id 7 give "SKU A1 • Tools • Server ID 7".
LocalServerReviewCandidate LocalServerReviewCleanup::_productCandidate(const LocalServerRecord &row)
{
    QStringList parts;
    if (!row.sku.isEmpty()) {
        parts.append(QStringLiteral("SKU ") + row.sku);
    }
    if (!row.barcode.isEmpty()) {
        parts.append(QStringLiteral("Barcode ") + row.barcode);
    }
    if (!row.category.isEmpty()) {
        parts.append(row.category);
    }
    parts.append(QStringLiteral("Server ID ") + QString::number(row.id));
    return {row.id, row.name.isEmpty() ? QStringLiteral("Server Product") : row.name,
            parts.join(QStringLiteral(" • "))};
}

QString LocalServerReviewCleanup::_nextSafeSyncSku(qint64 localId, const QSet<QString> &keysInUse)
{
    // Six is a minimum width, not a limit: id 42 gives BRIVANE-SYNC-000042, while id 1234567 keeps
    // its seven digits.
    const QString base = QStringLiteral("BRIVANE-SYNC-") + QStringLiteral("%1").arg(localId, 6, 10, QLatin1Char('0'));
    // The loop needs no bound, because the set is finite and every round tries a new text. With
    // S:brivane-sync-000042 in use, round 0 fails and round 1 returns BRIVANE-SYNC-000042-1 if
    // that is free.
    for (qint64 counter = 0;; ++counter) {
        const QString candidate = counter == 0 ? base : base + QLatin1Char('-') + QString::number(counter);
        if (!keysInUse.contains(QStringLiteral("S:") + candidate.toLower())) {
            return candidate;
        }
    }
}

QFuture<LocalServerReviewSummary> LocalServerReviewCleanup::loadReviewItems(const OstrelServerConfig &config,
                                                                            const OstrelServerSession &session) const
{
    return OstrelFuture::guard<LocalServerReviewSummary>([&]() {
        requireToken(session);
        auto customers = std::make_shared<QList<Customer>>(CustomerStore(m_database).getCustomers());
        auto products = std::make_shared<QList<Product>>(ProductStore(m_database).getProducts());
        const LocalServerSyncOverrides links = LocalServerSyncOverrides::load();
        // config and session are references that may be gone when the customer list arrives, so
        // the continuation that sends the second request holds its own copies.
        const OstrelServerConfig configCopy = config;
        const OstrelServerSession sessionCopy = session;
        return LocalServerMasterList::all(config, session, OstrelServerMaster::customers)
            .then([configCopy, sessionCopy](Records serverCustomers) {
                // This continuation returns a future itself. unwrap flattens the nested result, so
                // buildSummary runs once both lists are there, and not at all if a request fails.
                return LocalServerMasterList::all(configCopy, sessionCopy, OstrelServerMaster::products)
                    .then([serverCustomers](Records serverProducts) {
                        return std::make_pair(serverCustomers, serverProducts);
                    });
            })
            .unwrap()
            .then([customers, products, links](const std::pair<Records, Records> &server) {
                return buildSummary(*customers, *products, links, server.first, server.second);
            });
    });
}

// Saves a manual link after checking that the chosen server record still exists. The link goes
// into the saved overrides, not into the customer or product row, and buildSummary reads it at the
// next load.
QFuture<void> LocalServerReviewCleanup::linkReviewItem(const OstrelServerConfig &config,
                                                       const OstrelServerSession &session, LocalServerReviewKind kind,
                                                       qint64 localId, qint64 serverId) const
{
    return OstrelFuture::guard<void>([&]() {
        if (localId < 1 || serverId < 1) {
            throw OstrelApiException(QStringLiteral("Invalid review mapping."));
        }
        const auto master =
            kind == LocalServerReviewKind::customer ? OstrelServerMaster::customers : OstrelServerMaster::products;
        return LocalServerMasterList::all(config, session, master).then([kind, localId, serverId](Records rows) {
            const bool exists = std::any_of(rows.cbegin(), rows.cend(),
                                            [serverId](const LocalServerRecord &row) { return row.id == serverId; });
            if (!exists) {
                throw OstrelApiException(
                    QStringLiteral("The selected server record no longer exists. Refresh Review Cleanup."));
            }
            // The overrides are loaded after the server has answered, so links saved during the
            // wait are not lost to an older copy. links itself stays as loaded; save is called on
            // the object that withCustomerLink or withProductLink returns.
            const LocalServerSyncOverrides links = LocalServerSyncOverrides::load();
            (kind == LocalServerReviewKind::customer ? links.withCustomerLink(localId, serverId)
                                                     : links.withProductLink(localId, serverId))
                .save();
        });
    });
}

// Gives one product a generated SKU and returns it. The first checks spare the user a request for
// a product that is missing or already has a key; the checks after the answer decide, since they
// see the data about to be written.
QFuture<QString> LocalServerReviewCleanup::assignSafeSyncSku(const OstrelServerConfig &config,
                                                             const OstrelServerSession &session,
                                                             qint64 localProductId) const
{
    return OstrelFuture::guard<QString>([&]() {
        const QList<Product> products = ProductStore(m_database).getProducts();
        const auto found = std::find_if(products.cbegin(), products.cend(), [localProductId](const Product &p) {
            return p.id.value_or(0) == localProductId;
        });
        if (found == products.cend()) {
            throw OstrelApiException(QStringLiteral("Local Product was not found."));
        }
        if (!Keys::_localProductServerKey(*found).isEmpty()) {
            throw OstrelApiException(QStringLiteral("This Product already has a barcode/SKU. Refresh Review Cleanup."));
        }
        // The continuation gets this pointer instead of the cleanup object, so it does not depend
        // on that object still existing. The database itself must outlive the future.
        Database *database = &m_database;
        return LocalServerMasterList::all(config, session, OstrelServerMaster::products)
            .then([database, localProductId](Records serverProducts) {
                // The products are read again: they may have changed while
                // the server answered.
                const QList<Product> current = ProductStore(*database).getProducts();
                Product product;
                bool present = false;
                for (const Product &candidate : current) {
                    if (candidate.id.value_or(0) == localProductId) {
                        product = candidate;
                        present = true;
                        break;
                    }
                }
                if (!present) {
                    throw OstrelApiException(QStringLiteral("Local Product was not found."));
                }
                if (!Keys::_localProductServerKey(product).isEmpty()) {
                    throw OstrelApiException(
                        QStringLiteral("This Product already has a barcode/SKU. Refresh Review Cleanup."));
                }
                // With an equal name on the server the product may already exist there without a
                // common key, so the user has to link it. A local product with a blank name is not
                // stopped here.
                if (productNameKeys(serverProducts).contains(ProductEntryRules::nameKey(product.name))) {
                    throw OstrelApiException(QStringLiteral("An exact-name Product already exists on the server. "
                                                            "Link it manually instead of creating a duplicate."));
                }
                const QString sku = _nextSafeSyncSku(localProductId, keysInUse(current, serverProducts));
                product.sku = sku;
                ProductStore(*database).updateProduct(product);
                return sku;
            });
    });
}

// Applies the rules of assignSafeSyncSku to the whole product list with one server request. A
// product that fails a condition is passed over instead of raising an error, and the result counts
// the SKUs given out, so 0 means that no product qualified.
QFuture<int> LocalServerReviewCleanup::assignSafeSyncSkusForUnmatchedProducts(const OstrelServerConfig &config,
                                                                              const OstrelServerSession &session,
                                                                              const Progress &progress) const
{
    return OstrelFuture::guard<int>([&]() {
        Database *database = &m_database;
        return LocalServerMasterList::all(config, session, OstrelServerMaster::products)
            .then([database, progress](Records serverProducts) {
                QList<Product> products = ProductStore(*database).getProducts();
                QSet<QString> keys = keysInUse(products, serverProducts);
                const QSet<QString> serverNames = productNameKeys(serverProducts);
                serverProducts.clear();
                int count = 0;
                const qsizetype n = products.size();
                for (qsizetype i = 0; i < n; ++i) {
                    Product &product = products[i];
                    const qint64 id = product.id.value_or(0);
                    if (id < 1 || !Keys::_localProductServerKey(product).isEmpty() ||
                        serverNames.contains(ProductEntryRules::nameKey(product.name))) {
                        continue;
                    }
                    // The number is the position in the full list, not a running count. With 10
                    // products of which the 3rd and 8th qualify, the messages say 3/10 and 8/10
                    // while the result is 2.
                    if (progress) {
                        progress(QStringLiteral("Preparing Product ") + QString::number(i + 1) + QLatin1Char('/') +
                                 QString::number(n) + QStringLiteral(": ") + product.name);
                    }
                    product.sku = _nextSafeSyncSku(id, keys);
                    ProductStore(*database).updateProduct(product);
                    // The set was built before the loop and must learn each new key, or a later
                    // product could be given a SKU already handed out.
                    keys.insert(Keys::_localProductServerKey(product));
                    ++count;
                }
                return count;
            });
    });
}

// Runs at once and throws straight to the caller, unlike the repairs that return a future. It
// loads the stored customer and replaces just the mobile, so the other fields are written back as
// read.
void LocalServerReviewCleanup::updateReviewCustomerMobile(qint64 localCustomerId, const QString &mobile) const
{
    const QString typed = mobile.trimmed();
    if (const auto error = CustomerEntryRules::mobileError(typed)) {
        throw OstrelApiException(*error);
    }
    // The customer itself may turn up here when its own mobile is typed again. That is no
    // conflict, so its id is let through.
    for (const Customer &other : CustomerEntryStore::findByMobileKey(m_database, typed)) {
        if (other.id.value_or(0) != localCustomerId) {
            throw OstrelApiException(QStringLiteral("That mobile already belongs to another local Customer."));
        }
    }
    CustomerStore store(m_database);
    std::optional<Customer> customer = store.getCustomer(localCustomerId);
    if (!customer) {
        throw OstrelApiException(QStringLiteral("Local Customer was not found."));
    }
    customer->mobile = typed;
    // The store can still refuse the update after the search above; a negative result is shown to
    // the user as the same conflict.
    if (store.updateCustomer(*customer) < 0) {
        throw OstrelApiException(QStringLiteral("That mobile already belongs to another local Customer."));
    }
}

} // namespace erp
