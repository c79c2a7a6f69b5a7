/*
 * Turns a customers row into a Customer and back. fromMap reads texts through RowValue, money
 * through number and the balance type through balanceType; it throws when the id or a money value
 * has the wrong type, so no half-read record gets out. toMap writes the balance type only under
 * opening_balance_type, whichever key it was read from.
 */
#include "models/customers/customer.h"

#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <utility>

namespace erp {

namespace {

double number(const QVariantMap &row, const QString &key)
{
    const QVariant value = row.value(key);
    if (!Lenient::isPresent(value))
        return 0.0;
    if (!Lenient::isNumber(value))
        throw ArgumentError(QStringLiteral("Customer %1 must be a number.").arg(key));
    return value.toDouble();
}

QString balanceType(const QVariantMap &row)
{
    QVariant value = row.value(QStringLiteral("opening_balance_type"));
    // A blank text counts as missing here, so the other key still gets its turn.
    if (!Lenient::isPresent(value) || value.toString().trimmed().isEmpty())
        value = row.value(QStringLiteral("balance_type"));
    const QString type = Lenient::isPresent(value) ? value.toString().trimmed().toUpper() : QString();
    // Any other word is kept as read; CustomerAccountSummary::signedOpeningBalance treats all but
    // PAYABLE as receivable.
    return type.isEmpty() ? Customer::kReceivable : type;
}

} // namespace

// Leaves id empty and the other fields at their defaults, such as type Regular and a receivable
// balance of 0.
Customer::Customer(QString name_, QString mobile_, QString address_, QString email_, QString gst_)
    : name(std::move(name_)), mobile(std::move(mobile_)), address(std::move(address_)), email(std::move(email_)),
      gst(std::move(gst_))
{}

Customer Customer::fromMap(const QVariantMap &row)
{
    Customer customer;
    const QVariant id = row.value(QStringLiteral("id"));
    // A row without an id gives a customer not yet stored: the id stays empty rather than becoming
    // 0.
    if (Lenient::isPresent(id)) {
        if (!Lenient::isInteger(id))
            throw ArgumentError(QStringLiteral("Customer id must be an integer."));
        customer.id = id.toLongLong();
    }
    customer.name = RowValue::text(row, QStringLiteral("name"));
    customer.mobile = RowValue::text(row, QStringLiteral("mobile"));
    customer.address = RowValue::text(row, QStringLiteral("address"));
    customer.email = RowValue::text(row, QStringLiteral("email"));
    customer.gst = RowValue::text(row, QStringLiteral("gst"));
    customer.city = RowValue::text(row, QStringLiteral("city"));
    customer.whatsapp = RowValue::text(row, QStringLiteral("whatsapp"));
    customer.customerType = RowValue::text(row, QStringLiteral("customer_type"), QStringLiteral("Regular"));
    customer.openingBalance = number(row, QStringLiteral("opening_balance"));
    customer.openingBalanceType = balanceType(row);
    customer.creditLimit = number(row, QStringLiteral("credit_limit"));
    customer.notes = RowValue::text(row, QStringLiteral("notes"));
    return customer;
}

QVariantMap Customer::toMap() const
{
    // An empty id becomes a null variant, which fromMap reads back as no id.
    return {
        {QStringLiteral("id"), id ? QVariant(*id) : QVariant()},
        {QStringLiteral("name"), name},
        {QStringLiteral("mobile"), mobile},
        {QStringLiteral("address"), address},
        {QStringLiteral("email"), email},
        {QStringLiteral("gst"), gst},
        {QStringLiteral("city"), city},
        {QStringLiteral("whatsapp"), whatsapp},
        {QStringLiteral("customer_type"), customerType},
        {QStringLiteral("opening_balance"), openingBalance},
        {QStringLiteral("opening_balance_type"), openingBalanceType},
        {QStringLiteral("credit_limit"), creditLimit},
        {QStringLiteral("notes"), notes},
    };
}

} // namespace erp
