/*
 * Checks a filled sale or quotation form and builds the JSON body to send, with one path for both
 * documents and a flag that picks the differences. prepare first settles the customer, branch,
 * date and lines, then the bill and GST types, then the line values. From the types it derives a
 * single GST split, which the totals and each line's payload share, so the document's tax matches
 * its lines. A sale then has its received amount checked against the total, so the totals must
 * exist by that point. The first failed check returns a refusal and an empty body.
 */
#include "models/server/server_sale_quotation_rules.h"

#include "models/sales/sale_tax_heads.h"
#include "models/server/ostrel_json.h"
#include "models/server/server_document_date.h"
#include "models/server/server_line_text.h"
#include "models/server/server_value_rules.h"
#include "utils/input_bounds.h"
#include "utils/money.h"

#include <algorithm>

namespace erp {

using json = nlohmann::ordered_json;

const QString ServerSaleQuotationRules::kNoCustomerOrLines =
    QStringLiteral("Select customer, branch, date and at least one product.");
const QString ServerSaleQuotationRules::kHsnRequired =
    QStringLiteral("GST Sales requires HSN/SAC on every selected product.");
const QString ServerSaleQuotationRules::kBadLineValues = QStringLiteral("Check product quantity, rate and GST values.");
const QString ServerSaleQuotationRules::kReceivedOutOfRange =
    QStringLiteral("Received amount must be between 0 and invoice total.");

const QStringList ServerSaleQuotationRules::kBillTypes = {QStringLiteral("GST"), QStringLiteral("NON-GST")};
const QStringList ServerSaleQuotationRules::kGstTypes = {QStringLiteral("CGST + SGST"), QStringLiteral("IGST")};
const QStringList ServerSaleQuotationRules::kPaymentModes = {QStringLiteral("Cash"), QStringLiteral("UPI"),
                                                             QStringLiteral("Bank"), QStringLiteral("Card")};

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// A figure that does not apply is sent as the whole number 0.
json paiseOrZero(qint64 paise, bool applies)
{
    // An integer json 0 is written as 0, while a real zero is written as 0.0.
    return applies ? json(Money::fromPaise(paise)) : json(0);
}

} // namespace

QString ServerSaleQuotationRules::choice(const QString &value, const QStringList &choices)
{
    // The match is exact, case included: "igst" is not in kGstTypes and gives "CGST + SGST". The
    // list must not be empty, since first() needs an entry.
    return choices.contains(value) ? value : choices.first();
}

bool ServerSaleQuotationRules::gstApplies(bool quotation, const QString &billType)
{
    return quotation || choice(billType, kBillTypes) == QLatin1String("GST");
}

GstSplit ServerSaleQuotationRules::split(bool quotation, const QString &billType, const QString &gstType)
{
    // Has to come before the GST type is read: a NON-GST sale gets no split even when its GST type
    // says "IGST".
    if (!gstApplies(quotation, billType))
        return GstSplit::none;
    return choice(gstType, kGstTypes) == QLatin1String("IGST") ? GstSplit::igst : GstSplit::cgstSgst;
}

QString ServerSaleQuotationRules::gstTypeFor(const QString &shopGstin, const json &customer)
{
    // Only the customer's "gst" field is taken from the record; SaleTaxHeads weighs it against the
    // shop's GSTIN.
    return SaleTaxHeads(shopGstin, OstrelJson::field(customer, "gst")).gstType();
}

ServerLineFigures ServerSaleQuotationRules::lineFigures(const LineDraft &line, GstSplit split)
{
    return ServerLineFigures::of(line.quantity, line.rate, line.gstPercentage, split);
}

ServerDocumentTotals ServerSaleQuotationRules::_totals(const QList<LineDraft> &lines, GstSplit split)
{
    QList<ServerLineFigures> figures;
    figures.reserve(lines.size());
    for (const LineDraft &line : lines)
        figures.append(lineFigures(line, split));
    return ServerDocumentTotals::sum(figures);
}

json ServerSaleQuotationRules::_linePayload(const LineDraft &line, bool quotation, GstSplit split)
{
    const ServerLineFigures figures = lineFigures(line, split);
    const bool gst = split != GstSplit::none;
    json payload;
    payload["product_id"] = ServerValueRules::_idOf(line.product);
    payload["product_name"] = utf8(line.name);
    payload["hsn_code"] = utf8(line.hsn);
    payload["quantity"] = line.quantity;
    payload["rate"] = line.rate;
    payload["taxable_amount"] = Money::fromPaise(figures.taxable);
    // A NON-GST sale sends 0 here even if the draft still holds 18, in line with its tax figures.
    payload["gst_percentage"] = gst ? json(line.gstPercentage) : json(0);
    // The split picks which heads carry a figure: CGST and SGST together, or IGST alone. With
    // GstSplit::none all three are sent as 0.
    payload["cgst"] = paiseOrZero(figures.cgst, split == GstSplit::cgstSgst);
    payload["sgst"] = paiseOrZero(figures.sgst, split == GstSplit::cgstSgst);
    payload["igst"] = paiseOrZero(figures.igst, split == GstSplit::igst);
    payload["total"] = Money::fromPaise(figures.total);
    if (quotation)
        payload["item_type"] = "Product";
    else
        payload["serial_ids"] = json::array();
    return payload;
}

ServerSaleQuotationRules::Prepared ServerSaleQuotationRules::prepare(const SaleQuotationForm &form)
{
    // With no customer picked the ID becomes 0, which the test below refuses along with a record
    // whose ID is below 1.
    const qint64 customerId = form.customer ? ServerValueRules::_idOf(*form.customer) : 0;
    const QString branch = form.branch.trimmed();
    const QString dateText = form.dateText.trimmed();
    if (customerId < 1 || branch.isEmpty() || dateText.isEmpty() || form.lines.isEmpty())
        return {kNoCustomerOrLines, {}};
    const std::optional<QString> date = ServerDocumentDate::sentText(dateText);
    if (!date)
        return {ServerDocumentDate::kRefusal, {}};
    // Both texts are replaced by a list entry here, so the HSN check, the split and the body work
    // from the same values.
    const QString billType = choice(form.billType, kBillTypes);
    const QString gstType = choice(form.gstType, kGstTypes);
    // Only a GST sale must have an HSN on each line; a quotation goes through without one although
    // it charges GST.
    const bool gstSale = !form.quotation && billType == QLatin1String("GST");
    if (gstSale && std::any_of(form.lines.cbegin(), form.lines.cend(),
                               [](const LineDraft &line) { return line.hsn.trimmed().isEmpty(); }))
        return {kHsnRequired, {}};
    // Guards the figures worked out below. A rate of 0 and GST of 0 or 100 pass, while the markers
    // for unreadable input, 0 for a quantity and -1 for a rate or GST, fall under the lower
    // bounds. fits is tried last, on values already known to be in range.
    const bool linesValid = std::all_of(form.lines.cbegin(), form.lines.cend(), [](const LineDraft &line) {
        return line.quantity >= 1 && InputBounds::isQuantity(double(line.quantity)) && line.rate >= 0 &&
               line.gstPercentage >= 0 && line.gstPercentage <= 100 &&
               ServerLineFigures::fits(line.quantity, line.rate);
    });
    if (!linesValid)
        return {kBadLineValues, {}};

    const GstSplit gstSplit = split(form.quotation, billType, gstType);
    const ServerDocumentTotals totals = _totals(form.lines, gstSplit);
    double received = 0;
    if (!form.quotation) {
        // Unreadable text, a blank field included, comes back as -1 and is refused below instead
        // of counting as nothing received.
        received = ServerLineText::decimal(form.receivedText);
        // Compared in paise: a paisa over the total is the rounding of a typed figure.
        if (received < 0 || Money::toPaise(received) > Money::toPaise(totals.grandTotal) + 1)
            return {kReceivedOutOfRange, {}};
        // Rounded only after the check. With a total of 100.00, a received 100.01 passes (10001 is
        // not above 10000 + 1) and 100.02 is refused.
        received = Money::roundPaise(received);
    }

    json items = json::array();
    for (const LineDraft &line : form.lines)
        items.push_back(_linePayload(line, form.quotation, gstSplit));

    // ordered_json keeps keys in the order they are added, so moving a line here changes the text
    // of the body. The two branches place shared keys such as branch and subtotal differently.
    json body;
    body["customer_id"] = customerId;
    if (form.quotation) {
        body["quotation_date"] = utf8(*date);
        body["branch"] = utf8(branch);
        body["gst_type"] = utf8(gstType);
        body["gst_percentage"] = 0;
        body["discount"] = 0;
        body["subtotal"] = totals.subtotal;
        // No discount is given, so the taxable amount is the subtotal itself; a sale below does
        // the same.
        body["taxable_amount"] = totals.subtotal;
    } else {
        body["bill_type"] = utf8(billType);
        body["branch"] = utf8(branch);
        body["bill_date"] = utf8(*date);
        body["subtotal"] = totals.subtotal;
        body["discount"] = 0;
        body["gst_type"] = utf8(gstType);
        body["gst_percentage"] = 0;
        body["taxable_amount"] = totals.subtotal;
    }
    body["cgst"] = totals.cgst;
    body["sgst"] = totals.sgst;
    body["igst"] = totals.igst;
    body["gst_total"] = totals.gstTotal;
    body["grand_total"] = totals.grandTotal;
    if (form.quotation) {
        body["status"] = "Draft";
        body["conversion_type"] = "";
        body["conversion_reference"] = "";
        body["notes"] = "";
    } else {
        // Never below 0: a paisa over the total is no credit.
        const qint64 balance = std::max<qint64>(0, Money::toPaise(totals.grandTotal) - Money::toPaise(received));
        // For a total of 100.00, a received 40.00 leaves 10000 - 4000 = 6000 paise, sent as 60.00.
        // A received 100.01 leaves -1, which is raised to 0.
        body["advance_paid"] = received;
        body["received_amount"] = received;
        body["balance_amount"] = Money::fromPaise(balance);
        // A mode outside the list is sent as "Cash", the first entry.
        body["payment_mode"] = utf8(choice(form.paymentMode, kPaymentModes));
        // Worked out from the same text as bill_date, so the year always belongs to the date sent.
        body["financial_year"] = utf8(ServerValueRules::_financialYearFromDateText(*date));
    }
    body["items"] = std::move(items);
    return {std::nullopt, std::move(body)};
}

} // namespace erp
