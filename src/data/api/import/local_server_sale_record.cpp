/*
 * Turns a local sales bill with its item and receipt rows into the JSON record sent to the server,
 * and supplies the values that go into it. indexCustomers prepares a lookup that
 * _transactionCustomerServerId uses to find the server customer, while receiptsOf and
 * _defaultSyncBranch read the receipts and the branch from the database. build takes such values
 * as arguments and does not query anything itself. nonFiniteField and _stableSyncPayloadToken then
 * work on a finished record. The functions share no state, so the caller passes results from one
 * to the next.
 */
#include "data/api/import/local_server_sale_record.h"

#include "data/api/import/local_server_sync_keys.h"
#include "data/api/ostrel_server_session.h"
#include "database/sqlite/sql_reader.h"
#include "models/customers/customer.h"
#include "models/customers/customer_entry_rules.h"
#include "models/sales/bill_line_tax.h"
#include "utils/json_writer.h"
#include "utils/money.h"

#include <QtGlobal>

#include <cmath>
#include <nlohmann/json.hpp>

namespace erp {

using json = nlohmann::ordered_json;
using Keys = LocalServerSyncKeys;

namespace {

// The limit itself is still valid. An amount above it is not cut down to it but replaced by a
// fallback or 0.
constexpr double kMaxMoney = 999999999.99;

qint64 limited(qint64 value, qint64 low, qint64 high)
{
    return qBound(low, value, high);
}

bool isGstBill(const Row &bill)
{
    return LocalServerSaleRecord::text(bill, QStringLiteral("bill_type")).toUpper() == QLatin1String("GST");
}

// The bill type is tested as well, so a bill that is not GST does not count as IGST whatever its
// gst_type says. "CGST + SGST" does not contain "IGST" and stays a split bill.
bool isIgstBill(const Row &bill)
{
    return isGstBill(bill) &&
           LocalServerSaleRecord::text(bill, QStringLiteral("gst_type")).toUpper().contains(QLatin1String("IGST"));
}

// A stored header figure wins when it is valid money and either positive or
// the reference figure is not: a stored 0 never hides a positive computation.
double usable(double stored, double reference, double computed)
{
    using R = LocalServerSaleRecord;
    // With a positive reference of 18, a stored 0 gives the computed figure and a stored 17.5 is
    // kept. With a reference of 0, a stored 0 is kept too. A negative stored figure gives the
    // computed one.
    return R::_isValidServerSyncMoney(stored) && (stored > 0 || !(reference > 0)) ? R::_serverSyncMoney(stored)
                                                                                  : computed;
}

double usable(double stored, double computed)
{
    return usable(stored, computed, computed);
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

json textOrNull(const QString &text)
{
    return text.isEmpty() ? json(nullptr) : json(utf8(text));
}

// Because ids is a set, two local customers mapped to the same server id still count as one
// answer. None or several different ids give no answer.
std::optional<qint64> single(const QSet<qint64> &ids)
{
    return ids.size() == 1 ? std::optional<qint64>(*ids.constBegin()) : std::nullopt;
}

} // namespace

QString LocalServerSaleRecord::text(const Row &row, const QString &key)
{
    return Keys::_rowText(JsonWriter::value(row.value(key)));
}

qint64 LocalServerSaleRecord::integer(const Row &row, const QString &key)
{
    return Keys::_rowInt(JsonWriter::value(row.value(key)));
}

double LocalServerSaleRecord::real(const Row &row, const QString &key)
{
    return Keys::_rowDouble(JsonWriter::value(row.value(key)));
}

bool LocalServerSaleRecord::_isValidServerSyncMoney(double value)
{
    return std::isfinite(value) && value >= 0 && value <= kMaxMoney;
}

// Tries value, then fallback, then 0, so the result lies within the valid range. -5 with a
// fallback of 84.75 gives 84.75. A value of 0 is valid and is returned without a look at the
// fallback.
double LocalServerSaleRecord::_serverSyncMoney(double value, double fallback)
{
    if (_isValidServerSyncMoney(value)) {
        return Money::roundPaise(value);
    }
    return _isValidServerSyncMoney(fallback) ? Money::roundPaise(fallback) : 0.0;
}

// A percentage outside 0 to 100 becomes 0, and the header calculation then treats the whole line
// amount as taxable.
double LocalServerSaleRecord::_serverSyncGstPercent(double percent)
{
    return std::isfinite(percent) && percent >= 0 && percent <= 100 ? Money::roundPaise(percent) : 0.0;
}

// For a bill that is not GST the stored figures are cleaned one by one and the items are ignored.
// For a GST bill the items give the computed sums, and usable chooses between each stored figure
// and its computed one.
LocalServerSaleRecord::GstHeader LocalServerSaleRecord::_normalizedServerSaleGstHeader(const Row &bill,
                                                                                       const Rows &items)
{
    GstHeader header;
    if (!isGstBill(bill)) {
        header.taxableAmount = _serverSyncMoney(real(bill, QStringLiteral("taxable_amount")));
        header.cgst = _serverSyncMoney(real(bill, QStringLiteral("cgst")));
        header.sgst = _serverSyncMoney(real(bill, QStringLiteral("sgst")));
        header.igst = _serverSyncMoney(real(bill, QStringLiteral("igst")));
        header.gstTotal = _serverSyncMoney(real(bill, QStringLiteral("gst_total")));
        return header;
    }
    double taxableSum = 0;
    double taxSum = 0;
    for (const Row &item : items) {
        const qint64 quantity = limited(integer(item, QStringLiteral("quantity")), 1, 1000000);
        const double amount =
            _serverSyncMoney(_serverSyncMoney(real(item, QStringLiteral("rate"))) * static_cast<double>(quantity));
        const double rate = _serverSyncGstPercent(real(item, QStringLiteral("gst_percentage")));
        // On a GST bill the line amount includes the tax. The taxable part is rounded first and
        // the tax is what remains, so the two add up to the amount: for 118 at 18 percent, a
        // taxable part of 100 leaves 18.
        const double taxable = rate > 0 ? _serverSyncMoney(BillLineTax::gstBillTaxable(amount, rate)) : amount;
        taxableSum += taxable;
        taxSum += _serverSyncMoney(amount - taxable);
    }
    header.taxableAmount = usable(real(bill, QStringLiteral("taxable_amount")), _serverSyncMoney(taxableSum));
    header.gstTotal = usable(real(bill, QStringLiteral("gst_total")), _serverSyncMoney(taxSum));
    if (isIgstBill(bill)) {
        header.igst = usable(real(bill, QStringLiteral("igst")), header.gstTotal);
        return header;
    }
    // sgst is computed as the rest after cgst, not as a second half, so an uneven total is not
    // lost to rounding. With a gstTotal of 18, a stored cgst of 10 and a stored sgst of 0, sgst
    // becomes 8.
    header.cgst = usable(real(bill, QStringLiteral("cgst")), header.gstTotal, _serverSyncMoney(header.gstTotal / 2));
    header.sgst =
        usable(real(bill, QStringLiteral("sgst")), header.gstTotal, _serverSyncMoney(header.gstTotal - header.cgst));
    return header;
}

// Customers without a server id in customerMap are left out. The values are sets of server ids, so
// a mobile or name shared by several server customers stays visible as ambiguous.
LocalServerSaleRecord::CustomerIndex LocalServerSaleRecord::indexCustomers(const QHash<qint64, qint64> &customerMap,
                                                                           const QList<Customer> &customers)
{
    CustomerIndex index;
    index.map = customerMap;
    for (const Customer &customer : customers) {
        const auto serverId = customerMap.constFind(customer.id.value_or(0));
        if (serverId == customerMap.constEnd()) {
            continue;
        }
        const QString mobile = CustomerEntryRules::mobileKey(customer.mobile);
        if (!mobile.isEmpty()) {
            index.byMobile[mobile].insert(*serverId);
        }
        const QString name = CustomerEntryRules::nameKey(customer.name);
        if (!name.isEmpty()) {
            index.byName[name].insert(*serverId);
        }
    }
    return index;
}

// Tries the id map, then the mobile, then the name, from the strongest evidence to the weakest. A
// mobile that leads to two server ids decides nothing and the name is tried; if that is not unique
// either, the result is empty and no customer is guessed.
std::optional<qint64> LocalServerSaleRecord::_transactionCustomerServerId(const CustomerIndex &index,
                                                                          qint64 localCustomerId, const QString &mobile,
                                                                          const QString &name)
{
    const auto mapped = index.map.constFind(localCustomerId);
    if (mapped != index.map.constEnd()) {
        return *mapped;
    }
    const QString mobileKey = CustomerEntryRules::mobileKey(mobile);
    if (!mobileKey.isEmpty()) {
        if (const auto found = single(index.byMobile.value(mobileKey))) {
            return found;
        }
    }
    const QString nameKey = CustomerEntryRules::nameKey(name);
    if (nameKey.isEmpty()) {
        return std::nullopt;
    }
    return single(index.byName.value(nameKey));
}

// The user's own branch wins unless it is blank or "all branches", which names no single branch.
// Next comes the first active company branch, a head office before others and then the lowest id,
// and last a fixed name.
QString LocalServerSaleRecord::_defaultSyncBranch(const SqlReader &db, const OstrelServerSession &session)
{
    const QString scope = session.user.branchScope.trimmed();
    if (!scope.isEmpty() && scope.compare(QLatin1String("all branches"), Qt::CaseInsensitive) != 0) {
        return scope;
    }
    const Rows first = db.rawQuery(QStringLiteral("SELECT branch_name FROM company_branches WHERE is_active = 1 "
                                                  "ORDER BY is_head_office DESC, id ASC LIMIT 1"));
    if (!first.isEmpty()) {
        const QString name = text(first.first(), QStringLiteral("branch_name"));
        if (!name.isEmpty()) {
            return name;
        }
    }
    return QStringLiteral("Head Office");
}

// Rows with an amount of 0 or less are dropped. The id settles the order of receipts from the same
// date, so repeated reads give the same sequence.
Rows LocalServerSaleRecord::receiptsOf(const SqlReader &db, qint64 billId)
{
    Rows kept;
    const Rows rows = db.rawQuery(QStringLiteral("SELECT * FROM customer_payments WHERE bill_id = ? "
                                                 "ORDER BY payment_date ASC, id ASC"),
                                  {billId});
    for (const Row &row : rows) {
        if (real(row, QStringLiteral("amount")) > 0) {
            kept.append(row);
        }
    }
    return kept;
}

// The tax header comes from _normalizedServerSaleGstHeader, while amounts such as subtotal and
// grand_total are passed on as read. The bill number is the caller's argument, not the one in the
// row.
json LocalServerSaleRecord::build(const Row &bill, const Rows &items, const Rows &receipts, const QString &importBranch,
                                  qint64 serverCustomerId, const QHash<qint64, qint64> &productMap,
                                  const QString &billNumber)
{
    const auto orText = [&bill](const char *key, const char *fallback) {
        const QString value = text(bill, QLatin1String(key));
        return utf8(value.isEmpty() ? QLatin1String(fallback) : value);
    };
    const auto textOf = [](const Row &row, const char *key) { return utf8(text(row, QLatin1String(key))); };
    const GstHeader header = _normalizedServerSaleGstHeader(bill, items);
    const qint64 billId = integer(bill, QStringLiteral("id"));
    const QString branch = text(bill, QStringLiteral("branch"));
    const qint64 jobCardId = integer(bill, QStringLiteral("service_job_card_id"));

    // ordered_json keeps the order of insertion, so the order of these assignments shapes the
    // written text and with it the result of _stableSyncPayloadToken. Moving a field would change
    // the token of an unchanged bill.
    json record = json::object();
    record["source_key"] = "local-sale-" + std::to_string(billId);
    record["local_id"] = billId;
    record["bill_number"] = utf8(billNumber);
    record["customer_id"] = serverCustomerId;
    record["bill_type"] = orText("bill_type", "NON-GST");
    record["branch"] = utf8(branch.isEmpty() ? importBranch : branch);
    record["bill_date"] = textOf(bill, "bill_date");
    record["subtotal"] = real(bill, QStringLiteral("subtotal"));
    record["discount"] = real(bill, QStringLiteral("discount"));
    record["gst_type"] = orText("gst_type", "CGST + SGST");
    record["gst_percentage"] = real(bill, QStringLiteral("gst_percentage"));
    record["taxable_amount"] = header.taxableAmount;
    record["cgst"] = header.cgst;
    record["sgst"] = header.sgst;
    record["igst"] = header.igst;
    record["gst_total"] = header.gstTotal;
    record["grand_total"] = real(bill, QStringLiteral("grand_total"));
    record["advance_paid"] = real(bill, QStringLiteral("advance_paid"));
    record["received_amount"] = real(bill, QStringLiteral("received_amount"));
    record["balance_amount"] = real(bill, QStringLiteral("balance_amount"));
    record["payment_mode"] = orText("payment_mode", "Cash");
    record["payment_status"] = orText("payment_status", "Unpaid");
    record["payment_date"] = textOrNull(text(bill, QStringLiteral("payment_date")));
    record["financial_year"] = textOf(bill, "financial_year");
    record["bill_status"] = orText("bill_status", "ACTIVE");
    record["service_source_key"] = jobCardId >= 1 ? json("local-job-" + std::to_string(jobCardId)) : json(nullptr);

    const bool gst = isGstBill(bill);
    const bool igst = isIgstBill(bill);
    json lines = json::array();
    for (const Row &item : items) {
        const qint64 quantity = limited(integer(item, QStringLiteral("quantity")), 1, 1000000);
        const double rate = _serverSyncGstPercent(real(item, QStringLiteral("gst_percentage")));
        const double amount =
            _serverSyncMoney(static_cast<double>(quantity) * _serverSyncMoney(real(item, QStringLiteral("rate"))));
        const double computed = gst ? BillLineTax::gstBillTaxable(amount, rate) : amount;
        const double taxable = _serverSyncMoney(real(item, QStringLiteral("taxable_amount")), computed);
        const double tax = _serverSyncMoney(amount - taxable);
        // The fallback tax goes to one side only. For a tax of 18 a split GST bill falls back to 9
        // and 9 with igst 0, an IGST bill to 0 and 0 with igst 18, and other bills to 0
        // throughout.
        const double halfFallback = gst && !igst ? tax / 2 : 0.0;
        // A product without a server id does not drop the line; it is sent with a null id and its
        // name.
        const auto product = productMap.constFind(integer(item, QStringLiteral("product_id")));

        json line = json::object();
        line["server_product_id"] = product != productMap.constEnd() ? json(*product) : json(nullptr);
        line["product_name"] = textOf(item, "product_name");
        line["hsn_code"] = textOf(item, "hsn_code");
        line["quantity"] = quantity;
        line["rate"] = _serverSyncMoney(real(item, QStringLiteral("rate")));
        line["taxable_amount"] = taxable;
        line["gst_percentage"] = rate;
        line["cgst"] = _serverSyncMoney(real(item, QStringLiteral("cgst")), halfFallback);
        line["sgst"] = _serverSyncMoney(real(item, QStringLiteral("sgst")), halfFallback);
        line["igst"] = _serverSyncMoney(real(item, QStringLiteral("igst")), igst ? tax : 0.0);
        line["total"] = _serverSyncMoney(real(item, QStringLiteral("total")), amount);
        lines.push_back(std::move(line));
    }
    record["items"] = std::move(lines);

    json payments = json::array();
    for (const Row &receipt : receipts) {
        const QString receiptBranch = text(receipt, QStringLiteral("branch"));
        const QString mode = text(receipt, QStringLiteral("payment_mode"));
        const QString reference = text(receipt, QStringLiteral("reference_number"));
        json payment = json::object();
        payment["payment_date"] = textOf(receipt, "payment_date");
        payment["branch"] = utf8(receiptBranch.isEmpty() ? importBranch : receiptBranch);
        payment["financial_year"] = textOf(receipt, "financial_year");
        payment["amount"] = real(receipt, QStringLiteral("amount"));
        payment["payment_mode"] = utf8(mode.isEmpty() ? QStringLiteral("Cash") : mode);
        payment["reference_number"] =
            utf8(reference.isEmpty() ? text(receipt, QStringLiteral("receipt_number")) : reference);
        payment["notes"] = textOf(receipt, "notes");
        payments.push_back(std::move(payment));
    }
    record["payments"] = std::move(payments);
    return record;
}

// Computes a 32-bit FNV-1a hash of the written JSON. Equal text gives an equal token, but
// different records can share one, so a match is no proof that they are identical.
QString LocalServerSaleRecord::_stableSyncPayloadToken(const json &record)
{
    quint32 hash = 2166136261u;
    for (const char byte : JsonWriter::write(record)) {
        // The cast matters where char is signed: a byte above 127 would otherwise be sign-extended
        // and change the upper bits of the hash. The multiplication is meant to wrap.
        hash ^= static_cast<quint8>(byte);
        hash *= 16777619u;
    }
    return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
}

// Searches depth first and returns the key of the first NaN or infinity, which JSON cannot express
// as a number. For a nested value it is the inner key alone, such as "rate", without the line it
// belongs to.
std::optional<QString> LocalServerSaleRecord::nonFiniteField(const json &record)
{
    if (record.is_array()) {
        for (const json &element : record) {
            if (auto found = nonFiniteField(element)) {
                return found;
            }
        }
        return std::nullopt;
    }
    if (!record.is_object()) {
        return std::nullopt;
    }
    for (const auto &[key, value] : record.items()) {
        if (value.is_number_float() && !std::isfinite(value.get<double>())) {
            return QString::fromStdString(key);
        }
        if (auto found = nonFiniteField(value)) {
            return found;
        }
    }
    return std::nullopt;
}

} // namespace erp
