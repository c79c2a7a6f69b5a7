/*
 * Checks a filled purchase form and, when it passes, builds the JSON body to send. prepare runs
 * its checks in a fixed order, and the first that fails returns its refusal with an empty body.
 * After the checks each line goes through lineFigures twice, once for the document totals and once
 * for its own payload, so both rest on the same figures. Nothing is kept between calls.
 */
#include "models/server/server_purchase_rules.h"

#include "models/server/ostrel_json.h"
#include "models/server/server_document_date.h"
#include "models/server/server_line_text.h"
#include "models/server/server_value_rules.h"
#include "utils/input_bounds.h"
#include "utils/money.h"

#include <algorithm>
#include <cmath>

namespace erp {

using json = nlohmann::ordered_json;

const QString ServerPurchaseRules::kMissingSupplierOrLines =
    QStringLiteral("Enter existing server Supplier ID, branch, date and at least one product.");
const QString ServerPurchaseRules::kBadLineValues = QStringLiteral("Check purchase item quantity, prices and GST.");

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

QString ServerPurchaseRules::initialBranch(const QString &branchScope)
{
    const QString scope = branchScope.trimmed();
    // Case is ignored, so "ALL BRANCHES" gives the empty text too.
    return scope.compare(QLatin1String("all branches"), Qt::CaseInsensitive) == 0 ? QString() : scope;
}

ServerLineFigures ServerPurchaseRules::lineFigures(const PurchaseLineDraft &line)
{
    // The split is fixed here whatever the draft holds, which is what lets the line and the body
    // send igst as a constant 0.
    return ServerLineFigures::of(line.quantity, line.purchaseRate, line.gstPercentage, GstSplit::cgstSgst);
}

ServerDocumentTotals ServerPurchaseRules::_totals(const QList<PurchaseLineDraft> &lines)
{
    QList<ServerLineFigures> figures;
    figures.reserve(lines.size());
    for (const PurchaseLineDraft &line : lines)
        figures.append(lineFigures(line));
    return ServerDocumentTotals::sum(figures);
}

json ServerPurchaseRules::_linePayload(const PurchaseLineDraft &line)
{
    const ServerLineFigures figures = lineFigures(line);
    const json &product = line.product;
    const json &category = OstrelJson::at(product, "category");
    json payload;
    payload["product_id"] = ServerValueRules::_idOf(product);
    payload["product_name"] = utf8(OstrelJson::field(product, "name"));
    payload["sku"] = utf8(OstrelJson::field(product, "sku"));
    payload["barcode"] = utf8(OstrelJson::field(product, "barcode"));
    // A category that reads as null is sent as "General"; one of another JSON type is sent in its
    // text form.
    payload["category"] = category.is_null() ? std::string("General") : utf8(OstrelJson::textForm(category));
    // The fraction is cut off first, so 7.9 becomes 7. The range test has to come before the cast,
    // because converting a double that qint64 cannot hold is undefined; a value that fails the
    // test is sent as 0.
    const double minimumStock = std::trunc(ServerValueRules::_doubleOf(OstrelJson::at(product, "minimum_stock")));
    payload["minimum_stock"] = InputBounds::isQuantity(minimumStock) ? qint64(minimumStock) : qint64(0);
    payload["hsn_code"] = utf8(OstrelJson::field(product, "hsn_code"));
    payload["quantity"] = line.quantity;
    payload["purchase_rate"] = line.purchaseRate;
    payload["serial_number"] = "";
    payload["sale_price"] = line.salePrice;
    payload["taxable_amount"] = Money::fromPaise(figures.taxable);
    payload["gst_percentage"] = line.gstPercentage;
    payload["cgst"] = Money::fromPaise(figures.cgst);
    payload["sgst"] = Money::fromPaise(figures.sgst);
    payload["igst"] = 0;
    payload["total"] = Money::fromPaise(figures.total);
    payload["serial_entries"] = json::array();
    return payload;
}

ServerPurchaseRules::Prepared ServerPurchaseRules::prepare(const PurchaseForm &form)
{
    bool readable = false;
    qint64 supplierId = form.supplierText.trimmed().toLongLong(&readable);
    // 0 is below the smallest accepted ID, so unreadable text ends in the same refusal as an empty
    // field.
    if (!readable)
        supplierId = 0;
    const QString branch = form.branch.trimmed();
    const QString dateText = form.dateText.trimmed();
    if (supplierId < 1 || branch.isEmpty() || dateText.isEmpty() || form.lines.isEmpty())
        return {kMissingSupplierOrLines, {}};
    // Runs after the blank check, so an empty date gets the missing-field refusal and only a
    // filled one can get the date refusal.
    const std::optional<QString> date = ServerDocumentDate::sentText(dateText);
    if (!date)
        return {ServerDocumentDate::kRefusal, {}};
    // Has to pass before any figures are worked out. Prices of 0 and GST of 0 or 100 are accepted.
    // The lower bounds also catch the markers of unreadable input, 0 for a quantity and -1 for a
    // price or GST. fits comes last, so it only sees a quantity and rate that passed the tests
    // before it.
    const bool linesValid = std::all_of(form.lines.cbegin(), form.lines.cend(), [](const PurchaseLineDraft &line) {
        return line.quantity >= 1 && InputBounds::isQuantity(double(line.quantity)) && line.purchaseRate >= 0 &&
               line.salePrice >= 0 && line.gstPercentage >= 0 && line.gstPercentage <= 100 &&
               ServerLineFigures::fits(line.quantity, line.purchaseRate);
    });
    if (!linesValid)
        return {kBadLineValues, {}};

    const ServerDocumentTotals totals = _totals(form.lines);
    json items = json::array();
    for (const PurchaseLineDraft &line : form.lines)
        items.push_back(_linePayload(line));
    json body;
    body["supplier_id"] = supplierId;
    body["supplier_invoice_number"] = utf8(form.supplierInvoiceText.trimmed());
    body["purchase_date"] = utf8(*date);
    body["branch"] = utf8(branch);
    body["payment_mode"] = "Cash";
    body["notes"] = utf8(form.notes.trimmed());
    body["subtotal"] = totals.subtotal;
    body["cgst"] = totals.cgst;
    body["sgst"] = totals.sgst;
    body["igst"] = 0;
    body["gst_total"] = totals.gstTotal;
    body["grand_total"] = totals.grandTotal;
    body["paid_amount"] = 0;
    // paid_amount is 0, so the balance is the whole grand total; the two keys have to change
    // together.
    body["balance_amount"] = totals.grandTotal;
    body["items"] = std::move(items);
    return {std::nullopt, std::move(body)};
}

} // namespace erp
