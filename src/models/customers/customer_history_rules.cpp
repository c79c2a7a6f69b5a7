/*
 * Decides which rows belong to a customer's history, narrows them by a search and works out the
 * figures and labels shown with them. Rows arrive as loosely typed maps, so values are read
 * through Lenient and RowValue instead of being cast directly. The results of salesTotal and
 * paymentTotal fit the last two arguments of outstanding, whose result outstandingTitle can name.
 * Apart from the constant key lists nothing is shared between calls.
 */
#include "models/customers/customer_history_rules.h"

#include "models/customers/customer_account_summary.h"
#include "models/service/service_job_card_credential.h"
#include "utils/money.h"
#include "utils/row_value.h"

namespace erp {

// Each list is meant as the keys argument of filtered; a column that is not listed here cannot be
// found by the search of its section.
const QStringList CustomerHistoryRules::kSalesKeys{QStringLiteral("bill_number"), QStringLiteral("bill_type"),
                                                   QStringLiteral("branch")};
const QStringList CustomerHistoryRules::kPaymentKeys{QStringLiteral("receipt_number"), QStringLiteral("payment_mode"),
                                                     QStringLiteral("reference_number")};
const QStringList CustomerHistoryRules::kJobCardKeys{
    QStringLiteral("job_card_number"),      QStringLiteral("service_category"),
    QStringLiteral("job_status"),           QStringLiteral("product_or_project"),
    QStringLiteral("_credential_username"), QStringLiteral("_credential_cctv_mobile_login_id")};
const QStringList CustomerHistoryRules::kQuotationKeys{QStringLiteral("quotation_number"), QStringLiteral("status"),
                                                       QStringLiteral("branch")};
const QStringList CustomerHistoryRules::kLeadKeys{
    QStringLiteral("lead_number"), QStringLiteral("name"),           QStringLiteral("mobile"),
    QStringLiteral("requirement"), QStringLiteral("department"),     QStringLiteral("status"),
    QStringLiteral("temperature"), QStringLiteral("priority"),       QStringLiteral("assigned_to"),
    QStringLiteral("next_action"), QStringLiteral("next_follow_up"), QStringLiteral("lost_reason"),
    QStringLiteral("notes")};
const QStringList CustomerHistoryRules::kFollowupKeys{
    QStringLiteral("linked_lead_number"),  QStringLiteral("lead_requirement"), QStringLiteral("follow_up_date"),
    QStringLiteral("next_follow_up_date"), QStringLiteral("status"),           QStringLiteral("note"),
    QStringLiteral("completion_note"),     QStringLiteral("created_by"),       QStringLiteral("lead_assigned_to"),
    QStringLiteral("lead_status"),         QStringLiteral("lead_next_action")};

bool CustomerHistoryRules::sameCustomer(const QVariantMap &row, qint64 customerId)
{
    const QVariant value = row.value(QStringLiteral("customer_id"));
    // A row without an id belongs to nobody, so it is refused before any conversion could turn the
    // missing value into a number.
    if (!Lenient::isPresent(value))
        return false;
    // Text ids must parse completely: " 12 " matches customer 12, but "12a" fails the conversion
    // and matches no one.
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 id = value.toString().trimmed().toLongLong(&ok);
        return ok && id == customerId;
    }
    if (!Lenient::isNumber(value))
        return false;
    // The id passes through a double, which holds whole numbers exactly up to 2^53.
    return static_cast<qint64>(value.toDouble()) == customerId;
}

QList<QVariantMap> CustomerHistoryRules::filtered(const QList<QVariantMap> &rows, const QStringList &keys,
                                                  const QString &search)
{
    const QString query = search.trimmed().toLower();
    if (query.isEmpty())
        return rows;
    QList<QVariantMap> kept;
    for (const QVariantMap &row : rows) {
        for (const QString &key : keys) {
            if (RowValue::text(row, key).toLower().contains(query)) {
                kept.append(row);
                // One matching key is enough; without the break a row that matches on two keys
                // would be listed twice.
                break;
            }
        }
    }
    return kept;
}

double CustomerHistoryRules::total(const QVariantMap &sale)
{
    const QVariant grand = sale.value(QStringLiteral("grand_total"));
    return Lenient::toDouble(Lenient::isPresent(grand) ? grand : sale.value(QStringLiteral("total_amount")));
}

double CustomerHistoryRules::salesTotal(const QList<QVariantMap> &sales)
{
    // Each amount becomes whole paise before it is added, so binary fractions cannot build up over
    // a long list: 10.10 and 20.20 add as 1010 + 2020 = 3030 paise, which gives 30.30. An empty
    // list gives 0.
    qint64 paise = 0;
    for (const QVariantMap &sale : sales)
        paise += Money::toPaise(total(sale));
    return Money::fromPaise(paise);
}

double CustomerHistoryRules::paymentTotal(const QList<QVariantMap> &payments)
{
    qint64 paise = 0;
    for (const QVariantMap &payment : payments)
        paise += Money::toPaise(Lenient::toDouble(payment.value(QStringLiteral("amount"))));
    return Money::fromPaise(paise);
}

double CustomerHistoryRules::outstanding(const Customer &customer, double sales, double received)
{
    // A payable opening balance is money owed to the customer, so it counts against the sales.
    // With 500 PAYABLE, sales of 2000 and 1200 received, the result is -500 + 2000 - 1200 = 300
    // still owed. Any other type, an empty one included, counts as owed by the customer.
    const double opening = customer.openingBalanceType.trimmed().toUpper() == QLatin1String("PAYABLE")
                               ? -customer.openingBalance
                               : customer.openingBalance;
    return Money::roundPaise(opening + sales - received);
}

QString CustomerHistoryRules::outstandingTitle(double outstanding)
{
    // Both comparisons are strict, so a balance within one paisa of zero counts as cleared.
    if (outstanding > 0.01)
        return QStringLiteral("Outstanding");
    if (outstanding < -0.01)
        return QStringLiteral("Customer Advance");
    return QStringLiteral("Balance Cleared");
}

QString CustomerHistoryRules::temperature(const QVariantMap &lead)
{
    const QString value = RowValue::text(lead, QStringLiteral("temperature"));
    return value.isEmpty() ? QStringLiteral("WARM") : value;
}

QString CustomerHistoryRules::followupState(const QVariantMap &followup)
{
    // The comparison is case-sensitive: "completed" reads as Pending.
    return RowValue::text(followup, QStringLiteral("status")) == QLatin1String("Completed")
               ? QStringLiteral("Completed")
               : QStringLiteral("Pending");
}

QList<CustomerHistoryRules::LoginRow> CustomerHistoryRules::loginRows(const QString &category,
                                                                      const ServiceJobCardCredential &c)
{
    QList<LoginRow> rows;
    // Category names are matched exactly. An unknown category leaves rows empty, so nothing is
    // returned for it even when the card has a pattern. The third field marks the passwords as
    // secret, apart from the plain login IDs.
    if (category == QLatin1String("CCTV")) {
        rows = {{QStringLiteral("DVR / NVR User ID"), c.username, false},
                {QStringLiteral("DVR / NVR Password"), c.password, true},
                {QStringLiteral("Video Encryption View Password"), c.videoEncryptionPassword, true},
                {QStringLiteral("Mobile Login ID"), c.cctvMobileLoginId, false},
                {QStringLiteral("Mobile Login Password"), c.cctvMobileLoginPassword, true}};
    } else if (category == QLatin1String("Computer & Laptop")) {
        rows = {{QStringLiteral("Computer / Laptop Login ID"), c.username, false},
                {QStringLiteral("Computer / Laptop Password"), c.password, true}};
    } else if (category == QLatin1String("Mobile")) {
        rows = {{QStringLiteral("Mobile Password / PIN"), c.password, true}};
    }
    // The pattern has no row of its own, yet it alone is enough to return the category's rows,
    // blank values included. One filled value likewise brings back the whole set, not just the
    // filled rows.
    bool any = !c.pattern.isEmpty();
    for (const LoginRow &row : rows)
        any = any || !row.value.isEmpty();
    return any ? rows : QList<LoginRow>{};
}

} // namespace erp
