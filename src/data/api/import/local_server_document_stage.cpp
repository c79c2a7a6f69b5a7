/*
 * Sends local job cards and then sales bills to the server, one request per document, and tallies
 * each answer as created, existing or for review. begin() fetches the server ids of customers and
 * products in turn, mapsLoaded() derives the lookups from them, and only then does loop() start
 * the documents. fillPage() supplies rows and moves the phase on; step() takes one row, admit()
 * finds its customer, and send() posts the finished record. A document that can't be mapped or
 * sent gets a review line and the run goes on to the next one.
 */
#include "data/api/import/local_server_document_stage.h"

#include "database/products/product_identity_store.h"
#include "database/sales/sale_bill_return_projection.h"
#include "database/sales/sales_store.h"
#include "database/service/service_job_card_labour_store.h"
#include "database/service/service_job_card_part_store.h"
#include "database/sqlite/database.h"
#include "database/sqlite/statement.h"
#include "models/customers/customer.h"
#include "models/products/product.h"
#include "utils/json_writer.h"

#include <algorithm>

namespace erp {

using R = LocalServerSaleRecord;
using json = nlohmann::ordered_json;

namespace {

constexpr int kPageSize = 200;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// The fallback replaces an empty text only; any other stored value goes out as it is, even one
// outside the usual choices.
json textOr(const Row &row, const QString &key, const QString &fallback)
{
    const QString value = R::text(row, key);
    return utf8(value.isEmpty() ? fallback : value);
}

json textOf(const Row &row, const QString &key)
{
    return utf8(R::text(row, key));
}

// A labour line's GST rate as stored: a number, or null when it has none.
json storedRate(const QVariant &value)
{
    // A numeric value is kept as stored. Text is trimmed and parsed, so " 18 " becomes 18.0, while
    // an empty text or "18%" doesn't parse and becomes null rather than a rate of 0.
    const json stored = JsonWriter::value(value);
    if (stored.is_number()) {
        return stored;
    }
    bool ok = false;
    const double parsed = value.toString().trimmed().toDouble(&ok);
    return ok ? json(parsed) : json(nullptr);
}

// Builds the request body without touching the database, so the caller must have resolved the
// customer, branch and products already. partProducts must hold one server id for each part, in
// the same order as parts.
json jobCardRecord(const Row &card, qint64 serverCustomerId, const QString &paymentBranch, const Rows &parts,
                   const QList<qint64> &partProducts, const Rows &labour)
{
    const qint64 id = R::integer(card, QStringLiteral("id"));
    json record = json::object();
    // The source key depends on the local id alone: card 42 gives "local-job-42" in every run,
    // whatever else changed in the row.
    record["source_key"] = "local-job-" + std::to_string(id);
    record["local_id"] = id;
    record["job_card_number"] = textOf(card, QStringLiteral("job_card_number"));
    record["customer_id"] = serverCustomerId;
    record["payment_branch"] = utf8(paymentBranch);
    record["service_category"] = textOf(card, QStringLiteral("service_category"));
    record["job_type"] = textOr(card, QStringLiteral("job_type"), QStringLiteral("Service / Repair"));
    record["product_or_project"] = textOf(card, QStringLiteral("product_or_project"));
    record["serial_number"] = textOf(card, QStringLiteral("serial_number"));
    record["complaint"] = textOf(card, QStringLiteral("complaint"));
    record["estimate_amount"] = R::real(card, QStringLiteral("estimate_amount"));
    record["estimate_date"] = textOf(card, QStringLiteral("estimate_date"));
    record["advance_amount"] = R::real(card, QStringLiteral("advance_amount"));
    record["balance_amount"] = R::real(card, QStringLiteral("balance_amount"));
    record["advance_payment_mode"] = textOr(card, QStringLiteral("advance_payment_mode"), QStringLiteral("Cash"));
    record["advance_payment_reference"] = textOf(card, QStringLiteral("advance_payment_reference"));
    record["delivery_date"] = textOf(card, QStringLiteral("delivery_date"));
    record["delivery_time"] = textOf(card, QStringLiteral("delivery_time"));
    record["actual_delivery_date"] = textOf(card, QStringLiteral("actual_delivery_date"));
    record["job_status"] = textOr(card, QStringLiteral("job_status"), QStringLiteral("New / Received"));
    record["warranty_status"] = textOr(card, QStringLiteral("warranty_status"), QStringLiteral("Not Checked"));
    record["service_location"] = textOr(card, QStringLiteral("service_location"), QStringLiteral("Workshop Service"));
    record["technician"] = textOf(card, QStringLiteral("technician"));
    record["accessories"] = textOf(card, QStringLiteral("accessories"));
    record["notes"] = textOf(card, QStringLiteral("notes"));
    record["invoice_number"] = textOf(card, QStringLiteral("invoice_number"));
    record["invoice_status"] = textOr(card, QStringLiteral("invoice_status"), QStringLiteral("Not Invoiced"));
    // A card without a creation time falls back to its estimate date, which may itself be empty.
    record["created_at"] = textOr(card, QStringLiteral("created_at"), R::text(card, QStringLiteral("estimate_date")));
    record["updated_at"] = textOf(card, QStringLiteral("updated_at"));

    json partList = json::array();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const Row &part = parts.at(i);
        json line = json::object();
        // Pairs part and server product by position; a list shorter than parts would be read past
        // its end.
        line["server_product_id"] = partProducts.at(i);
        line["product_name"] = textOf(part, QStringLiteral("product_name"));
        // The quantity is forced into 1 to 1000000, so a stored 0 is sent as 1. The amount below
        // is sent as stored and is not recalculated from the clamped quantity.
        line["quantity"] = std::clamp<qint64>(R::integer(part, QStringLiteral("quantity")), 1, 1000000);
        line["rate"] = R::real(part, QStringLiteral("rate"));
        line["amount"] = R::real(part, QStringLiteral("amount"));
        line["cost_price"] = R::real(part, QStringLiteral("cost_price"));
        // Unlike the quantity, a reservation may be 0; only a negative count is raised, to 0.
        line["reserved_quantity"] =
            std::clamp<qint64>(R::integer(part, QStringLiteral("reserved_quantity")), 0, 1000000);
        line["serial_number"] = textOf(part, QStringLiteral("serial_number"));
        line["created_at"] = textOf(part, QStringLiteral("created_at"));
        partList.push_back(std::move(line));
    }
    record["parts"] = std::move(partList);

    json labourList = json::array();
    for (const Row &row : labour) {
        json line = json::object();
        line["description"] = textOf(row, QStringLiteral("description"));
        line["hsn_code"] = textOf(row, QStringLiteral("hsn_code"));
        line["gst_percentage"] = storedRate(row.value(QStringLiteral("gst_percentage")));
        line["quantity"] = std::clamp<qint64>(R::integer(row, QStringLiteral("quantity")), 1, 1000000);
        line["amount"] = R::real(row, QStringLiteral("amount"));
        line["total"] = R::real(row, QStringLiteral("total"));
        line["created_at"] = textOf(row, QStringLiteral("created_at"));
        labourList.push_back(std::move(line));
    }
    record["labour"] = std::move(labourList);
    return record;
}

} // namespace

// The database is held by reference and must outlive the stage, while the sync service is copied
// into a member.
LocalServerDocumentStage::LocalServerDocumentStage(Database &database, const LocalServerSyncService &service,
                                                   const OstrelServerConfig &config, const OstrelServerSession &session,
                                                   OstrelApiClient client, Progress progress)
    : LocalServerRecordRun(config, session, std::move(client), std::move(progress)), m_database(database),
      m_service(service)
{}

// Both the status and the message must match. Another 409, or a failure without a status, is not
// treated as a changed record and keeps its own failure text.
bool LocalServerDocumentStage::changedSinceEarlierSync(const QString &failure, std::optional<int> status)
{
    return status == 409 &&
           failure.contains(QLatin1String("Idempotency-Key was already used for a different request."));
}

QHash<qint64, QString> LocalServerDocumentStage::jobCardBillBranches(const SqlReader &db)
{
    QHash<qint64, QString> branches;
    // The inner query picks the lowest bill id per job card and the join fetches that bill's
    // branch: with bills 5 and 9 for card 3, bill 5 decides. The cast groups ids stored as text
    // with those stored as numbers, and the condition drops bills with a null, zero or non-numeric
    // card id.
    const Rows rows = db.rawQuery(
        QStringLiteral("SELECT b.service_job_card_id AS job_card_id, b.branch AS branch FROM bills b JOIN "
                       "(SELECT MIN(id) AS first_id FROM bills WHERE CAST(service_job_card_id AS INTEGER) >= 1 "
                       "GROUP BY CAST(service_job_card_id AS INTEGER)) f ON b.id = f.first_id"));
    for (const Row &row : rows) {
        branches.insert(R::integer(row, QStringLiteral("job_card_id")), R::text(row, QStringLiteral("branch")));
    }
    return branches;
}

QList<Customer> LocalServerDocumentStage::matchingCustomers(Database &db)
{
    // Only what the maps match on: the stage keeps these for the whole run.
    QList<Customer> customers;
    Statement rows(db, QStringLiteral("SELECT id, name, mobile FROM customers"));
    while (rows.next()) {
        Customer customer;
        customer.id = rows.integer(0).value_or(0);
        customer.name = rows.text(1);
        customer.mobile = rows.text(2);
        customers.append(std::move(customer));
    }
    return customers;
}

QList<Product> LocalServerDocumentStage::matchingProducts(Database &db)
{
    QList<Product> products;
    // visibleProducts() supplies the SQL condition that completes this statement, so products it
    // excludes are neither mapped by id nor found by name later.
    Statement rows(db, QStringLiteral("SELECT id, name, sku, barcode FROM products WHERE ") +
                           ProductIdentityStore::visibleProducts(db));
    while (rows.next()) {
        Product product;
        product.id = rows.integer(0).value_or(0);
        product.name = rows.text(1);
        product.sku = rows.text(2);
        product.barcode = rows.text(3);
        products.append(std::move(product));
    }
    return products;
}

// The two server lookups are nested because the second starts only after the first has answered.
// Both local lists are members, so they are still there when the callbacks run.
void LocalServerDocumentStage::begin()
{
    m_customers = matchingCustomers(m_database);
    m_products = matchingProducts(m_database);
    report(QStringLiteral("Loading server Customer/Product mappings…"));
    await<QHash<qint64, qint64>>(
        m_service._customerServerIds(m_config, m_session, m_customers), [this](QHash<qint64, qint64> customers) {
            m_customerIndex = R::indexCustomers(customers, m_customers);
            // The index now holds what admit() needs, so the customer list is released. The
            // product list has to stay until mapsLoaded() has built the name index from it.
            m_customers = {};
            await<QHash<qint64, qint64>>(m_service._productServerIds(m_config, m_session, m_products),
                                         [this](QHash<qint64, qint64> products) {
                                             m_productMap = std::move(products);
                                             mapsLoaded();
                                         });
        });
}

// Runs once both server maps are in. The name index needs the product list together with the
// product map, so the list is cleared only after that call. The job card count is the total shown
// in progress lines; fillPage() replaces it when the bills begin.
void LocalServerDocumentStage::mapsLoaded()
{
    m_productsByName = LocalServerSyncService::productNameIndex(m_products, m_productMap);
    m_products = {};
    m_billBranches = jobCardBillBranches(m_database);
    m_importBranch = R::_defaultSyncBranch(m_database, m_session);
    m_total = m_database.scalar(QStringLiteral("SELECT COUNT(*) FROM service_job_cards")).toLongLong();
    loop();
}

// Does nothing while the page still has rows. With 450 job cards the pages hold 200, 200 and 50
// rows, and the short third page marks the end. With exactly 200 cards a second query returns no
// rows, which also marks the end, and control falls through to the phase change. Returns false
// only when both kinds are used up.
bool LocalServerDocumentStage::fillPage()
{
    while (m_page.isEmpty() && m_phase != Phase::Done) {
        if (!m_pageEnd) {
            const bool jobs = m_phase == Phase::JobCards;
            const QString table = jobs ? QStringLiteral("service_job_cards") : QStringLiteral("bills");
            // The table name is one of the two above.
            const QString sql = QStringLiteral("SELECT * FROM ") + table +
                                (m_before > 0 ? QStringLiteral(" WHERE id < ?") : QString()) +
                                QStringLiteral(" ORDER BY id DESC LIMIT ") + QString::number(kPageSize);
            Rows rows = m_database.rawQuery(sql, m_before > 0 ? QVariantList{m_before} : QVariantList{});
            m_pageEnd = rows.size() < kPageSize;
            if (!rows.isEmpty()) {
                // The bound comes from the raw rows, before the bills are projected, so paging
                // does not depend on what the projection returns.
                m_before = R::integer(rows.last(), QStringLiteral("id"));
                // The balance a bill list shows: net of posted returns and credit.
                m_page = jobs ? rows : SaleBillReturnProjection::project(m_database, rows);
                continue;
            }
        }
        if (m_phase == Phase::JobCards) {
            m_phase = Phase::Sales;
            m_total = m_database.scalar(QStringLiteral("SELECT COUNT(*) FROM bills")).toLongLong();
            m_position = 0;
        } else {
            m_phase = Phase::Done;
        }
        // Both paging fields must start afresh for the next table. If the last job card read had
        // id 1 and the bound stayed, the bill query would ask for ids below 1 and find none of the
        // normal bills.
        m_before = 0;
        m_pageEnd = false;
    }
    return !m_page.isEmpty();
}

bool LocalServerDocumentStage::hasNext()
{
    return fillPage();
}

// Needs a preceding hasNext() that returned true, because taking a row from an empty page is not
// allowed. The position advances for skipped documents too, which keeps it in line with the total.
void LocalServerDocumentStage::step()
{
    const Row row = m_page.takeFirst();
    ++m_position;
    if (m_phase == Phase::JobCards) {
        jobCardStep(row);
    } else {
        saleStep(row);
    }
}

void LocalServerDocumentStage::finishRun()
{
    report(QStringLiteral("Stage 2 complete"));
}

// The pointers lead into m_result and are chosen by the current phase, so they must be taken while
// the phase still belongs to the row in hand. They stay usable only as long as the stage exists.
LocalServerDocumentStage::Counts LocalServerDocumentStage::counts()
{
    auto &result = m_result;
    if (m_phase == Phase::JobCards) {
        return {&result.jobCardsCreated, &result.jobCardsExisting, &result.jobCardsReview};
    }
    return {&result.salesCreated, &result.salesExisting, &result.salesReview};
}

void LocalServerDocumentStage::review(const QString &line, Counts tally)
{
    m_result.reviewDetails.append(line);
    ++*tally.review;
}

// Shared gate for both kinds of document; the Document argument tells it which columns to read.
// Every refusal adds exactly one review line, so a caller that gets no customer just returns.
std::optional<qint64> LocalServerDocumentStage::admit(const Row &row, const Document &document, Counts tally)
{
    const qint64 id = R::integer(row, QStringLiteral("id"));
    const QString number = R::text(row, document.numberColumn);
    // Asked first, so a document the automatic sync owns gets neither a progress line nor a
    // customer lookup.
    if (m_service._automaticSource(document.entity, id)) {
        review(number + QStringLiteral(": managed by Automatic Sync; see its status. Historical import skipped."),
               tally);
        return std::nullopt;
    }
    report(document.label + QStringLiteral(" %1/%2: %3").arg(m_position).arg(m_total).arg(number));
    const auto customer = R::_transactionCustomerServerId(
        m_customerIndex, R::integer(row, QStringLiteral("customer_id")), R::text(row, document.mobileColumn),
        R::text(row, QStringLiteral("customer_name")));
    // The id and number are needed as well as the customer: the id forms the request key and the
    // number opens later review lines.
    if (id < 1 || number.isEmpty() || !customer) {
        review(number + QStringLiteral(": Customer is not uniquely mapped on the server."), tally);
        return std::nullopt;
    }
    return customer;
}

// Gathers parts, labour and branch for one card and sends them as a single record. Nothing is
// posted until every part has a server product.
void LocalServerDocumentStage::jobCardStep(const Row &card)
{
    const Counts tally = counts();
    const auto customer = admit(card,
                                {QStringLiteral("job"), QStringLiteral("job_card_number"),
                                 QStringLiteral("mobile_number"), QStringLiteral("Service Job Cards")},
                                tally);
    if (!customer) {
        return;
    }
    const qint64 id = R::integer(card, QStringLiteral("id"));
    const QString number = R::text(card, QStringLiteral("job_card_number"));
    const Rows parts = ServiceJobCardPartStore(m_database).getServiceJobCardParts(id);
    QList<qint64> partProducts;
    for (const Row &part : parts) {
        // One part without a product holds back the whole card, so the server doesn't receive a
        // card with some of its parts left out.
        const auto product = LocalServerSyncService::_servicePartServerProductId(m_productsByName, part, m_productMap);
        if (!product) {
            review(number + QStringLiteral(": one or more Parts need a barcode/SKU Product mapping."), tally);
            return;
        }
        partProducts.append(*product);
    }
    const Rows labour = ServiceJobCardLabourStore(m_database).getServiceJobCardLabour(id);
    const QString branch = LocalServerSyncService::_jobPaymentBranch(m_database, m_importBranch, card, m_billBranches);
    // Card 42 is posted under "sync-job-42-v1" in every run. A repeat therefore reuses the key,
    // and a conflict over altered content is recognised in send().
    send(number, QStringLiteral("sync-import/job-cards"), QStringLiteral("sync-job-%1-v1").arg(id),
         jobCardRecord(card, *customer, branch, parts, partProducts, labour), tally);
}

// The bill row has already been through the return projection in fillPage(), so its balance may
// differ from the stored column. Items and receipts are read here, per bill.
void LocalServerDocumentStage::saleStep(const Row &bill)
{
    const Counts tally = counts();
    const auto customer = admit(bill,
                                {QStringLiteral("sale"), QStringLiteral("bill_number"),
                                 QStringLiteral("customer_mobile"), QStringLiteral("Sales")},
                                tally);
    if (!customer) {
        return;
    }
    const qint64 id = R::integer(bill, QStringLiteral("id"));
    const QString number = R::text(bill, QStringLiteral("bill_number"));
    const Rows items = SalesStore(m_database).getBillItems(id);
    if (items.isEmpty()) {
        review(number + QStringLiteral(": invoice has no items."), tally);
        return;
    }
    const json record =
        R::build(bill, items, R::receiptsOf(m_database, id), m_importBranch, *customer, m_productMap, number);
    send(number, QStringLiteral("sync-import/sales"), QStringLiteral("sync-sale-%1-v1").arg(id), record, tally);
}

// The last step for both kinds. The tally is copied into the answer handler, so the result is
// counted for the kind that was sent, whatever the phase is by then. The handler also uses this
// object, which must still exist when the answer arrives.
void LocalServerDocumentStage::send(const QString &number, const QString &path, const QString &key, const json &record,
                                    Counts tally)
{
    // JSON has no notation for NaN or infinity, so such a record is stopped before it is written
    // and the review line names the field.
    if (const auto field = R::nonFiniteField(record)) {
        review(number + QStringLiteral(": ") + *field + QStringLiteral(" is not a finite number."), tally);
        return;
    }
    post(path, JsonWriter::write(record), key, [this, number, tally](const QFuture<json> &answer) {
        try {
            // result() rethrows an exception held by the future. No counter moves in that case,
            // and the empty catch lets control reach the failure handling below.
            ++*(created(QFuture<json>(answer).result()) ? tally.created : tally.existing);
            return;
        } catch (...) {
        }
        std::optional<int> status;
        const QString failure = failureText(answer, &status);
        // A changed record is counted for review, not as existing, because the local and server
        // copies now differ.
        if (changedSinceEarlierSync(failure, status)) {
            review(number + QStringLiteral(": local source record changed after an earlier sync; the server keeps "
                                           "its earlier copy."),
                   tally);
            return;
        }
        review(number + QStringLiteral(": ") + failure, tally);
    });
}

} // namespace erp
