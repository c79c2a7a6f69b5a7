/*
 * Brings local customers and then products to the server, counting each as existing, created or
 * needing review. A phase loads the server list into key counts and ids, then walks the local
 * records by index, and step() settles a record on the spot or sends a create request whose answer
 * resumes the walk. The phase in m_master decides which list, counters and texts the shared
 * methods use, so it must not change while a record is open. A record that fails goes to review
 * and the run continues, while a failed server list or an exception in a handler ends the run
 * through its future.
 */
#include "data/api/import/local_server_master_stage.h"

#include "data/api/import/local_server_master_list.h"
#include "data/api/import/local_server_sync_keys.h"
#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_master_calls.h"
#include "data/api/ostrel_server_field.h"
#include "models/products/product_entry_rules.h"

#include <cmath>

namespace erp {

using json = nlohmann::ordered_json;
using Keys = LocalServerSyncKeys;

namespace {

// Turns a caught exception into the text of a review line. ErpError is tried first because its
// message is already a QString.
QString failureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ErpError &failure) {
        return failure.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("Unknown failure.");
    }
}

// JSON has no value for NaN or infinity; a body holding one is not sent.
std::optional<QString> nonFiniteField(OstrelServerMaster::Kind master, const json &body)
{
    // Only floating-point values are tested; strings and integers cannot hold NaN or infinity. The
    // first bad field in body order is returned, by its label if the field table knows the key and
    // otherwise by the key itself.
    for (const auto &[key, value] : body.items()) {
        if (value.is_number_float() && !std::isfinite(value.get<double>())) {
            for (const OstrelServerField &field : OstrelServerField::fieldsOf(master)) {
                if (field.key == QString::fromStdString(key)) {
                    return field.label;
                }
            }
            return QString::fromStdString(key);
        }
    }
    return std::nullopt;
}

} // namespace

LocalServerMasterStage::LocalServerMasterStage(const OstrelServerConfig &config, const OstrelServerSession &session,
                                               QList<Customer> customers, QList<Product> products,
                                               LocalServerSyncOverrides links, Progress progress)
    : m_config(config), m_session(session), m_customers(std::move(customers)), m_products(std::move(products)),
      m_links(std::move(links)), m_progress(std::move(progress))
{}

QFuture<LocalServerSyncResult> LocalServerMasterStage::run(const OstrelServerConfig &config,
                                                           const OstrelServerSession &session,
                                                           QList<Customer> customers, QList<Product> products,
                                                           LocalServerSyncOverrides links, Progress progress)
{
    // The stage must be owned by a shared_ptr before startPhase runs, since its callbacks hold it
    // through shared_from_this(). That is also why the constructor does not start the work.
    auto stage = std::make_shared<LocalServerMasterStage>(config, session, std::move(customers), std::move(products),
                                                          std::move(links), std::move(progress));
    QFuture<LocalServerSyncResult> future = stage->m_promise.future();
    stage->m_promise.start();
    stage->startPhase(OstrelServerMaster::customers);
    return future;
}

json LocalServerMasterStage::_customerValues(const Customer &customer)
{
    // ordered_json keeps insertion order, so the order of these assignments is the order of the
    // keys in the body.
    json body = json::object();
    body["name"] = customer.name.trimmed().toStdString();
    body["mobile"] = customer.mobile.trimmed().toStdString();
    body["whatsapp"] = customer.whatsapp.trimmed().toStdString();
    body["email"] = customer.email.trimmed().toStdString();
    body["address"] = customer.address.trimmed().toStdString();
    body["city"] = customer.city.trimmed().toStdString();
    body["gst"] = customer.gst.trimmed().toStdString();
    body["customer_type"] = customer.customerType.trimmed().toStdString();
    body["opening_balance"] = customer.openingBalance;
    // One local field fills two keys: "Debit" gives "debit" here and keeps its case as "Debit" in
    // opening_balance_type.
    body["balance_type"] = customer.openingBalanceType.toLower().toStdString();
    body["opening_balance_type"] = customer.openingBalanceType.trimmed().toStdString();
    body["credit_limit"] = customer.creditLimit;
    body["notes"] = customer.notes.trimmed().toStdString();
    return body;
}

json LocalServerMasterStage::_productValues(const Product &product)
{
    json body = json::object();
    body["name"] = product.name.trimmed().toStdString();
    body["category"] = product.category.trimmed().toStdString();
    body["sku"] = product.sku.trimmed().toStdString();
    body["barcode"] = ProductEntryRules::normalizeBarcode(product.barcode).toStdString();
    body["hsn_code"] = product.hsnCode.trimmed().toStdString();
    body["purchase_price"] = product.purchasePrice;
    body["sale_price"] = product.salePrice;
    body["gst_percentage"] = product.gstPercentage;
    body["stock"] = product.stock;
    body["minimum_stock"] = product.minimumStock;
    body["supplier"] = product.supplier.trimmed().toStdString();
    return body;
}

QFuture<int> LocalServerMasterStage::exactMatches(const OstrelServerConfig &config, const OstrelServerSession &session,
                                                  OstrelServerMaster::Kind master, const QString &query,
                                                  const QString &key)
{
    return LocalServerMasterList::matches(config, session, master, query)
        .then([key](const QList<LocalServerRecord> &rows) {
            // The search may also return rows that merely resemble the query, so only rows with an
            // equal key count. An empty key gives 0, as it would otherwise match every row without
            // a key.
            int count = 0;
            for (const LocalServerRecord &row : rows) {
                if (!key.isEmpty() && row.key == key) {
                    ++count;
                }
            }
            return count;
        });
}

// Builds the view of one local record that step() decides on. The body stays unset here and is
// filled only for records that are really to be created.
LocalServerMasterStage::Entry LocalServerMasterStage::entryAt(int index) const
{
    Entry entry;
    if (m_master == OstrelServerMaster::customers) {
        const Customer &customer = m_customers.at(index);
        entry.name = customer.name;
        entry.key = Keys::customerKey(customer.mobile);
        entry.ready = Keys::_customerReady(customer);
        // A record without a local id is looked up as 0; the link stays empty unless the map holds
        // that id.
        entry.link = m_linkMap.contains(customer.id.value_or(0))
                         ? std::optional<qint64>(m_linkMap.value(customer.id.value_or(0)))
                         : std::nullopt;
        entry.search = customer.mobile;
        return entry;
    }
    const Product &product = m_products.at(index);
    entry.name = product.name;
    entry.key = Keys::_localProductServerKey(product);
    entry.ready = Keys::_productReady(product);
    entry.link = m_linkMap.contains(product.id.value_or(0))
                     ? std::optional<qint64>(m_linkMap.value(product.id.value_or(0)))
                     : std::nullopt;
    // The text for the search after a failed create: the barcode, or the SKU when the barcode
    // normalizes to nothing.
    entry.search = ProductEntryRules::normalizeBarcode(product.barcode).isEmpty() ? product.sku : product.barcode;
    return entry;
}

// Pointers into m_result for the phase running, so callers can count without knowing the phase.
// Fetch them again after a phase change.
LocalServerMasterStage::Counts LocalServerMasterStage::counts()
{
    if (m_master == OstrelServerMaster::customers) {
        return {&m_result.customersCreated, &m_result.customersExisting, &m_result.customersReview};
    }
    return {&m_result.productsCreated, &m_result.productsExisting, &m_result.productsReview};
}

int LocalServerMasterStage::phaseSize() const
{
    return static_cast<int>(m_master == OstrelServerMaster::customers ? m_customers.size() : m_products.size());
}

void LocalServerMasterStage::report(const QString &line) const
{
    if (m_progress) {
        m_progress(line);
    }
}

// Resets everything that belongs to one phase. Local ids of customers and products may coincide,
// so the link map must not carry over from one to the other.
void LocalServerMasterStage::startPhase(OstrelServerMaster::Kind master)
{
    m_master = master;
    m_index = 0;
    m_keyCounts.clear();
    m_serverIds.clear();
    m_linkMap.clear();
    const bool customers = master == OstrelServerMaster::customers;
    if (!OstrelServerMaster::allows(master, m_session.user.role, m_session.user.permissions)) {
        // Without access the whole phase goes to review under a single detail line: 40 customers
        // add 40 to the count but one line to the details. The run then moves on as if the phase
        // had been worked through.
        m_result.reviewDetails.append(customers ? QStringLiteral("Server account has no Customer access.")
                                                : QStringLiteral("Server account has no Product access."));
        *counts().review = phaseSize();
        phaseDone();
        return;
    }
    for (const auto &[localId, serverId] : customers ? m_links.customers() : m_links.products()) {
        m_linkMap.insert(localId, serverId);
    }
    report(customers ? QStringLiteral("Loading server customers…") : QStringLiteral("Loading server products…"));
    auto self = shared_from_this();
    LocalServerMasterList::all(m_config, m_session, master).then([self](QFuture<QList<LocalServerRecord>> loaded) {
        QList<LocalServerRecord> rows;
        try {
            rows = loaded.result();
        } catch (...) {
            // Without the server list nothing can be told apart as existing or missing, so this
            // ends the run, and the counts of a finished customer phase are not delivered either.
            self->fail(std::current_exception());
            return;
        }
        self->guarded([&]() { self->listLoaded(std::move(rows)); });
    });
}

void LocalServerMasterStage::listLoaded(QList<LocalServerRecord> rows)
{
    m_keyCounts = Keys::_keyCounts(rows);
    for (const LocalServerRecord &row : rows) {
        if (row.id > 0) {
            m_serverIds.insert(row.id);
        }
    }
    // Only the counts and ids are needed from here on, so the rows are released before the long
    // walk starts.
    rows.clear();
    loop();
}

void LocalServerMasterStage::loop()
{
    m_inLoop = true;
    // step() returning false leaves the index alone, because recordDone() advances it. If the
    // answer came during step(), m_waiting is already false again and the walk simply continues
    // with the next record.
    while (!m_waiting && m_index < phaseSize()) {
        if (step(m_index)) {
            ++m_index;
        }
    }
    m_inLoop = false;
    // While a request is open the loop just returns; recordDone() enters it again later.
    if (!m_waiting && m_index >= phaseSize()) {
        phaseDone();
    }
}

// Tries the cheapest evidence first: a link, then the key, and only then a create request. The
// order matters, as a linked record counts as existing even when it is not ready to be created.
bool LocalServerMasterStage::step(int index)
{
    const bool customers = m_master == OstrelServerMaster::customers;
    report((customers ? QStringLiteral("Customers ") : QStringLiteral("Products ")) + QString::number(index + 1) +
           QLatin1Char('/') + QString::number(phaseSize()));
    Entry entry = entryAt(index);
    Counts tally = counts();
    // A link counts only if its server id is in the list just loaded; otherwise the record is
    // judged by its key like an unlinked one.
    if (entry.link && m_serverIds.contains(*entry.link)) {
        ++*tally.existing;
        return true;
    }
    if (!entry.ready) {
        ++*tally.review;
        return true;
    }
    // One match means the record exists, two or more are ambiguous and go to review, and 0 leads
    // on to a create.
    const int found = m_keyCounts.value(entry.key);
    if (found == 1) {
        ++*tally.existing;
        return true;
    }
    if (found >= 2) {
        m_result.reviewDetails.append(entry.name + (customers ? QStringLiteral(": multiple server customers use the "
                                                                               "same mobile.")
                                                              : QStringLiteral(": multiple server products use the "
                                                                               "same barcode/SKU.")));
        ++*tally.review;
        return true;
    }
    entry.body = customers ? _customerValues(m_customers.at(index)) : _productValues(m_products.at(index));
    // Checked before m_waiting is set, so a rejected body settles the record without a request.
    if (const auto field = nonFiniteField(m_master, entry.body)) {
        m_result.reviewDetails.append(entry.name + QStringLiteral(": ") + *field +
                                      QStringLiteral(" is not a finite number."));
        ++*tally.review;
        return true;
    }
    // Set before the request goes out, because an answer that comes at once clears it in
    // recordDone(); setting it afterwards would leave the run waiting forever.
    m_waiting = true;
    auto self = shared_from_this();
    // The entry is captured by value since it must outlive this call.
    OstrelMasterCalls::saveMaster(m_config, m_master, m_session, entry.body).then([self, entry](QFuture<json> created) {
        self->guarded([&]() { self->createSettled(entry, created); });
    });
    return false;
}

void LocalServerMasterStage::createSettled(const Entry &entry, const QFuture<json> &created)
{
    Counts tally = counts();
    try {
        // Read only for the exception it may rethrow; the answer's content is not used.
        QFuture<json>(created).result();
        // Makes a later local record with the same key count as existing. With two local products
        // sharing a key the server lacks, the first is created and the second finds a count of 1.
        m_keyCounts.insert(entry.key, 1);
        ++*tally.created;
    } catch (const OstrelApiException &failure) {
        // For such a failure the server is searched for the record before it is counted. m_waiting
        // stays true meanwhile and recordDone() is left to searchSettled(), so no other record
        // starts.
        if (failure.writing()) {
            const QString createError = failure.message();
            auto self = shared_from_this();
            exactMatches(m_config, m_session, m_master, entry.search, entry.key)
                .then([self, entry, createError](QFuture<int> found) {
                    self->guarded([&]() { self->searchSettled(entry, createError, found); });
                });
            return;
        }
        m_result.reviewDetails.append(entry.name + QStringLiteral(": ") + failure.message());
        ++*tally.review;
    } catch (...) {
        m_result.reviewDetails.append(entry.name + QStringLiteral(": ") + failureText(std::current_exception()));
        ++*tally.review;
    }
    recordDone();
}

void LocalServerMasterStage::searchSettled(const Entry &entry, const QString &createError, const QFuture<int> &found)
{
    Counts tally = counts();
    try {
        // Exactly one match counts as created. With 0 or 2 matches the record goes to review under
        // the original create error, while a failing search reports its own error instead.
        if (QFuture<int>(found).result() == 1) {
            m_keyCounts.insert(entry.key, 1);
            ++*tally.created;
        } else {
            m_result.reviewDetails.append(entry.name + QStringLiteral(": ") + createError);
            ++*tally.review;
        }
    } catch (...) {
        m_result.reviewDetails.append(entry.name + QStringLiteral(": ") + failureText(std::current_exception()));
        ++*tally.review;
    }
    recordDone();
}

// Every record that sent a request ends here exactly once, after its counter was raised. A second
// call would skip a record.
void LocalServerMasterStage::recordDone()
{
    m_waiting = false;
    ++m_index;
    // An answer that came at once is picked up by the loop still running.
    if (!m_inLoop) {
        loop();
    }
}

void LocalServerMasterStage::phaseDone()
{
    if (m_master == OstrelServerMaster::customers) {
        // The customers are done with; only their counts stay.
        m_customers = {};
        startPhase(OstrelServerMaster::products);
        return;
    }
    report(QStringLiteral("Sync complete"));
    if (!m_finished) {
        // Shared with fail(), so the promise is finished once and the first outcome stands.
        m_finished = true;
        m_promise.addResult(m_result);
        m_promise.finish();
    }
}

void LocalServerMasterStage::fail(std::exception_ptr error)
{
    if (m_finished) {
        return;
    }
    m_finished = true;
    m_promise.setException(error);
    m_promise.finish();
}

void LocalServerMasterStage::guarded(const std::function<void()> &work)
{
    // A failure inside an answer's handler (a progress callback, the local
    // store) ends the run instead of leaving its future unfinished.
    try {
        work();
    } catch (...) {
        fail(std::current_exception());
    }
}

} // namespace erp
