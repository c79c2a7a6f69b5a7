#include "models/numbers/document_series.h"

#include "utils/erp_error.h"

#include <iterator>

namespace erp {

namespace {

using Rule = DocumentSeriesRule;
using Counted = Rule::Counted;
using Floor = Rule::Floor;
using Counter = Rule::Counter;

// Receipts and settlements of one table share its ids as a floor, so a
// number never falls below a row made before numbers were kept.
constexpr Rule payment(DocumentSeries series, const char *table, const char *prefix, const char *index)
{
    return {.series = series,
            .prefix = prefix,
            .table = table,
            .column = "receipt_number",
            .counted = Counted::leadingDigits,
            .floor = Floor::largestId,
            .index = index};
}

// Each bill type counts its own numbers above its own ids.
constexpr Rule esavaiBill(DocumentSeries series, const char *prefix)
{
    return {.series = series,
            .prefix = prefix,
            .table = "esavai_bills",
            .column = "bill_number",
            .counted = Counted::onlyDigitsThatFit,
            .floor = Floor::largestId,
            .kindColumn = "bill_type"};
}

// In the order of DocumentSeries. Cancelled documents stay in their tables,
// so their numbers count as taken everywhere.
constexpr Rule kRules[] = {
    {.series = DocumentSeries::gstBill,
     .prefix = "GST-",
     .table = "bills",
     .column = "bill_number",
     .counted = Counted::leadingDigits,
     .counter = Counter::raisedToIssued,
     .counterTable = "bill_counters",
     .counterColumn = "gst_number",
     .index = "idx_bills_gst_sequence"},
    {.series = DocumentSeries::plainBill,
     .prefix = "BILL-",
     .table = "bills",
     .column = "bill_number",
     .counted = Counted::leadingDigits,
     .counter = Counter::raisedToIssued,
     .counterTable = "bill_counters",
     .counterColumn = "non_gst_number",
     .index = "idx_bills_bill_sequence"},
    payment(DocumentSeries::receipt, "customer_payments", "REC-", "idx_customer_payments_rec_sequence"),
    payment(DocumentSeries::customerRefund, "customer_payments", "CREF-", "idx_customer_payments_cref_sequence"),
    payment(DocumentSeries::advance, "customer_payments", "ADV-", "idx_customer_payments_adv_sequence"),
    payment(DocumentSeries::adjustment, "customer_payments", "ADJ-", "idx_customer_payments_adj_sequence"),
    payment(DocumentSeries::supplierPayment, "supplier_payments", "SPAY-", "idx_supplier_payments_spay_sequence"),
    payment(DocumentSeries::supplierRefund, "supplier_payments", "SREF-", "idx_supplier_payments_sref_sequence"),
    payment(DocumentSeries::supplierAdjustment, "supplier_payments", "SADJ-", "idx_supplier_payments_sadj_sequence"),
    {.series = DocumentSeries::quotation,
     .prefix = "QUO-",
     .table = "quotations",
     .column = "quotation_number",
     .counted = Counted::onlyDigits,
     .counter = Counter::raisedToIssued,
     .counterTable = "quotation_counters",
     .counterColumn = "quotation_number"},
    // Sale and purchase return notes share a table, each prefix its own
    // sequence; notes are never deleted, so no counter is kept.
    {.series = DocumentSeries::creditNote,
     .prefix = "CN-",
     .table = "document_returns",
     .column = "note_number",
     .counted = Counted::onlyDigits},
    {.series = DocumentSeries::debitNote,
     .prefix = "DN-",
     .table = "document_returns",
     .column = "note_number",
     .counted = Counted::onlyDigits},
    // Categories without a prefix of their own share "JC"; the digits follow
    // the prefix without a dash.
    {.series = DocumentSeries::jobCard,
     .prefix = "JC",
     .width = 3,
     .table = "service_job_cards",
     .column = "job_card_number",
     .counted = Counted::onlyDigits,
     .prefixByCategory = true},
    {.series = DocumentSeries::purchase,
     .prefix = "PUR-",
     .table = "purchase_bills",
     .column = "purchase_number",
     .counted = Counted::anyCaseLeadingDigits,
     .counter = Counter::recordsHighestInUse,
     .counterTable = "purchase_counters",
     .counterColumn = "purchase_number",
     .index = "idx_purchase_bills_pur_sequence"},
    {.series = DocumentSeries::purchaseOrder,
     .prefix = "PO-",
     .table = "purchase_orders",
     .column = "purchase_number",
     .counted = Counted::prefixAnywhere},
    esavaiBill(DocumentSeries::esavai, "ESV-"),
    esavaiBill(DocumentSeries::xerox, "XRX-"),
    // Neither a number from the company server nor the id of a stored or
    // deleted lead is issued again.
    {.series = DocumentSeries::crmLead,
     .prefix = "LEAD-",
     .table = "crm_leads",
     .column = "lead_number",
     .counted = Counted::onlyDigitsOrRefuse,
     .floor = Floor::largestIdAndMark,
     .index = "idx_crm_leads_number_sequence"},
    // Ids alone: the number of a deleted last row is issued again.
    {.series = DocumentSeries::developerLead,
     .prefix = "DEV-LEAD-",
     .table = "developer_leads",
     .column = "lead_number",
     .floor = Floor::largestId},
    {.series = DocumentSeries::developerSale,
     .prefix = "DEV-SALE-",
     .table = "developer_sales",
     .column = "sale_number",
     .floor = Floor::largestId},
    {.series = DocumentSeries::afterService,
     .prefix = "ASC-",
     .width = 3,
     .table = "after_service_leads",
     .column = "after_service_number",
     .fromOwnId = true},
    // Shown, never stored: the refund a posted return note paid out, as a
    // receipt of the party's account; the note's id unpadded.
    {.series = DocumentSeries::saleReturnRefund,
     .prefix = "CREF-RET-",
     .width = 1,
     .table = "document_returns",
     .fromOwnId = true},
    {.series = DocumentSeries::purchaseReturnRefund,
     .prefix = "SREF-RET-",
     .width = 1,
     .table = "document_returns",
     .fromOwnId = true},
    // Shown, never stored, for a return note read without a number of its
    // own (one posted before notes were numbered): the note's id unpadded.
    {.series = DocumentSeries::unnumberedReturn,
     .prefix = "RET-",
     .width = 1,
     .table = "document_returns",
     .fromOwnId = true},
};

constexpr bool inSeriesOrder()
{
    for (std::size_t i = 0; i < std::size(kRules); ++i) {
        if (static_cast<std::size_t>(kRules[i].series) != i)
            return false;
    }
    return true;
}
static_assert(inSeriesOrder(), "kRules lists every series in the order of DocumentSeries");
static_assert(std::size(kRules) == static_cast<std::size_t>(DocumentSeries::unnumberedReturn) + 1,
              "every series has its rule");

} // namespace

const DocumentSeriesRule &DocumentSeriesRules::of(DocumentSeries series)
{
    const auto at = static_cast<std::size_t>(series);
    if (at >= std::size(kRules))
        throw ArgumentError(QStringLiteral("Unknown document series %1.").arg(at));
    return kRules[at];
}

const QList<DocumentSeries> &DocumentSeriesRules::all()
{
    static const QList<DocumentSeries> series = [] {
        QList<DocumentSeries> out;
        for (const Rule &rule : kRules)
            out.append(rule.series);
        return out;
    }();
    return series;
}

QString DocumentSeriesRules::format(const DocumentSeriesRule &rule, const QString &prefix, qint64 sequence)
{
    return prefix + QStringLiteral("%1").arg(sequence, rule.width, 10, QLatin1Char('0'));
}

QString DocumentSeriesRules::format(DocumentSeries series, qint64 sequence)
{
    const Rule &rule = of(series);
    return format(rule, QString::fromLatin1(rule.prefix), sequence);
}

DocumentSeries DocumentSeriesRules::forBillType(const QString &billType)
{
    return billType == QLatin1String("GST") ? DocumentSeries::gstBill : DocumentSeries::plainBill;
}

DocumentSeries DocumentSeriesRules::forEsavaiType(const QString &billType)
{
    return billType.toUpper() == QLatin1String("XEROX") ? DocumentSeries::xerox : DocumentSeries::esavai;
}

} // namespace erp
