/*
 * Checks what the user typed for a new job card, a part or a labour line, and builds the JSON body
 * that goes to the server. The forms' texts pass through a refusal function first; the matching
 * body function then parses the same texts again and does not repeat the checks. Both sides share
 * decimalOf and wholeOf, so they agree on what counts as a number. The functions keep no state,
 * and the time is passed in.
 */
#include "pages/server/server_job_card_rules.h"

#include "models/server/ostrel_json.h"
#include "models/server/server_value_rules.h"
#include "utils/json_writer.h"
#include "utils/money.h"
#include "utils/timestamp.h"

#include <cmath>

namespace erp {

using json = nlohmann::ordered_json;

namespace {

constexpr qint64 kDeliveryHours = 72;

json text(const QString &value)
{
    return value.toStdString();
}

// For free text the user typed. Picked choices and generated texts go through text() unchanged.
json trimmed(const QString &value)
{
    return value.trimmed().toStdString();
}

// A decimal the checks already accepted, rounded to paise.
double paise(const QString &value)
{
    // A text that is no number would silently become 0 here, which is why the refusal functions
    // have to run before the bodies are built.
    return ServerJobCardRules::roundPaise(ServerJobCardRules::decimalOf(value).value_or(0.0));
}

} // namespace

// Rupees to paise, half away from zero, as the decimal the user typed: the
// binary value of 1234.565 lies a hair below the half paisa, and rounding it
// as it stands would send 1234.56. Fifteen significant digits give back the
// decimal that was meant before the rounding. Adding 0 turns -0 into 0, so
// no "-0.0" goes out.
double ServerJobCardRules::roundPaise(double rupees)
{
    // For 1234.565 the 15 digits read 123456.5, which the next line rounds to 123457 and so to
    // 1234.57.
    const double hundredths = QString::number(rupees * 100.0, 'g', 15).toDouble();
    return std::round(hundredths) / 100.0 + 0.0;
}

std::optional<double> ServerJobCardRules::decimalOf(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

qint64 ServerJobCardRules::wholeOf(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    // A typed 0, a text that is no whole number and a value too large for 64 bits all end as 0.
    // The refusal functions test for <= 0 and so turn all three away.
    return ok ? value : 0;
}

std::optional<QString> ServerJobCardRules::entryRefusal(const ServerJobCardEntry &entry)
{
    // No customer picked counts as id 0 and is refused by the same test as a record without a
    // positive id.
    const qint64 customerId = entry.customer ? ServerValueRules::_idOf(*entry.customer) : 0;
    if (customerId <= 0 || entry.paymentBranch.trimmed().isEmpty() || entry.productOrProject.trimmed().isEmpty() ||
        entry.deliveryDate.trimmed().isEmpty() || entry.deliveryTime.trimmed().isEmpty())
        return QStringLiteral("Select customer and enter branch, product/project and delivery date/time.");
    // Both amounts must be filled in: a blank one gives none and is refused, so "no advance" has
    // to be entered as 0. With an estimate of 100, an advance of 100.01 passes (10001 against
    // 10000 + 1) and 100.02 is refused.
    const std::optional<double> estimate = decimalOf(entry.estimate);
    const std::optional<double> advance = decimalOf(entry.advance);
    // Compared in paise, so an advance one paisa above the estimate passes
    // whatever the binary form of the two texts.
    if (!estimate || !advance || *estimate < 0 || *advance < 0 ||
        Money::toPaise(roundPaise(*advance)) > Money::toPaise(roundPaise(*estimate)) + 1)
        return QStringLiteral("Estimate/advance amounts are invalid.");
    return std::nullopt;
}

double ServerJobCardRules::balanceOf(double estimate, double advance)
{
    // Subtracting whole paise leaves no binary remainder: 500 less 150 is 50000 - 15000 = 35000,
    // or 350.0. The one paisa that entryRefusal lets the advance exceed the estimate by gives -1
    // here and goes out as 0.
    const qint64 balance = Money::toPaise(estimate) - Money::toPaise(advance);
    return balance > 0 ? Money::fromPaise(balance) : 0.0;
}

json ServerJobCardRules::createBody(const ServerJobCardEntry &entry, const QDateTime &now)
{
    // Both amounts are rounded before the balance is taken from them, so the three figures in the
    // body agree with each other.
    const double estimate = paise(entry.estimate);
    const double advance = paise(entry.advance);
    const QString stamp = Timestamp::of(now);
    // ordered_json keeps keys in the order they are first assigned, so moving a line below changes
    // the order in the request.
    json body = json::object();
    body["customer_id"] = entry.customer ? ServerValueRules::_idOf(*entry.customer) : 0;
    body["service_category"] = text(entry.serviceCategory);
    body["job_type"] = text(entry.jobType);
    body["product_or_project"] = trimmed(entry.productOrProject);
    body["serial_number"] = trimmed(entry.serialNumber);
    body["complaint"] = trimmed(entry.complaint);
    body["estimate_amount"] = estimate;
    body["estimate_date"] = text(ServerValueRules::_dateText(now.date()));
    body["advance_amount"] = advance;
    body["balance_amount"] = balanceOf(estimate, advance);
    body["advance_payment_mode"] = text(entry.advanceMode);
    body["advance_payment_reference"] = "";
    body["delivery_date"] = trimmed(entry.deliveryDate);
    body["delivery_time"] = trimmed(entry.deliveryTime);
    body["actual_delivery_date"] = "";
    // The entry has no fields for these three, so every new card starts with the same values.
    body["job_status"] = "New / Received";
    body["warranty_status"] = "Not Checked";
    body["service_location"] = "Workshop Service";
    body["technician"] = trimmed(entry.technician);
    body["accessories"] = trimmed(entry.accessories);
    body["notes"] = trimmed(entry.notes);
    body["created_at"] = text(stamp);
    body["updated_at"] = text(stamp);
    body["payment_branch"] = trimmed(entry.paymentBranch);
    body["quotation_items"] = json::array();
    return body;
}

QString ServerJobCardRules::paymentBranchFor(const QString &branchScope)
{
    const QString scope = branchScope.trimmed();
    // "All Branches" in any letter case gives an empty text, as a blank scope does. entryRefusal
    // then refuses the form until a branch is entered.
    if (scope.compare(QLatin1String("all branches"), Qt::CaseInsensitive) == 0)
        return {};
    return scope;
}

QString ServerJobCardRules::deliveryDateFor(const QDateTime &opened)
{
    // The hours are added before the time is dropped: a form opened on 30 January at 18:00 gives 2
    // February.
    return ServerValueRules::_dateText(opened.addSecs(kDeliveryHours * 3600).date());
}

QString ServerJobCardRules::rateTextFor(const json &product)
{
    return JsonWriter::text(json(ServerValueRules::_doubleOf(OstrelJson::at(product, "sale_price"))));
}

std::optional<QString> ServerJobCardRules::partRefusal(const QString &quantity, const QString &rate)
{
    const std::optional<double> value = decimalOf(rate);
    // A rate of 0 is accepted, a quantity of 0 is not. A quantity of "1.5" is refused too, because
    // wholeOf reads it as 0.
    if (wholeOf(quantity) <= 0 || !value || *value < 0)
        return QStringLiteral("Enter valid quantity and rate.");
    return std::nullopt;
}

json ServerJobCardRules::partBody(const json &product, const QString &quantity, const QString &rate,
                                  const QDateTime &now)
{
    const qint64 count = wholeOf(quantity);
    const double each = paise(rate);
    json body = json::object();
    body["product_id"] = ServerValueRules::_idOf(product);
    body["product_name"] = text(OstrelJson::field(product, "name"));
    body["quantity"] = count;
    body["rate"] = each;
    // Multiplies the rounded rate, so the line adds up from the figures it shows: 3 at "33.335" is
    // 3 x 33.34 = 100.02, while the unrounded rate would give 100.01.
    body["amount"] = roundPaise(static_cast<double>(count) * each);
    // The cost of a single piece, taken from the product record and not multiplied by the
    // quantity.
    body["cost_price"] = roundPaise(ServerValueRules::_doubleOf(OstrelJson::at(product, "purchase_price")));
    body["serial_ids"] = json::array();
    body["created_at"] = text(Timestamp::of(now));
    return body;
}

std::optional<QString> ServerJobCardRules::labourRefusal(const QString &description, const QString &quantity,
                                                         const QString &amount)
{
    const std::optional<double> value = decimalOf(amount);
    if (description.trimmed().isEmpty() || wholeOf(quantity) <= 0 || !value || *value < 0)
        return QStringLiteral("Enter description, quantity and amount.");
    return std::nullopt;
}

json ServerJobCardRules::labourBody(const QString &description, const QString &quantity, const QString &amount,
                                    const QDateTime &now)
{
    const qint64 count = wholeOf(quantity);
    const double each = paise(amount);
    json body = json::object();
    body["description"] = trimmed(description);
    body["hsn_code"] = "";
    body["gst_percentage"] = 0;
    body["quantity"] = count;
    // Here "amount" is the price of one unit and "total" the whole line, unlike partBody, where
    // "amount" is the whole line. Quantity 2 at 150 sends amount 150 and total 300.
    body["amount"] = each;
    body["total"] = roundPaise(static_cast<double>(count) * each);
    body["created_at"] = text(Timestamp::of(now));
    return body;
}

} // namespace erp
