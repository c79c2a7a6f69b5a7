/*
 * Decides whether a downloaded record may be inserted by running rules in a fixed order, from the
 * specific to the general. Parent and day rules come first, and an entity they handle goes no
 * further; then come the payment rules, and last a lookup by natural identity. Reference columns
 * arrive with server ids, so they are translated to local ids before they are compared with local
 * rows. A collision is reported by throwing StateError, and a normal return means that no rule
 * objected.
 */
#include "database/sync/identity_collision_check.h"

#include "database/esavai/esavai_download_store.h"
#include "database/sqlite/sql_reader.h"
#include "database/sync/download_mapping.h"
#include "database/sync/download_value.h"
#include "utils/erp_error.h"

namespace erp {

namespace {

[[noreturn]] void historyExists(const QString &entity)
{
    throw StateError(
        QStringLiteral("Existing local %1 history needs reconciliation; duplicate download prevented").arg(entity));
}

// A missing column is treated like null, and null or 0 means no reference. A value of the wrong
// kind throws, naming the column, entity and server id.
std::optional<qint64> translated(const SqlReader &db, const Row &data, const QString &column, const QString &through,
                                 const QString &entity, qint64 serverId)
{
    return DownloadMapping::local(
        db, through, DownloadValue::reference(data.value(column, DownloadValue::null()), column, entity, serverId));
}

// The where text is placed in the SQL as it is, so it must address the table as t and leave its
// values to placeholders in args.
bool unsynchronisedExists(const SqlReader &db, const QString &entity, const QString &table, const QString &where,
                          QVariantList args)
{
    // The unsynchronised condition stands before where in the statement, so the entity has to be
    // bound ahead of the caller's values.
    args.prepend(entity);
    const QVariant found = db.scalar(QStringLiteral("SELECT 1 FROM %1 t WHERE %2 AND %3 LIMIT 1")
                                         .arg(SqlReader::quoteIdentifier(table),
                                              DownloadMapping::unsynchronisedCondition(QStringLiteral("t")), where),
                                     args);
    return !DownloadValue::isNull(found);
}

QString textOf(const QVariant &value)
{
    if (DownloadValue::isNull(value))
        return {};
    // Whole numbers lose their fraction, so 3 and 3.0 both give "3" and compare equal as text.
    if (const auto number = DownloadValue::integer(value))
        return QString::number(*number);
    return value.toString();
}

// Rule 1: a site fund entry, a site fund or a staff advance.
bool parentHistory(const SqlReader &db, const QString &entity, const Row &data, qint64 serverId)
{
    QString table;
    QString column;
    QString through;
    if (entity == QStringLiteral("fund-entry"))
        table = QStringLiteral("staff_site_fund_expenses"), column = QStringLiteral("site_fund_id"),
        through = QStringLiteral("fund");
    else if (entity == QStringLiteral("fund"))
        table = QStringLiteral("staff_site_funds"), column = QStringLiteral("staff_id"),
        through = QStringLiteral("staff");
    else if (entity == QStringLiteral("staff-advance"))
        table = QStringLiteral("staff_advances"), column = QStringLiteral("staff_id"),
        through = QStringLiteral("staff");
    else
        return false;
    const auto parent = translated(db, data, column, through, entity, serverId);
    // Without a local parent there is nothing to search under, so the record is refused rather
    // than let through unchecked.
    if (!parent)
        throw StateError(QStringLiteral("Financial history has no proven parent"));
    // One unsynchronised row under the parent is enough, whatever its amount or date. A single
    // unsent advance of local staff 7 blocks each unmapped advance downloaded for that person.
    if (unsynchronisedExists(db, entity, table, QStringLiteral("t.%1 = ?").arg(SqlReader::quoteIdentifier(column)),
                             {*parent})) {
        historyExists(entity);
    }
    // True means the rule covered this entity and found no collision, which makes check stop;
    // false above means the rule does not apply.
    return true;
}

// Rule 2: an expense or journal entry of the same day and branch.
bool dayHistory(const SqlReader &db, const QString &entity, const Row &data)
{
    QString table;
    QString column;
    if (entity == QStringLiteral("expense"))
        table = QStringLiteral("expenses"), column = QStringLiteral("expense_date");
    else if (entity == QStringLiteral("journal"))
        table = QStringLiteral("account_journal"), column = QStringLiteral("entry_date");
    else
        return false;
    const QString day = textOf(data.value(column));
    const QString branch = textOf(data.value(QStringLiteral("branch")));
    // A date such as "2024-05" has 7 characters and cannot name a day, so no comparison is made;
    // the entity still counts as handled.
    if (day.size() < 10 || branch.isEmpty())
        return true;
    // Only the first ten characters of the date count, so "2024-05-03T10:15" meets "2024-05-03".
    // Branches match regardless of case and outer spaces.
    if (unsynchronisedExists(db, entity, table,
                             QStringLiteral("substr(t.%1, 1, 10) = ? AND lower(trim(t.branch)) = lower(trim(?))")
                                 .arg(SqlReader::quoteIdentifier(column)),
                             {day.left(10), branch})) {
        historyExists(entity);
    }
    return true;
}

// Unlike unsynchronisedExists, this search covers synchronised rows too: any local row with the
// same identity is a collision.
void naturalIdentity(const SqlReader &db, const QString &entity, const Row &data, qint64 serverId)
{
    const IdentityCollisionCheck::NaturalIdentity *identity = nullptr;
    for (const auto &candidate : IdentityCollisionCheck::naturalIdentities()) {
        if (candidate.entity == entity)
            identity = &candidate;
    }
    if (!identity)
        return;
    // These columns hold server ids in data but local ids in the tables. Server staff 41 mapped to
    // local 7 must be searched as 7.
    static const QHash<QString, QString> references = {
        {QStringLiteral("job_card_id"), QStringLiteral("job")},
        {QStringLiteral("after_service_lead_id"), QStringLiteral("after")},
        {QStringLiteral("staff_id"), QStringLiteral("staff")},
    };
    QStringList conditions;
    QVariantList args;
    for (const QString &column : identity->columns) {
        QVariant value = data.value(column);
        if (references.contains(column)) {
            const auto local = translated(db, data, column, references.value(column), entity, serverId);
            value = local ? QVariant(*local) : DownloadValue::null();
        }
        // An empty value or an unmapped reference is left out of the search instead of being
        // matched against empty columns. A staff record with a name but no mobile or join date is
        // therefore compared by name alone.
        const QString text = textOf(value).trimmed();
        if (text.isEmpty())
            continue;
        // trim makes text of a stored number, so an integer 3 in sequence_no is compared as '3'
        // with the bound text "3".
        conditions << QStringLiteral("lower(trim(%1)) = lower(trim(?))").arg(SqlReader::quoteIdentifier(column));
        args << text;
    }
    // With no usable column the WHERE clause would be empty, so the record passes here.
    if (conditions.isEmpty())
        return;
    // A product collides if either its barcode or its SKU matches; the other entities need all
    // their filled columns to match.
    const QString joined = conditions.join(identity->anyColumn ? QStringLiteral(" OR ") : QStringLiteral(" AND "));
    const QVariant found = db.scalar(
        QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(SqlReader::quoteIdentifier(identity->table), joined),
        args);
    if (!DownloadValue::isNull(found)) {
        throw StateError(
            QStringLiteral("Existing local %1 has this identity but no proven server mapping; reconcile first")
                .arg(entity));
    }
}

} // namespace

// Entities that the parent, day or loan payment rules settle completely have no entry here. The
// list is static, so the pointer that naturalIdentity keeps into it stays valid.
const QList<IdentityCollisionCheck::NaturalIdentity> &IdentityCollisionCheck::naturalIdentities()
{
    const auto l = [](std::initializer_list<const char *> names) {
        QStringList out;
        for (const char *name : names)
            out << QString::fromLatin1(name);
        return out;
    };
    static const QList<NaturalIdentity> identities = {
        {QStringLiteral("customer"), QStringLiteral("customers"), l({"mobile"})},
        {QStringLiteral("product"), QStringLiteral("products"), l({"barcode", "sku"}), true},
        {QStringLiteral("supplier"), QStringLiteral("suppliers"), l({"name"})},
        {QStringLiteral("purchase"), QStringLiteral("purchase_bills"), l({"purchase_number"})},
        {QStringLiteral("purchase-order"), QStringLiteral("purchase_orders"), l({"purchase_number"})},
        {QStringLiteral("sale"), QStringLiteral("bills"), l({"bill_number"})},
        {QStringLiteral("job"), QStringLiteral("service_job_cards"), l({"job_card_number"})},
        {QStringLiteral("payment"), QStringLiteral("customer_payments"), l({"receipt_number"})},
        {QStringLiteral("supplier-payment"), QStringLiteral("supplier_payments"), l({"receipt_number"})},
        {QStringLiteral("monthly"), QStringLiteral("monthly_requirement_plans"), l({"month_key", "branch"})},
        {QStringLiteral("quotation"), QStringLiteral("quotations"), l({"quotation_number"})},
        {QStringLiteral("crm"), QStringLiteral("crm_leads"), l({"lead_number"})},
        {QStringLiteral("after"), QStringLiteral("after_service_leads"), l({"job_card_id"})},
        {QStringLiteral("after-reminder"), QStringLiteral("after_service_reminders"),
         l({"after_service_lead_id", "sequence_no"})},
        {QStringLiteral("target"), QStringLiteral("dashboard_target_sync"), l({"year_month", "branch"})},
        {QStringLiteral("staff"), QStringLiteral("staff_members"), l({"staff_name", "mobile", "join_date"})},
        {QStringLiteral("attendance"), QStringLiteral("staff_attendance"), l({"staff_id", "attendance_date"})},
        {QStringLiteral("payroll"), QStringLiteral("staff_payrolls"), l({"staff_id", "salary_month"})},
        {QStringLiteral("loan"), QStringLiteral("loans"), l({"loan_name", "lender_name", "account_number"})},
    };
    return identities;
}

void IdentityCollisionCheck::check(const SqlReader &db, const QString &entity, const Row &data, qint64 serverId)
{
    if (parentHistory(db, entity, data, serverId) || dayHistory(db, entity, data))
        return;
    if (entity == QStringLiteral("supplier-payment")) {
        const auto supplier =
            translated(db, data, QStringLiteral("supplier_id"), QStringLiteral("supplier"), entity, serverId);
        const auto purchase =
            translated(db, data, QStringLiteral("purchase_bill_id"), QStringLiteral("purchase"), entity, serverId);
        // IS is used because either id may be null: a payment without a purchase bill must match
        // local ones without a bill, and "=" is never true for null.
        if (unsynchronisedExists(db, entity, QStringLiteral("supplier_payments"),
                                 QStringLiteral("t.supplier_id IS ? AND t.purchase_bill_id IS ?"),
                                 {supplier ? QVariant(*supplier) : DownloadValue::null(),
                                  purchase ? QVariant(*purchase) : DownloadValue::null()})) {
            throw StateError(
                QStringLiteral("Existing supplier payment needs reconciliation; duplicate download prevented"));
        }
    } else if (entity == QStringLiteral("payment")) {
        const auto bill = DownloadValue::integer(data.value(QStringLiteral("bill_id")));
        // Only ids below the limit take this path: -1000000000 does, -999999999 does not. Payments
        // on either side of it still go through the receipt number lookup at the end.
        if (bill && *bill < -999999999) {
            const auto customer =
                translated(db, data, QStringLiteral("customer_id"), QStringLiteral("customer"), entity, serverId);
            // The downloaded bill id is not compared directly; it is first turned into the local
            // ledger id, with 0 standing in when there is no local customer.
            const qint64 ledger = EsavaiDownloadStore::localLedger(db, *bill, customer.value_or(0));
            if (unsynchronisedExists(db, entity, QStringLiteral("customer_payments"), QStringLiteral("t.bill_id = ?"),
                                     {ledger})) {
                throw StateError(
                    QStringLiteral("Existing E-Sevai receipt needs reconciliation; duplicate download prevented"));
            }
        }
    } else if (entity == QStringLiteral("loan-payment")) {
        const auto loan = translated(db, data, QStringLiteral("loan_id"), QStringLiteral("loan"), entity, serverId);
        if (!loan)
            throw StateError(QStringLiteral("Loan payment has no proven parent"));
        if (unsynchronisedExists(db, entity, QStringLiteral("loan_payments"), QStringLiteral("t.loan_id = ?"),
                                 {*loan})) {
            throw StateError(QStringLiteral("Existing local loan payment history needs reconciliation; download "
                                            "retained for review to prevent duplicate payments"));
        }
        // Loan payments have no natural identity to look up, so they end here, while the two
        // payment kinds above fall through.
        return;
    }
    naturalIdentity(db, entity, data, serverId);
}

} // namespace erp
